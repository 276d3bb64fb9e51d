/*
 * Reads a DefineScalingGrid tag and stores its centre rectangle under the character's resolved id,
 * skipping cut-short or empty grids with a warning.
 */
#include "swf/format/ScalingGridTag.h"

#include "swf/format/ByteReader.h"
#include "swf/format/Records.h"

namespace swf::format {

void decodeDefineScalingGrid(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t id = r.u16();
    const Rect grid = readRect(r);
    if (r.error()) {
        ctx.warn("DefineScalingGrid cut short; skipped");
        return;
    }
    if (grid.empty()) {
        ctx.warn("DefineScalingGrid with an empty centre; skipped");
        return;
    }
    // If charge refuses, the tag is dropped with no warning here.
    if (!ctx.charge(1)) return;
    ctx.movie().scalingGrids[ctx.resolve(id)] = grid;
}

}  // namespace swf::format
