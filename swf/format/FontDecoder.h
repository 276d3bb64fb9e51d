#pragma once
// DefineFont, DefineFont2, DefineFont3 and DefineFontInfo 1/2 (merged into the font).

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

void decodeDefineFont(DecodeContext& ctx, const RawTag& t);
void decodeDefineFont2or3(DecodeContext& ctx, const RawTag& t, int version);
void decodeDefineFontInfo(DecodeContext& ctx, const RawTag& t, int version);

}  // namespace swf::format
