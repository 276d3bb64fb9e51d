#pragma once
// Blur as repeated box blurs: each pass averages a box of pixels along x,
// then along y. Three passes come close to a Gaussian. Integer arithmetic on
// premultiplied channels keeps every colour at or below its alpha. Pixels
// beyond the edges count as transparent, so callers grow the buffer first
// (FilterSpread) when the blur may spread past it. Large images are split
// over two threads.

#include <cstdint>
#include <vector>

#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// One 8-bit value per pixel, rows packed: a layer's alpha while a filter works on it.
struct AlphaPlane {
    int width = 0, height = 0;
    std::vector<uint8_t> values;

    AlphaPlane() = default;
    AlphaPlane(int w, int h) : width(w), height(h), values(size_t(w) * size_t(h), 0) {}
    uint8_t& at(int x, int y) { return values[size_t(y) * size_t(width) + size_t(x)]; }
    uint8_t at(int x, int y) const { return values[size_t(y) * size_t(width) + size_t(x)]; }
};

void boxBlur(PixelBuffer image, BoxBlurSize size);
void boxBlur(AlphaPlane& plane, BoxBlurSize size);

// Images of at least this many pixels are blurred on two threads.
constexpr int64_t kTwoThreadPixels = 128 * 1024;

}  // namespace swf::effects
