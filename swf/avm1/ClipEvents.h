#pragma once
// Clip event handlers of PlaceObject2/3 (onClipEvent and on(...) of placed
// clips): the event flags are 16 bits wide up to SWF 5 and 32 bits from 6.

#include <cstdint>
#include <span>
#include <vector>

namespace swf::avm1 {

enum ClipEvent : uint32_t {
    EventLoad = 1u << 0, EventEnterFrame = 1u << 1, EventUnload = 1u << 2, EventMouseMove = 1u << 3,
    EventMouseDown = 1u << 4, EventMouseUp = 1u << 5, EventKeyDown = 1u << 6, EventKeyUp = 1u << 7,
    EventData = 1u << 8, EventInitialize = 1u << 9, EventPress = 1u << 10, EventRelease = 1u << 11,
    EventReleaseOutside = 1u << 12, EventRollOver = 1u << 13, EventRollOut = 1u << 14,
    EventDragOver = 1u << 15, EventDragOut = 1u << 16, EventKeyPress = 1u << 17, EventConstruct = 1u << 18,
};

struct ClipEventHandler {
    uint32_t events = 0;
    uint8_t keyCode = 0;  // for EventKeyPress
    std::vector<uint8_t> actions;
};

struct ClipEventList {
    uint32_t allEvents = 0;
    std::vector<ClipEventHandler> handlers;
};

// Parses the raw CLIPACTIONS record; a truncated record keeps the handlers read so far.
ClipEventList parseClipActions(std::span<const uint8_t> bytes, int swfVersion);

}  // namespace swf::avm1
