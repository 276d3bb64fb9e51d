#pragma once
// Small records shared by many tags: RECT, MATRIX, CXFORM, colours, strings.

#include <span>
#include <string>

#include "swf/core/Geometry.h"
#include "swf/format/ByteReader.h"

namespace swf::format {

Rect readRect(ByteReader& r);
Matrix readMatrix(ByteReader& r);
// CXFORM (withAlpha = false: alpha stays identity) or CXFORMWITHALPHA.
ColorTransform readCxform(ByteReader& r, bool withAlpha);
Rgba readRgb(ByteReader& r);
Rgba readRgba(ByteReader& r);

// Text stored in the file, as UTF-8. SWF 6 and later store UTF-8 already.
// Earlier versions store text in the author's local code page, which the file
// does not name; it is read as Latin-1 (exact for Western European text).
std::string decodeText(std::span<const uint8_t> bytes, uint8_t swfVersion);
std::string readString(ByteReader& r, uint8_t swfVersion);

}  // namespace swf::format
