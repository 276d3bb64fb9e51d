#pragma once
// DoABC (82) and its older form (72): ActionScript 3 byte code blocks, kept
// undecoded on the movie for the AS3 machine.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

// Appends the block to Movie::abcBlocks, on the main frame being built.
// `oldForm`: tag 72, which holds only the byte code (no flags, no name).
void decodeDoAbc(DecodeContext& ctx, const RawTag& t, bool oldForm);

}  // namespace swf::format
