#pragma once
// DefineButton, DefineButton2 and the two tags that add to a button defined
// earlier: DefineButtonCxform (colours of a DefineButton) and DefineButtonSound.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

void decodeDefineButton(DecodeContext& ctx, const RawTag& t, int version);  // 1 or 2
void decodeDefineButtonCxform(DecodeContext& ctx, const RawTag& t);
void decodeButtonSoundIntoButton(DecodeContext& ctx, const RawTag& t);

}  // namespace swf::format
