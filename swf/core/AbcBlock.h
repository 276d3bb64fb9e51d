#pragma once
// One block of ActionScript 3 byte code as the movie carries it (DoABC, tag 82,
// or its older form, tag 72), kept undecoded: the AS3 machine decodes and checks
// it when it takes the movie, so a bad block costs only that block.

#include <cstdint>
#include <string>
#include <vector>

namespace swf {

struct AbcBlock {
    // DoABC flag bit 1: the block's scripts run only when one of their
    // definitions is first needed, not when the frame is reached.
    static constexpr uint32_t kLazyInitialize = 1;

    uint32_t frameIndex = 0;     // main timeline frame the tag belongs to
    uint32_t flags = 0;          // 0 for the older tag, which has none
    std::string name;            // UTF-8; empty for the older tag
    std::vector<uint8_t> bytes;  // the ABC file itself
    uint64_t fileOffset = 0;     // offset of the tag in the decompressed stream, for messages

    bool lazyInitialize() const { return (flags & kLazyInitialize) != 0; }
};

}  // namespace swf
