#pragma once
// Stable handles to display objects: a slot in a registry plus the slot's
// generation, so a handle kept after its object is gone resolves to nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf {

struct DisplayObject;

struct ObjectHandle {
    uint32_t slot = 0;  // 0: no object
    uint32_t generation = 0;
    explicit operator bool() const { return slot != 0; }
    friend bool operator==(const ObjectHandle&, const ObjectHandle&) = default;
};

class ObjectRegistry {
public:
    ObjectRegistry() : slots_(1) {}  // slot 0 stays empty

    ObjectHandle add(DisplayObject* object);
    void remove(ObjectHandle handle);
    DisplayObject* resolve(ObjectHandle handle) const;
    size_t size() const { return live_; }

private:
    struct Slot {
        DisplayObject* object = nullptr;
        uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

}  // namespace swf
