#pragma once
// A frame as a flat list of things to draw, produced by the display list
// (swf/timeline) and consumed by a renderer back end (swf/render).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "swf/core/Filter.h"
#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"
#include "swf/core/Text.h"
#include "swf/core/Video.h"
#include "swf/core/Timeline.h"

namespace swf {

struct Movie;
struct TextPicture;  // swf/render/TextPicture.h

// How a layer joins what lies below it: opacity, blend mode, then filters.
struct LayerParams {
    Rect bounds;           // stage twips the layer may cover, filters' spread included; empty: the whole view
    Rect contentBounds;    // stage twips of what the layer holds, before filters; empty: unknown
    Matrix matrix;         // the object's space to the stage: filter amounts scale with it
    float opacity = 1;
    BlendMode blendMode = BlendMode::Normal;
    std::vector<Filter> filters;  // applied in order (swf/render/effects)
    bool cacheAsBitmap = false;   // kept as a picture and reused while nothing in it changes
    friend bool operator==(const LayerParams&, const LayerParams&) = default;
};

// A summary of what a layer bracket does, for telling frames apart.
uint64_t layerParamsHash(const LayerParams& params);

struct DrawItem {
    enum class Kind : uint8_t {
        Shape,       // `shape` with `matrix` and `colorTransform`
        Text,        // static text `text`, drawn as `textPicture`
        EditText,    // the field `editText`, drawn as `textPicture`
        BeginMask,   // following items up to EndMaskShapes form the mask geometry
        EndMaskShapes,  // following items are clipped by the mask, up to PopMask
        PopMask,
        Video,       // picture `videoFrame` of `video`, a width x height pixel rectangle
        BeginLayer,  // following items up to EndLayer draw into a layer (see `layer`)
        EndLayer,    // the layer is composited onto what lies below
    };
    Kind kind = Kind::Shape;
    // The movie whose dictionary the item's ids name (bitmap fills); null:
    // the one the bitmap cache resolves ids of its own in.
    const Movie* movie = nullptr;
    Matrix matrix;                   // character space to stage space (twips)
    ColorTransform colorTransform;   // accumulated through parents
    std::shared_ptr<const ShapeDefinition> shape;  // morph shapes arrive interpolated
    std::shared_ptr<const TextDefinition> text;
    std::shared_ptr<const EditTextDefinition> editText;
    // Text and EditText laid out (glyphs, selection, caret, border), made
    // when the text or its view changes; null draws nothing.
    std::shared_ptr<const TextPicture> textPicture;
    std::shared_ptr<const VideoStreamDefinition> video;
    uint32_t videoFrame = 0;         // the placement's ratio
    std::optional<bool> videoSmoothing;  // a script's choice over the stream's flag
    std::shared_ptr<const LayerParams> layer;  // BeginLayer
};

struct DrawList {
    Rgba background{255, 255, 255, 255};
    std::vector<DrawItem> items;
};

}  // namespace swf
