/*
 * Owns the heap's cells: destroying the heap deletes each one.
 */
#include "swf/script/Heap.h"

namespace swf::script {

Heap::~Heap() {
    for (GcCell* c : cells_) delete c;
}

}  // namespace swf::script
