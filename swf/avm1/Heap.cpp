/*
 * Destroying the heap deletes every cell still in its list, pinned cells included.
 */
#include "swf/avm1/Heap.h"

namespace swf::avm1 {

Heap::~Heap() {
    for (GcCell* c : cells_) delete c;
}

}  // namespace swf::avm1
