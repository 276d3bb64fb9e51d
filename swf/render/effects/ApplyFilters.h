#pragma once
// Runs a display object's filters over its offscreen layer.

#include <optional>
#include <vector>

#include "swf/core/Filter.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/FilterSpread.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// One filter: the result may be larger than `layer` (offset says by how much).
// A filter whose grown layer would pass the layer caps is left out: the layer
// comes back unchanged. With `work` (relative to the layer's top-left corner)
// a filter that grows the layer works only within it: the caller passes the
// area from which the filter reaches the pixels it wants.
FilteredLayer applyFilter(const PixelBuffer& layer, const Filter& filter, FilterScale scale,
                          const std::optional<PixelRect>& work = std::nullopt);

// The filters in order, each on the result of the one before (the first
// kMaxFiltersPerLayer of them). The result's
// offset is the sum of the steps; with filterSpread() of the same list it is
// (-spread.left, -spread.top) unless a filter was left out.
// With `keep` (relative to the layer's top-left corner) only the pixels
// there are wanted: each filter works on no more than can reach them through
// it and the filters after it, and the result is cut to `keep`. Its pixels
// are the same as without `keep`.
FilteredLayer applyFilters(const PixelBuffer& layer, const std::vector<Filter>& filters, FilterScale scale,
                           const std::optional<PixelRect>& keep = std::nullopt);

}  // namespace swf::effects
