#pragma once
// Fill styles, line styles and gradients of DefineShape 1-4.

#include <vector>

#include "swf/core/Shape.h"
#include "swf/format/ByteReader.h"

namespace swf::format {

// shapeVersion 1..4 (DefineShape..DefineShape4): 1-2 use RGB colours,
// 2+ allow extended (0xFF + u16) counts, 4 uses LINESTYLE2.
// Each returns false for a record it cannot read (unknown fill type, data cut short).
bool readGradient(ByteReader& r, bool rgba, bool focal, Gradient& out);
bool readFillStyle(ByteReader& r, int shapeVersion, FillStyle& out);
bool readFillStyles(ByteReader& r, int shapeVersion, std::vector<FillStyle>& out);
bool readLineStyles(ByteReader& r, int shapeVersion, std::vector<LineStyle>& out);
// Reads a fill/line array count (u8, or 0xFF then u16 where allowed).
uint16_t readStyleCount(ByteReader& r, bool allowExtended);

bool isGradientFill(FillKind k);
bool isBitmapFill(FillKind k);
CapStyle capFromBits(uint32_t v);
JoinStyle joinFromBits(uint32_t v);
// The flag bits of a LINESTYLE2 record (caps, join, fill flag, scaling,
// hinting, noClose) and the miter limit that follows for miter joins.
void readLineStyle2Flags(ByteReader& r, LineStyle& l);

}  // namespace swf::format
