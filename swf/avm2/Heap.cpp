/*
 * Manages the cell list and counters of the script heap. adopt() pushes each new cell onto a
 * singly linked list and adds its size. collect() marks from the caller's roots, sweeps the list,
 * and then recounts cells and bytes from the survivors. That recount replaces any byte totals
 * charged through grew(). scheduleNext() then sets the counts at which collectionDue() turns true.
 */
#include "swf/avm2/Heap.h"

#include <algorithm>

#include "swf/avm2/Object.h"

namespace swf::avm2 {

void Tracer::mark(const Value& v) {
    if (v.kind == ValueKind::String) mark(static_cast<const Cell*>(v.string));
    else if (v.kind == ValueKind::Object) mark(static_cast<const Cell*>(v.object));
}

Heap::~Heap() {
    while (cellsHead_) {
        Cell* next = cellsHead_->next_;
        delete cellsHead_;
        cellsHead_ = next;
    }
}

bool Heap::adopt(Cell* cell, size_t bytes) {
    // New cells go at the head; the list is the only owner, and the destructor frees it.
    cell->next_ = cellsHead_;
    cellsHead_ = cell;
    ++cells_;
    cell->size_ = bytes;
    bytes_ += bytes + cell->extraBytes();
    return cells_ <= limits_.maxCells && bytes_ <= limits_.maxBytes;
}

void Heap::collect(const std::function<void(Tracer&)>& markRoots) {
    Tracer tracer;
    markRoots(tracer);
    tracer.drain();
    // Walking a pointer to the previous link lets a dead cell be unlinked with no back pointer.
    Cell** link = &cellsHead_;
    size_t cells = 0, bytes = 0;
    while (Cell* c = *link) {
        if (c->marked_) {
            // The mark is cleared on each survivor, so the next collection starts with all cells
            // unmarked.
            c->marked_ = false;
            ++cells;
            bytes += c->size_ + c->extraBytes();
            link = &c->next_;
        } else {
            *link = c->next_;
            delete c;
        }
    }
    cells_ = cells;
    bytes_ = bytes;
    ++collections_;
    scheduleNext();
}

// Example: 1,500,000 live cells with a 2,000,000 limit gives min(3,000,000, 1,750,000) =
// 1,750,000. With 100 live cells the floor of 4096 applies.
void Heap::scheduleNext() {
    // Twice what survived, but no later than half of what is left below the limit.
    auto next = [](size_t live, size_t limit, size_t floor) {
        const size_t doubled = std::max(live * 2, floor);
        const size_t halfLeft = live + (limit > live ? (limit - live) / 2 : 0);
        return std::min(doubled, halfLeft);
    };
    nextCollectionCells_ = next(cells_, limits_.maxCells, 4096);
    nextCollectionBytes_ = next(bytes_, limits_.maxBytes, 1u << 20);
}

}  // namespace swf::avm2
