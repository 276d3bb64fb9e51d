#pragma once
// Filters that work on unpremultiplied colour and keep the layer's size:
// colour matrix and convolution.

#include "swf/core/Filter.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

constexpr int64_t kMaxConvolutionWork = int64_t(1) << 28;

// Each pixel's (r, g, b, a) through the 4x5 matrix; results clamped to 0..255.
FilteredLayer applyColorMatrix(const PixelBuffer& layer, const ColorMatrixFilter& filter);

// Weighted sum of the pixels under the matrix (centred at columns/2, rows/2),
// divided by the divisor (0 counts as 1), plus the bias. Samples outside the
// layer repeat the edge pixel (clamp) or take the default colour. A layer
// whose pixels times non-zero weights exceed kMaxConvolutionWork passes through
// unchanged: that much work would stall the frame.
FilteredLayer applyConvolution(const PixelBuffer& layer, const ConvolutionFilter& filter);

}  // namespace swf::effects
