#pragma once
// The VM's heap: every string and object is a cell owned here. A mark-and-sweep
// collector frees cells the roots no longer reach; the roots are given by the
// VM at collection time. Collection only happens at points where the
// interpreter keeps every live value in VM-owned storage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "swf/avm1/Value.h"

namespace swf::avm1 {

class Tracer;

struct GcCell {
    GcCell() = default;
    GcCell(const GcCell&) = delete;
    GcCell& operator=(const GcCell&) = delete;
    virtual ~GcCell() = default;
    virtual void trace(Tracer&) {}
    virtual size_t byteSize() const = 0;
    bool marked = false;
    bool pinned = false;  // never collected (names used by decoded code, built-in names)
    bool isString = false;  // saves the sweep a dynamic_cast per dying cell
};

// An immutable string of UTF-16 code units. Atoms are the interned strings used
// as property names: one cell per spelling. Code of SWF 7 and later tells
// spellings apart; older code matches a name in any case, through `folded`.
struct String final : GcCell {
    explicit String(std::u16string s) : text(std::move(s)) { isString = true; }
    size_t byteSize() const override { return sizeof(String) + text.capacity() * 2; }
    void trace(Tracer& t) override;
    std::u16string text;
    uint32_t hash = 0;          // set for atoms
    int32_t arrayIndex = -1;    // for atoms spelling a canonical array index
    bool atom = false;
    int8_t pathSyntax = -1;     // has '/', ':' or '.': -1 until first asked
    // An atom a variable lookup can take straight to the scope chain: no path
    // syntax and none of this, _global, arguments, super, _root, _levelN.
    bool ordinaryName = false;
    bool caseVariants = false;  // on a folded() atom: another spelling of it exists
    // Other strings: the atom of this text, once it was used as a name. Atoms:
    // the first atom made of this name in any case (itself for that one).
    String* atomCache = nullptr;
    // For atoms: the atom every spelling of this name shares, with its hash.
    String* folded() const { return atomCache; }
    size_t length() const { return text.size(); }
};

class Tracer {
public:
    void mark(Value v) {
        if (v.isString()) markCell(reinterpret_cast<GcCell*>(v.asString()));
        else if (v.isObject()) markCell(reinterpret_cast<GcCell*>(v.asObject()));
    }
    void markCell(GcCell* c) {
        if (c && !c->marked) { c->marked = true; work_.push_back(c); }
    }
    template <class T>
    void markPtr(T* p) { markCell(static_cast<GcCell*>(p)); }
    void drain() {
        while (!work_.empty()) {
            GcCell* c = work_.back();
            work_.pop_back();
            c->trace(*this);
        }
    }

private:
    std::vector<GcCell*> work_;
};

inline void String::trace(Tracer& t) {
    if (atomCache && atomCache != this) t.markPtr(atomCache);
}

class Heap {
public:
    ~Heap();
    template <class T, class... Args>
    T* make(Args&&... args) {
        T* cell = new T(std::forward<Args>(args)...);
        cells_.push_back(cell);
        bytes_ += cell->byteSize();
        return cell;
    }
    // Takes over a cell made outside the heap (a call's activation object once a closure keeps it).
    void adopt(GcCell* cell) {
        cells_.push_back(cell);
        bytes_ += cell->byteSize();
    }
    size_t cellCount() const { return cells_.size(); }
    size_t bytes() const { return bytes_; }
    void addBytes(size_t n) { bytes_ += n; }
    // Frees every unmarked, unpinned cell (calling `dying` first) and clears marks.
    template <class F>
    void sweep(F&& dying) {
        size_t kept = 0;
        bytes_ = 0;
        for (GcCell* c : cells_) {
            if (c->marked || c->pinned) {
                c->marked = false;
                bytes_ += c->byteSize();
                cells_[kept++] = c;
            } else {
                dying(c);
                delete c;
            }
        }
        cells_.resize(kept);
    }

private:
    std::vector<GcCell*> cells_;
    size_t bytes_ = 0;
};

}  // namespace swf::avm1
