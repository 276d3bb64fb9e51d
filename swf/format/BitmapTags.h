#pragma once
// Bitmap characters, kept undecoded: DefineBits (+ JPEGTables),
// DefineBitsJPEG2/3/4 and DefineBitsLossless 1/2.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

void decodeJpegTables(DecodeContext& ctx, const RawTag& t);
void decodeDefineBits(DecodeContext& ctx, const RawTag& t);
// version 2, 3 or 4 for DefineBitsJPEG2/3/4.
void decodeDefineBitsJpeg(DecodeContext& ctx, const RawTag& t, int version);
void decodeDefineBitsLossless(DecodeContext& ctx, const RawTag& t, int version);
// Hands JPEGTables to DefineBits images that came before it.
void finishJpegTables(DecodeContext& ctx);

}  // namespace swf::format
