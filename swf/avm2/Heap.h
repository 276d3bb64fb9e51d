#pragma once
// The machine's heap: strings and objects as cells, freed by a mark-and-sweep
// collector. Allocation never collects; it only counts cells and bytes and
// notes that a collection is due. The machine collects at safe points only,
// where every live value sits in storage it traces (docs/architecture.md,
// "The script heap's collector"), so native code may hold what it allocated
// in C++ locals while it runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "swf/avm2/Value.h"

namespace swf::avm2 {

class Tracer;

// Everything the collector manages.
class Cell {
public:
    virtual ~Cell() = default;
    // Marks the cells this one holds.
    virtual void trace(Tracer&) const {}
    // Bytes the cell owns beyond its own object, for the heap's byte count
    // (asked again at each collection: growth in between is charged with grew()).
    virtual size_t extraBytes() const { return 0; }

private:
    friend class Heap;
    friend class Tracer;
    Cell* next_ = nullptr;
    size_t size_ = 0;  // the cell's own size, given when adopted
    bool marked_ = false;
};

class StringCell final : public Cell {
public:
    explicit StringCell(std::string utf8) : text(std::move(utf8)) {}
    size_t extraBytes() const override { return text.capacity(); }
    const std::string text;  // UTF-8
};

// Marks reachable cells without recursion (a long linked list must not overflow the C++ stack).
class Tracer {
public:
    void mark(const Cell* cell) {
        if (cell && !cell->marked_) {
            const_cast<Cell*>(cell)->marked_ = true;
            pending_.push_back(cell);
        }
    }
    void mark(const Value& v);
    void drain() {
        while (!pending_.empty()) {
            const Cell* c = pending_.back();
            pending_.pop_back();
            c->trace(*this);
        }
    }

private:
    std::vector<const Cell*> pending_;
};

struct HeapLimits {
    size_t maxCells = 2'000'000;
    size_t maxBytes = 256u << 20;
};

class Heap {
public:
    explicit Heap(HeapLimits limits = {}) : limits_(limits) {}
    ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Takes ownership of a new cell. Returns false (the cell is still kept,
    // to be freed with the heap) when a hard limit is passed: the caller stops
    // the script.
    bool adopt(Cell* cell, size_t bytes);
    // Charges bytes a cell took on since (a property, array elements); false
    // past the hard limit.
    bool grew(size_t bytes) {
        bytes_ += bytes;
        return bytes_ <= limits_.maxBytes;
    }

    // A collection is due once the heap has about doubled since the last one,
    // or well before a hard limit.
    bool collectionDue() const { return cells_ >= nextCollectionCells_ || bytes_ >= nextCollectionBytes_; }
    // Marks from `markRoots` and frees what it did not reach.
    void collect(const std::function<void(Tracer&)>& markRoots);

    size_t cellCount() const { return cells_; }
    size_t byteCount() const { return bytes_; }
    size_t collections() const { return collections_; }

private:
    void scheduleNext();

    HeapLimits limits_;
    Cell* cellsHead_ = nullptr;
    size_t cells_ = 0;
    size_t bytes_ = 0;
    size_t nextCollectionCells_ = 4096;
    size_t nextCollectionBytes_ = 1u << 20;
    size_t collections_ = 0;
};

}  // namespace swf::avm2
