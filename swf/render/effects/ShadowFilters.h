#pragma once
// Filters that draw a coloured, blurred copy of the object's alpha: drop
// shadow, glow and gradient glow. Outer ones grow the layer and sit behind the
// object; inner ones use the inverted alpha and stay within the object.

#include <optional>

#include "swf/core/Filter.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// `work`: see applyFilter.

FilteredLayer applyDropShadow(const PixelBuffer& layer, const DropShadowFilter& filter, FilterScale scale,
                              const std::optional<PixelRect>& work = std::nullopt);
FilteredLayer applyGlow(const PixelBuffer& layer, const GlowFilter& filter, FilterScale scale,
                              const std::optional<PixelRect>& work = std::nullopt);
FilteredLayer applyGradientGlow(const PixelBuffer& layer, const GradientGlowFilter& filter, FilterScale scale,
                              const std::optional<PixelRect>& work = std::nullopt);

}  // namespace swf::effects
