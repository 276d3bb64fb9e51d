/*
 * Decodes a CLIPACTIONS record into handlers, each holding an event mask, an optional key code and
 * its action bytes, from little-endian fields whose event width follows the SWF version.
 */
#include "swf/avm1/ClipEvents.h"

namespace swf::avm1 {

ClipEventList parseClipActions(std::span<const uint8_t> bytes, int swfVersion) {
    ClipEventList list;
    size_t pos = 0;
    const size_t width = swfVersion >= 6 ? 4 : 2;
    // Reads n little-endian bytes; fails without moving pos when the record ends early.
    auto read = [&](size_t n, uint32_t& out) {
        if (pos + n > bytes.size()) return false;
        out = 0;
        for (size_t i = 0; i < n; ++i) out |= static_cast<uint32_t>(bytes[pos + i]) << (8 * i);
        pos += n;
        return true;
    };
    uint32_t reserved = 0;
    if (!read(2, reserved) || !read(width, list.allEvents)) return list;
    while (true) {
        uint32_t events = 0, size = 0;
        // A zero event mask ends the handler list.
        if (!read(width, events) || events == 0) break;
        if (!read(4, size)) break;
        ClipEventHandler h;
        h.events = events;
        // The declared size is clamped to what remains: with 10 bytes left and a size of 50, the
        // handler keeps those 10.
        size_t end = pos + std::min<size_t>(size, bytes.size() - pos);
        if ((events & EventKeyPress) && pos < end) h.keyCode = bytes[pos++];
        h.actions.assign(bytes.begin() + static_cast<ptrdiff_t>(pos), bytes.begin() + static_cast<ptrdiff_t>(end));
        pos = end;
        list.handlers.push_back(std::move(h));
    }
    return list;
}

}  // namespace swf::avm1
