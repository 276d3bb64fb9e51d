/*
 * Checks offscreen layer sizes against the caps and plans a filtered layer's rectangles. Content
 * is trimmed to what the filters can carry into the view, then grown by their spread. It is then
 * cut once to the view and once to that reaching area.
 */
#include "swf/render/effects/LayerLimits.h"

namespace swf::effects {

bool layerSizeAllowed(int64_t width, int64_t height) {
    // Sides are int64_t so the product cannot overflow, and the two caps bind separately: 8191 ×
    // 2048 = 16,775,168 passes, while 8191 × 2049 = 16,783,359 fails.
    return width > 0 && height > 0 && width <= kMaxLayerSide && height <= kMaxLayerSide &&
           width * height <= kMaxLayerPixels;
}

std::optional<LayerPlan> planLayer(const PixelRect& contentBounds, const std::vector<Filter>& filters,
                                   FilterScale scale, const PixelRect& visible) {
    if (contentBounds.empty() || visible.empty()) return std::nullopt;
    LayerPlan plan;
    const PixelRect reaching = reachingInto(visible, filterReach(filters, scale));
    plan.content = intersected(contentBounds, reaching);
    if (plan.content.empty()) return std::nullopt;
    const PixelRect grown = grow(plan.content, filterSpread(filters, scale));
    plan.filtered = intersected(grown, visible);
    if (plan.filtered.empty()) return std::nullopt;
    plan.work = intersected(grown, reaching);
    if (!layerSizeAllowed(plan.work.width, plan.work.height)) return std::nullopt;  // it holds the content too
    return plan;
}

}  // namespace swf::effects
