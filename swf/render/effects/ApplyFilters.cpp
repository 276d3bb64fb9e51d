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

FilteredLayer applyBlur(const PixelBuffer& layer, const BlurFilter& f, FilterScale scale) {
    std::optional<FilteredLayer> out = grownCopy(layer, filterSpread(Filter(f), scale));
    if (!out) return plainCopy(layer);
    boxBlur(out->pixels.view(), boxBlurSize(f.blurX, f.blurY, f.passes, scale));
    return std::move(*out);
}

}  // namespace

FilteredLayer applyFilter(const PixelBuffer& layer, const Filter& filter, FilterScale scale) {
    return std::visit(
        [&](const auto& f) -> FilteredLayer {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, BlurFilter>) return applyBlur(layer, f, scale);
            else if constexpr (std::is_same_v<F, DropShadowFilter>) return applyDropShadow(layer, f, scale);
            else if constexpr (std::is_same_v<F, GlowFilter>) return applyGlow(layer, f, scale);
            else if constexpr (std::is_same_v<F, GradientGlowFilter>) return applyGradientGlow(layer, f, scale);
            else if constexpr (std::is_same_v<F, BevelFilter>) return applyBevel(layer, f, scale);
            else if constexpr (std::is_same_v<F, GradientBevelFilter>) return applyGradientBevel(layer, f, scale);
            else if constexpr (std::is_same_v<F, ConvolutionFilter>) return applyConvolution(layer, f);
            else return applyColorMatrix(layer, f);
        },
        filter);
}

FilteredLayer applyFilters(const PixelBuffer& layer, const std::vector<Filter>& filters, FilterScale scale) {
    if (filters.empty()) return plainCopy(layer);
    FilteredLayer current = applyFilter(layer, filters[0], scale);
    const size_t count = std::min(filters.size(), kMaxFiltersPerLayer);
    for (size_t i = 1; i < count; ++i) {
        FilteredLayer next = applyFilter(current.pixels.view(), filters[i], scale);
        next.offsetX += current.offsetX;
        next.offsetY += current.offsetY;
        current = std::move(next);
    }
    return current;
}

}  // namespace swf::effects
