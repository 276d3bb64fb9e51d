#pragma once
// DefineScalingGrid: the nine-slice centre rectangle of a sprite or shape.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

// Stores the grid in Movie::scalingGrids under the character's current dictionary key.
void decodeDefineScalingGrid(DecodeContext& ctx, const RawTag& t);

}  // namespace swf::format
