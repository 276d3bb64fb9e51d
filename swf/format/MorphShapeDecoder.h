#pragma once
// DefineMorphShape and DefineMorphShape2.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

void decodeDefineMorphShape(DecodeContext& ctx, const RawTag& t, int version);

}  // namespace swf::format
