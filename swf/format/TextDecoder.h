#pragma once
// DefineText, DefineText2 and DefineEditText.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

void decodeDefineText(DecodeContext& ctx, const RawTag& t, int version);
void decodeDefineEditText(DecodeContext& ctx, const RawTag& t);

}  // namespace swf::format
