/*
 * Runs filters over an offscreen layer. applyFilter sends each filter variant to its effect.
 * applyBlur grows a copy of the layer by the filter's spread and blurs it in place. applyFilters
 * chains the filters and adds up each step's offset so positions stay in the first layer's frame.
 * Given a keep rectangle, it first works backwards to limit each filter to the pixels that can
 * reach it.
 */
#include "swf/render/effects/ApplyFilters.h"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "swf/render/effects/BevelFilters.h"
#include "swf/render/effects/BoxBlur.h"
#include "swf/render/effects/ColorFilters.h"
#include "swf/render/effects/LayerCopy.h"
#include "swf/render/effects/ShadowFilters.h"

namespace swf::effects {
namespace {

FilteredLayer applyBlur(const PixelBuffer& layer, const BlurFilter& f, FilterScale scale,
                        const std::optional<PixelRect>& work) {
    // grownCopy gives nothing when the grown layer would pass the caps, so the blur is skipped and
    // the layer comes back unchanged.
    std::optional<FilteredLayer> out = grownCopy(layer, filterSpread(Filter(f), scale), work);
    if (!out) return plainCopy(layer);
    boxBlur(out->pixels.view(), boxBlurSize(f.blurX, f.blurY, f.passes, scale));
    return std::move(*out);
}

PixelRect moved(PixelRect r, int dx, int dy) {
    r.x += dx;
    r.y += dy;
    return r;
}

}  // namespace

FilteredLayer applyFilter(const PixelBuffer& layer, const Filter& filter, FilterScale scale,
                          const std::optional<PixelRect>& work) {
    return std::visit(
        [&](const auto& f) -> FilteredLayer {
            using F = std::decay_t<decltype(f)>;
            // The final else takes every remaining alternative as the colour matrix filter;
            // convolution and colour matrix take no scale or work area.
            if constexpr (std::is_same_v<F, BlurFilter>) return applyBlur(layer, f, scale, work);
            else if constexpr (std::is_same_v<F, DropShadowFilter>) return applyDropShadow(layer, f, scale, work);
            else if constexpr (std::is_same_v<F, GlowFilter>) return applyGlow(layer, f, scale, work);
            else if constexpr (std::is_same_v<F, GradientGlowFilter>) return applyGradientGlow(layer, f, scale, work);
            else if constexpr (std::is_same_v<F, BevelFilter>) return applyBevel(layer, f, scale, work);
            else if constexpr (std::is_same_v<F, GradientBevelFilter>) return applyGradientBevel(layer, f, scale, work);
            else if constexpr (std::is_same_v<F, ConvolutionFilter>) return applyConvolution(layer, f);
            else return applyColorMatrix(layer, f);
        },
        filter);
}

FilteredLayer applyFilters(const PixelBuffer& layer, const std::vector<Filter>& filters, FilterScale scale,
                           const std::optional<PixelRect>& keep) {
    // An empty keep wants no pixels, so a default FilteredLayer is returned without running any
    // filter.
    if (keep && keep->empty()) return {};
    if (filters.empty()) return keep ? croppedTo(plainCopy(layer), *keep) : plainCopy(layer);
    // Filters past kMaxFiltersPerLayer are ignored, both in the work areas and in the run.
    const size_t count = std::min(filters.size(), kMaxFiltersPerLayer);
    // work[i]: where filter i works, in the frame of the first layer: what
    // reaches `keep` through it and the filters after it.
    std::vector<std::optional<PixelRect>> work(count);
    if (keep) {
        PixelRect wanted = *keep;
        // Walks from the last filter back to the first, so each work[i] covers what reaches the
        // wanted area of the filter after it.
        for (size_t i = count; i-- > 0;) {
            wanted = reachingInto(wanted, singleFilterReach(filters[i], scale));
            work[i] = wanted;
        }
    }
    FilteredLayer current = applyFilter(layer, filters[0], scale, work[0]);
    for (size_t i = 1; i < count; ++i) {
        std::optional<PixelRect> here;
        // work is in the first layer's frame; subtracting the offset gathered so far makes it
        // relative to the current layer, e.g. after a step with offsetX -4, x 10 becomes 14.
        if (work[i]) here = moved(*work[i], -current.offsetX, -current.offsetY);
        FilteredLayer next = applyFilter(current.pixels.view(), filters[i], scale, here);
        // Each step's offset is relative to its own input, so adding the running total keeps it
        // relative to the original layer.
        next.offsetX += current.offsetX;
        next.offsetY += current.offsetY;
        current = std::move(next);
    }
    if (keep) return croppedTo(std::move(current), *keep);
    return current;
}

}  // namespace swf::effects
