#pragma once
// Shape records to StyledPaths, and the DefineShape 1-4 tags.

#include <vector>

#include "swf/core/Shape.h"
#include "swf/format/ByteReader.h"
#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

struct ShapeRecordsResult {
    std::vector<StyledPath> paths;
    bool complete = false;  // reached the end record without running out of data
};

// Reads NumFillBits/NumLineBits and the records up to the end record.
// `tables` holds the style tables in force (the last is current); NewStyles
// records append to it. With `tables` null (glyphs, morph end edges) NewStyles
// records end the shape and style indices are taken as they are.
// Out-of-range style indices become 0 (none).
ShapeRecordsResult decodeShapeRecords(ByteReader& r, DecodeContext& ctx, int shapeVersion,
                                      std::vector<StyleTable>* tables);

// DefineShape, DefineShape2, DefineShape3, DefineShape4.
void decodeDefineShape(DecodeContext& ctx, const RawTag& t, int shapeVersion);

}  // namespace swf::format
