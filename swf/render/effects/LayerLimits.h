#pragma once
// The largest offscreen layer the player draws: 8,191 pixels a side and
// 16,777,215 pixels in all. Nothing larger is ever allocated: a layer is cut
// to the part that can reach the visible area, and skipped when even that is
// too large.

#include <cstdint>
#include <optional>

#include "swf/render/effects/FilterSpread.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

constexpr int kMaxLayerSide = 8191;
constexpr int64_t kMaxLayerPixels = 16'777'215;

bool layerSizeAllowed(int64_t width, int64_t height);

// Where a layer bracket draws, in device pixels. Every rectangle follows the
// visible area, whatever the size of the content: a huge object costs no more
// than one as large as the view plus what the filters reach.
struct LayerPlan {
    PixelRect content;   // the part of the content to draw into the layer
    PixelRect filtered;  // the part of the filtered layer that shows: content grown by the spread, cut to the view
    PixelRect work;      // bounds each buffer the filters work in: the grown content cut to what reaches the view
};

// `contentBounds`: the device bounds of what the bracket holds; `visible`: the
// area where the layer's pixels are wanted (the target's clip, or the
// enclosing layer's content). Content farther from the visible area than the
// filters reach cannot change what shows and is left out; so is the part of
// the filtered result outside it. Nothing when nothing shows or when the
// layer would still exceed the caps (the bracket is then skipped).
std::optional<LayerPlan> planLayer(const PixelRect& contentBounds, const std::vector<Filter>& filters,
                                   FilterScale scale, const PixelRect& visible);

}  // namespace swf::effects
