#pragma once
// DefineBitsLossless and DefineBitsLossless2 pixel data.

#include <QImage>
#include <cstdint>

#include "swf/core/Bitmap.h"

namespace swf::media {

// Inflates and unpacks a lossless bitmap into Format_ARGB32_Premultiplied.
//  format 3: colour-mapped 8-bit; the table (RGB, or RGBA for Lossless2)
//            precedes the indices; rows padded to 4 bytes.
//  format 4: 15-bit big-endian pixels (pad bit, 5 bits each of R, G, B);
//            rows padded to 4 bytes. Lossless only, accepted in Lossless2 too.
//  format 5: 32-bit pixels; pad,R,G,B (Lossless) or premultiplied A,R,G,B
//            (Lossless2).
// Lossless2 colours (palette entries included) are taken as premultiplied and
// clamped to their alpha, since some writers store them straight. Indices past
// the table give black (Lossless) or transparent black (Lossless2).
// Returns a null image for zero or oversized dimensions, an unknown format or
// pixel data that inflates short of what the dimensions need.
QImage decodeLossless(const BitmapDefinition& bitmap, uint64_t maxPixels);

}  // namespace swf::media
