/*
 * Filters a copy of the layer: each pixel is unpremultiplied, run through the 4x5 matrix one row
 * per output channel, and premultiplied again. Size and offset stay those of the source.
 */
#include <algorithm>
#include <cmath>

#include "swf/render/effects/ColorFilters.h"
#include "swf/render/effects/LayerCopy.h"
#include "swf/render/effects/Unpremultiply.h"

namespace swf::effects {

FilteredLayer applyColorMatrix(const PixelBuffer& src, const ColorMatrixFilter& f) {
    FilteredLayer out = plainCopy(src);
    const PixelBuffer layer = out.pixels.view();
    const auto& m = f.matrix;
    for (int y = 0; y < layer.height; ++y) {
        uint32_t* row = layer.row(y);
        for (int x = 0; x < layer.width; ++x) {
            const Straight c = unpremultiply(row[x]);
            const float in[4] = {float(c.r), float(c.g), float(c.b), float(c.a)};
            float o[4];
            // Row i of the matrix gives channel i in r, g, b, a order; entry i*5+4 is a constant
            // added unscaled. The identity matrix has 1 at indexes 0, 6, 12 and 18.
            for (int i = 0; i < 4; ++i)
                o[i] = m[size_t(i * 5)] * in[0] + m[size_t(i * 5 + 1)] * in[1] + m[size_t(i * 5 + 2)] * in[2] +
                       m[size_t(i * 5 + 3)] * in[3] + m[size_t(i * 5 + 4)];
            row[x] = premultiply(o[0], o[1], o[2], o[3]);
        }
    }
    return out;
}

}  // namespace swf::effects
