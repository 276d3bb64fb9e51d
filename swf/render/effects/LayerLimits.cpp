#include "swf/render/effects/LayerLimits.h"

#include <algorithm>

namespace swf::effects {
namespace {

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
    const int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

}  // namespace

bool layerSizeAllowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxLayerSide && height <= kMaxLayerSide &&
           width * height <= kMaxLayerPixels;
}

std::optional<LayerPlan> planLayer(const PixelRect& contentBounds, const std::vector<Filter>& filters,
                                   FilterScale scale, const PixelRect& visible) {
    if (contentBounds.empty() || visible.empty()) return std::nullopt;
    LayerPlan plan;
    // A pixel reaching r.right to its right matters when it lies up to r.right left of the view.
    const Spread r = filterReach(filters, scale);
    plan.content = intersect(contentBounds, grow(visible, Spread{r.right, r.bottom, r.left, r.top}));
    if (plan.content.empty()) return std::nullopt;
    plan.filtered = grow(plan.content, filterSpread(filters, scale));
    if (!layerSizeAllowed(plan.filtered.width, plan.filtered.height)) return std::nullopt;
    return plan;
}

}  // namespace swf::effects
