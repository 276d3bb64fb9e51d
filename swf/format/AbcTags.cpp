/*
 * Records ActionScript 3 byte code from a DoABC tag as an AbcBlock, tagged with the index of the
 * main-timeline frame now being built (the count of frames so far) and the tag's file offset. Tag
 * 82 first has a 32-bit flags field and a zero-ended name, which tag 72 lacks. A header that is
 * cut short, or a tag with no byte code, drops the block with a warning. hasActionScript3 is set
 * before those checks, so it stays set even when the block is skipped.
 */
#include "swf/format/AbcTags.h"

#include "swf/format/ByteReader.h"

namespace swf::format {

void decodeDoAbc(DecodeContext& ctx, const RawTag& t, bool oldForm) {
    Movie& movie = ctx.movie();
    movie.hasActionScript3 = true;
    AbcBlock block;
    block.frameIndex = static_cast<uint32_t>(movie.timeline.frames.size());
    block.fileOffset = t.offset;
    ByteReader r(t.body);
    if (!oldForm) {
        block.flags = r.u32();
        const auto name = r.cstring();
        block.name.assign(name.begin(), name.end());
        if (r.error()) {
            ctx.warn("DoABC header cut short; block skipped");
            return;
        }
    }
    const auto code = r.rest();
    if (code.empty()) {
        ctx.warn("DoABC without byte code; block skipped");
        return;
    }
    // When ctx.charge(1) returns false, the block is dropped without a warning.
    if (!ctx.charge(1)) return;
    block.bytes.assign(code.begin(), code.end());
    movie.abcBlocks.push_back(std::move(block));
}

}  // namespace swf::format
