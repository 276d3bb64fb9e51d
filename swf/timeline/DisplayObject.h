#pragma once
// The live display list: one TimelineState per timeline (the main movie and
// every sprite instance), each owning the objects at its depths.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "swf/core/Movie.h"
#include "swf/timeline/Placement.h"

namespace swf {

struct DisplayObject;

struct TimelineState {
    const Timeline* timeline = nullptr;  // owned by the movie's dictionary (or the movie)
    uint32_t frame = 0;
    int nesting = 0;  // 0 for the main timeline, parent + 1 for a sprite
    std::map<uint16_t, std::unique_ptr<DisplayObject>> objects;  // by depth, back to front

    uint32_t frameCount() const {
        size_t n = timeline ? timeline->frames.size() : 0;
        return n == 0 ? 1 : static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
    }
    const Frame* frameAt(uint32_t index) const {
        if (!timeline || index >= timeline->frames.size()) return nullptr;
        return &timeline->frames[index];
    }
};

struct DisplayObject {
    // Registers itself in `liveCounter` for as long as it exists, so the total
    // number of objects at every nesting level is always known.
    DisplayObject(size_t& liveCounter, Placement p, Character c)
        : placement(std::move(p)), character(std::move(c)), counter_(liveCounter) {
        ++counter_;
    }
    ~DisplayObject() { --counter_; }
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    Placement placement;
    Character character;
    uint64_t bornTick = 0;                  // ticks do not advance a sprite placed during them
    std::unique_ptr<TimelineState> sprite;  // sprite instances below the nesting limit

    // Morph shapes: the shape interpolated at morphRatio, kept until the ratio
    // changes so the renderer's caches keyed by shape pointer stay valid.
    std::shared_ptr<const ShapeDefinition> morphShape;
    uint16_t morphRatio = 0;

private:
    size_t& counter_;
};

}  // namespace swf
