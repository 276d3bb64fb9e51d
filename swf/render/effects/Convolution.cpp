/*
 * Convolves a copy of the layer with the filter's matrix. It first builds a bordered copy of the
 * source in straight colour, then sums each output pixel from that copy using only the non-zero
 * weights. Weights of zero are dropped up front, so they cost nothing per pixel. An unusable
 * matrix, an empty source, or too much work leaves the plain copy unchanged.
 */
#include <algorithm>
#include <vector>

#include "swf/render/effects/ColorFilters.h"
#include "swf/render/effects/LayerCopy.h"
#include "swf/render/effects/Unpremultiply.h"

namespace swf::effects {
namespace {

struct Tap {
    int dx = 0, dy = 0;
    float weight = 0;
};

}  // namespace

FilteredLayer applyConvolution(const PixelBuffer& src, const ConvolutionFilter& f) {
    FilteredLayer out = plainCopy(src);
    const int cols = f.columns, rows = f.rows;
    // A matrix whose element count does not match columns times rows is treated like an empty one.
    if (cols == 0 || rows == 0 || f.matrix.size() != size_t(cols) * size_t(rows) || src.empty()) return out;
    std::vector<Tap> taps;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i)
            if (const float wgt = f.matrix[size_t(j) * size_t(cols) + size_t(i)]; wgt != 0) taps.push_back({i, j, wgt});
    const int w = src.width, h = src.height;
    // For example, 1000x1000 pixels with 300 taps is 3e8, which is over 2^28 (about 2.68e8), so
    // the layer passes through.
    if (int64_t(w) * h * int64_t(taps.size()) > kMaxConvolutionWork) return out;

    // Straight colour of the source inside a border of the default colour (or
    // of repeated edge pixels) as wide as the matrix reaches.
    const int bx = cols / 2, by = rows / 2;
    // With this padding the tap offsets 0..cols-1 and 0..rows-1 from any output pixel stay inside
    // the padded copy.
    const int pw = w + cols, ph = h + rows;
    std::vector<uint8_t> padded(size_t(pw) * size_t(ph) * 4);
    const Straight fallback{f.defaultColor.r, f.defaultColor.g, f.defaultColor.b, f.defaultColor.a};
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            const int sx = x - bx, sy = y - by;
            Straight c = fallback;
            // Inside the source, the sample is the source pixel. Outside, it is the nearest edge
            // pixel when clamping, and the default colour otherwise.
            if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                c = unpremultiply(src.at(sx, sy));
            else if (f.clamp)
                c = unpremultiply(src.at(std::clamp(sx, 0, w - 1), std::clamp(sy, 0, h - 1)));
            uint8_t* p = &padded[(size_t(y) * size_t(pw) + size_t(x)) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        }
    }

    const float divisor = f.divisor == 0 ? 1.0f : f.divisor;
    const PixelBuffer dst = out.pixels.view();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (const Tap& t : taps) {
                // Tap (dx, dy) at output (x, y) reads source (x+dx-bx, y+dy-by); in a 3x3 matrix,
                // tap (0, 0) reads (x-1, y-1).
                const uint8_t* p = &padded[(size_t(y + t.dy) * size_t(pw) + size_t(x + t.dx)) * 4];
                for (int k = 0; k < 4; ++k) sum[k] += t.weight * float(p[k]);
            }
            for (float& s : sum) s = s / divisor + f.bias;
            // With preserveAlpha, the alpha comes straight from the source pixel, so the divisor
            // and bias do not touch it.
            const float alpha = f.preserveAlpha ? float(alphaOf(src.at(x, y))) : sum[3];
            dst.at(x, y) = premultiply(sum[0], sum[1], sum[2], alpha);
        }
    }
    return out;
}

}  // namespace swf::effects
