#pragma once
// A frame as a flat list of things to draw, produced by the display list
// (swf/timeline) and consumed by a renderer back end (swf/render).

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"
#include "swf/core/Text.h"
#include "swf/core/Video.h"

namespace swf {

struct DrawItem {
    enum class Kind : uint8_t {
        Shape,       // `shape` with `matrix` and `colorTransform`
        Text,        // static text `text` (fonts resolved through the movie)
        EditText,    // `editText` showing `editTextContent`
        BeginMask,   // following items up to EndMaskShapes form the mask geometry
        EndMaskShapes,  // following items are clipped by the mask, up to PopMask
        PopMask,
        Video,       // picture `videoFrame` of `video`, a width x height pixel rectangle
    };
    Kind kind = Kind::Shape;
    Matrix matrix;                   // character space to stage space (twips)
    ColorTransform colorTransform;   // accumulated through parents
    std::shared_ptr<const ShapeDefinition> shape;  // morph shapes arrive interpolated
    std::shared_ptr<const TextDefinition> text;
    std::shared_ptr<const EditTextDefinition> editText;
    std::string editTextContent;     // current text (UTF-8; HTML when editText->html)
    std::shared_ptr<const VideoStreamDefinition> video;
    uint32_t videoFrame = 0;         // the placement's ratio
};

struct DrawList {
    Rgba background{255, 255, 255, 255};
    std::vector<DrawItem> items;
};

}  // namespace swf
