#pragma once
// Bevel and gradient bevel: the blurred alpha moved one way for the highlight
// and the other way for the shadow; where they differ the edge is lit or shaded.

#include <optional>

#include "swf/core/Filter.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// `work`: see applyFilter.

FilteredLayer applyBevel(const PixelBuffer& layer, const BevelFilter& filter, FilterScale scale,
                         const std::optional<PixelRect>& work = std::nullopt);
FilteredLayer applyGradientBevel(const PixelBuffer& layer, const GradientBevelFilter& filter, FilterScale scale,
                         const std::optional<PixelRect>& work = std::nullopt);

}  // namespace swf::effects
