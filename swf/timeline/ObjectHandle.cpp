/*
 * Freed slots are reused before the slot list grows. Removing an object bumps its slot's
 * generation, so older handles stop resolving. resolve rejects slot 0, any slot out of range and
 * any stale generation.
 */
#include "swf/timeline/ObjectHandle.h"

namespace swf {

ObjectHandle ObjectRegistry::add(DisplayObject* object) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].object = object;
    ++live_;
    return {slot, slots_[slot].generation};
}

void ObjectRegistry::remove(ObjectHandle handle) {
    if (!resolve(handle)) return;
    Slot& s = slots_[handle.slot];
    s.object = nullptr;
    ++s.generation;  // every handle to the old object goes stale
    free_.push_back(handle.slot);
    --live_;
}

DisplayObject* ObjectRegistry::resolve(ObjectHandle handle) const {
    // Slot 0 is the null handle and never holds an object.
    if (handle.slot == 0 || handle.slot >= slots_.size()) return nullptr;
    const Slot& s = slots_[handle.slot];
    return s.generation == handle.generation ? s.object : nullptr;
}

}  // namespace swf
