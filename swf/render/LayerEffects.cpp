/*
 * Connects layers to the effects library. viewOf wraps a QImage's pixels as an
 * effects::PixelBuffer. filterLayer runs the filter chain and wraps the output as a QImage without
 * copying it. compositeLayerEffects filters when that has not been done yet, then moves the clip,
 * mask and layer position into target-local pixels by subtracting target.rect's top-left, and
 * calls effects::compositeLayer.
 */
#include "swf/render/LayerEffects.h"

#include <algorithm>
#include <cmath>

#include "swf/render/effects/Effects.h"

namespace swf {
namespace {

// The stride is counted in uint32_t units (bytesPerLine / 4), which suits the 32-bit pixel formats
// used here.
effects::PixelBuffer viewOf(const QImage& image) {
    // Read-only use by the filters and the compositor; QImage gives no mutable view of a const image.
    return {image.width(), image.height(), image.bytesPerLine() / 4,
            const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(image.constBits()))};
}

// The filtered pixels wrapped without a copy; the image frees them.
QImage imageOf(effects::LayerPixels&& pixels) {
    // An empty filter result gives a null image, on which compositeLayerEffects returns early.
    if (pixels.width <= 0 || pixels.height <= 0) return {};
    // The vector is moved onto the heap so its storage outlives this call. The QImage's cleanup
    // function deletes it.
    auto* owned = new std::vector<uint32_t>(std::move(pixels.pixels));
    return QImage(
        reinterpret_cast<uchar*>(owned->data()), pixels.width, pixels.height, qsizetype(pixels.width) * 4,
        QImage::Format_ARGB32_Premultiplied, [](void* p) { delete static_cast<std::vector<uint32_t>*>(p); }, owned);
}

}  // namespace

effects::FilterScale layerFilterScale(const LayerParams& params, const Matrix& stageToPixels) {
    return effects::filterScaleFor(stageToPixels * params.matrix);
}

LayerBuffer filterLayer(const LayerParams& params, const LayerBuffer& layer, const std::optional<QRect>& keep) {
    // The copy shares the image data until it is written, as QImage copies do. The layer is marked
    // filtered even when there are no filters, so that it is not filtered again.
    LayerBuffer out = layer;
    out.filtered = true;
    if (params.filters.empty() || layer.image.isNull()) return out;
    std::optional<effects::PixelRect> wanted;
    // `keep` is converted from device pixels into the layer's own pixel coordinates.
    if (keep) wanted = effects::PixelRect{keep->x() - layer.origin.x(), keep->y() - layer.origin.y(), keep->width(), keep->height()};
    effects::FilteredLayer done =
        effects::applyFilters(viewOf(layer.image), params.filters, layer.filterScale, wanted);
    out.origin = layer.origin + QPoint(done.offsetX, done.offsetY);
    out.image = imageOf(std::move(done.pixels));
    return out;
}

void compositeLayerEffects(const LayerParams& params, const LayerBuffer& in, const Surface& target,
                           const QRect& clip, const CoverageMask* mask) {
    if (in.image.isNull() || !target.bits) return;
    // Alpha and Erase on a layer that is not enclosed return without drawing.
    if (effects::actsOnEnclosingLayer(params.blendMode) && !in.enclosed) return;
    LayerBuffer filtered;
    const LayerBuffer* layer = &in;
    // This filters on demand. The result lives in the local `filtered`, which stays alive for as
    // long as `layer` points at it.
    if (!in.filtered && !params.filters.empty()) {
        filtered = filterLayer(params, in);
        layer = &filtered;
        if (layer->image.isNull()) return;
    }
    QRect area = clip & target.clip;
    if (mask) area &= mask->rect;
    // Alpha clears the enclosing layer outside its own rectangle too.
    if (params.blendMode != BlendMode::Alpha) area &= QRect(layer->origin, layer->image.size());
    if (area.isEmpty()) return;
    const unsigned opacity = unsigned(std::lround(std::clamp(params.opacity, 0.0f, 1.0f) * 255));
    // Zero opacity still goes on for Alpha, which clears pixels.
    if (opacity == 0 && params.blendMode != BlendMode::Alpha) return;

    const QPoint at = target.rect.topLeft();
    const effects::PixelBuffer dst{target.rect.width(), target.rect.height(), target.stride, target.bits};
    effects::CompositeOptions options;
    options.opacity = opacity;
    // An example: with target.rect at (100,50) and the area at (120,60), the clip starts at
    // (20,10) in target pixels.
    options.clip = effects::PixelRect{area.x() - at.x(), area.y() - at.y(), area.width(), area.height()};
    effects::CoverageView coverage;
    if (mask) {
        coverage.rect = {mask->rect.x() - at.x(), mask->rect.y() - at.y(), mask->rect.width(), mask->rect.height()};
        coverage.data = mask->data.data();
        // Mask rows are packed, so the stride is the mask's width.
        coverage.stride = mask->rect.width();
        options.mask = &coverage;
    }
    effects::compositeLayer(dst, viewOf(layer->image), layer->origin.x() - at.x(), layer->origin.y() - at.y(),
                            params.blendMode, options);
}

}  // namespace swf
