#pragma once
// Runs a display object's filters over its offscreen layer.

#include <vector>

#include "swf/core/Filter.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/FilterSpread.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// One filter: the result may be larger than `layer` (offset says by how much).
// A filter whose grown layer would pass the layer caps is left out: the layer
// comes back unchanged.
FilteredLayer applyFilter(const PixelBuffer& layer, const Filter& filter, FilterScale scale);

// The filters in order, each on the result of the one before (the first
// kMaxFiltersPerLayer of them). The result's
// offset is the sum of the steps; with filterSpread() of the same list it is
// (-spread.left, -spread.top) unless a filter was left out.
FilteredLayer applyFilters(const PixelBuffer& layer, const std::vector<Filter>& filters, FilterScale scale);

}  // namespace swf::effects
