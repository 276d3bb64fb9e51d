#pragma once
// The compositor both back ends use: a layer's filters in order, then its
// blend mode and opacity onto what lies below (swf/render/effects).

#include <optional>

#include "swf/render/Layer.h"

namespace swf {

// Device pixels per object pixel for the filters of `params`.
effects::FilterScale layerFilterScale(const LayerParams& params, const Matrix& stageToPixels);

// The layer after its filters (grown by their spread, origin moved to match),
// marked filtered. Filters read pixels across the whole layer, so this runs
// once per layer, never per band. With `keep` (device pixels) only the part
// of the result there is made: the same pixels, at a cost that follows that
// area rather than the layer's.
LayerBuffer filterLayer(const LayerParams& params, const LayerBuffer& layer,
                        const std::optional<QRect>& keep = std::nullopt);

// Filters (unless already applied), then compositeLayer with the blend mode,
// opacity, clip and mask. Alpha and Erase outside any layer change nothing.
void compositeLayerEffects(const LayerParams& params, const LayerBuffer& layer, const Surface& target,
                           const QRect& clip, const CoverageMask* mask);

}  // namespace swf
