/*
 * Composites a finished layer with its opacity alone. The work area is the intersection of the
 * clip, the layer's device rectangle, the target's clip and the mask's rectangle. Each row is
 * blended through per-pixel covers. Without a mask, a fully opaque layer takes the blend path that
 * needs no covers.
 */
#include "swf/render/Layer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "swf/render/PixelOps.h"

namespace swf {

void compositeLayerNormal(const LayerParams& params, const LayerBuffer& layer, const Surface& target,
                          const QRect& clip, const CoverageMask* mask) {
    const QRect layerRect(layer.origin, layer.image.size());
    QRect area = clip & layerRect & target.clip;
    if (mask) area &= mask->rect;
    if (area.isEmpty()) return;
    const uint32_t opacity = uint32_t(std::lround(std::clamp(params.opacity, 0.0f, 1.0f) * 255));
    if (opacity == 0) return;
    // Covers start at the opacity for every pixel. With a mask they are refilled on each row,
    // because maskCovers scales them in place.
    std::vector<uint8_t> covers(size_t(area.width()), uint8_t(opacity));
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // The area is in device pixels, so the source row and column are offset by the layer's
        // origin.
        const uint32_t* src = reinterpret_cast<const uint32_t*>(layer.image.constScanLine(y - layerRect.top())) +
                              (area.left() - layerRect.left());
        uint32_t* dst = target.row(y) + area.left();
        if (mask) {
            std::fill(covers.begin(), covers.end(), uint8_t(opacity));
            px::maskCovers(covers.data(), mask->row(y) + (area.left() - mask->rect.left()), area.width());
            px::blendSpan(dst, src, covers.data(), area.width());
        } else if (opacity == 255) {
            px::blendSpanOpaqueCover(dst, src, area.width());
        } else {
            px::blendSpan(dst, src, covers.data(), area.width());
        }
    }
}

}  // namespace swf
