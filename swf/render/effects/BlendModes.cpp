/*
 * Composites a finished premultiplied layer onto a destination buffer under one blend mode.
 * compositeLayer clips the layer's placement to the destination, clears outside it for Alpha, and
 * dispatches to one blendRect instantiation per mode. blendRect scales each source pixel by
 * opacity and calls blendPixel. blendPixel applies the separable formula through blendTerm, or
 * handles Alpha, Erase and Invert directly.
 */
#include "swf/render/effects/BlendModes.h"

#include <algorithm>
#include <cstdlib>

#include "swf/render/effects/LayerCopy.h"

namespace swf::effects {
namespace {

// Divides by 255, rounding to nearest: div255(255 * 255) = 255, div255(200) = 1.
inline unsigned div255(unsigned v) { return (v + 127) / 255; }

// The separable part Sa * Da * B(s, d) of one channel, times 255 (so in 0..255*255).
template <BlendMode M>
unsigned blendTerm(int sc, int sa, int dc, int da) {
    using enum BlendMode;
    if constexpr (M == Multiply) return unsigned(sc * dc);
    // Screen's premultiplied term sc*da + dc*sa - sc*dc is never negative, since sc <= sa and dc
    // <= da.
    if constexpr (M == Screen) return unsigned(sc * da + dc * sa - sc * dc);
    if constexpr (M == Lighten) return unsigned(std::max(sc * da, dc * sa));
    if constexpr (M == Darken) return unsigned(std::min(sc * da, dc * sa));
    if constexpr (M == Difference) return unsigned(std::abs(sc * da - dc * sa));
    // Add saturates: the term stops at sa * da, where s + d reaches 1.
    if constexpr (M == Add) return unsigned(std::min(sa * da, sc * da + dc * sa));
    if constexpr (M == Subtract) return unsigned(std::max(0, dc * sa - sc * da));
    // HardLight tests the source (2s <= 1 multiplies, otherwise screens); Overlay makes the same
    // test on the destination.
    if constexpr (M == HardLight)
        return unsigned(2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc));
    if constexpr (M == Overlay)
        return unsigned(2 * dc <= da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc));
    return unsigned(sc * da);  // Normal and Layer: B(s, d) = s
}

template <BlendMode M>
uint32_t blendPixel(uint32_t s, uint32_t d) {
    using enum BlendMode;
    const int sa = int(alphaOf(s)), da = int(alphaOf(d));
    // Alpha and Erase ignore the source colour and scale the destination by the source alpha or by
    // its complement; e.g. sa = 64 under Erase keeps about 191/255 of d.
    if constexpr (M == Alpha) return detail::scalePixel(d, unsigned(sa));
    if constexpr (M == Erase) return detail::scalePixel(d, unsigned(255 - sa));
    if constexpr (M == Invert) {
        // Per channel sa * (da - dc) + (255 - sa) * dc, so an opaque layer turns each
        // premultiplied channel into da - dc while alpha stays da.
        auto ch = [&](int dc) { return div255(unsigned(sa * (da - dc) + (255 - sa) * dc)); };
        return packArgb(unsigned(da), ch(int(redOf(d))), ch(int(greenOf(d))), ch(int(blueOf(d))));
    }
    if constexpr (M == Normal || M == Layer) {
        // An opaque source replaces the destination and a transparent one leaves it, with no
        // arithmetic.
        if (sa == 255) return s;
        if (sa == 0) return d;
    }
    // Result alpha Sa + Da - Sa*Da; e.g. sa = da = 128 gives div255(65280 - 16384) = 192.
    const unsigned a = div255(unsigned(sa * 255 + da * 255 - sa * da));
    auto ch = [&](unsigned sc, unsigned dc) {
        const unsigned v = unsigned(int(sc) * (255 - da) + int(dc) * (255 - sa)) +
                           blendTerm<M>(int(sc), sa, int(dc), da);
        // Capping each channel at the new alpha keeps the pixel validly premultiplied despite
        // rounding.
        return std::min(div255(v), a);
    };
    return packArgb(a, ch(redOf(s), redOf(d)), ch(greenOf(s), greenOf(d)), ch(blueOf(s), blueOf(d)));
}

// Half-open [x0, x1) x [y0, y1) of dst that the layer covers; empty when x0 >= x1 or y0 >= y1.
struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in dst pixels
};

template <BlendMode M>
void blendRect(PixelBuffer dst, const PixelBuffer& layer, int x, int y, const Clip& c, unsigned opacity) {
    for (int dy = c.y0; dy < c.y1; ++dy) {
        uint32_t* d = dst.row(dy);
        // Layer rows and columns are dst coordinates minus the placement (x, y); the clip keeps
        // both in range.
        const uint32_t* s = layer.row(dy - y);
        for (int dx = c.x0; dx < c.x1; ++dx) {
            uint32_t sp = s[dx - x];
            // Opacity scales the premultiplied source before blending; at 255 this is skipped.
            if (opacity < 255) sp = detail::scalePixel(sp, opacity);
            d[dx] = blendPixel<M>(sp, d[dx]);
        }
    }
}

// Alpha mode: outside the layer the source is transparent, so the enclosing layer is cleared there.
void clearOutside(PixelBuffer dst, const Clip& c) {
    for (int dy = 0; dy < dst.height; ++dy) {
        uint32_t* d = dst.row(dy);
        // Rows outside the clip, or every row when the clip is empty, are cleared in full.
        if (dy < c.y0 || dy >= c.y1 || c.x0 >= c.x1) {
            std::fill(d, d + dst.width, 0u);
            continue;
        }
        std::fill(d, d + c.x0, 0u);
        std::fill(d + c.x1, d + dst.width, 0u);
    }
}

}  // namespace

void compositeLayer(PixelBuffer dst, const PixelBuffer& layer, int x, int y, BlendMode mode, unsigned opacity) {
    if (dst.empty()) return;
    // Opacities above 255 count as full.
    opacity = std::min(opacity, 255u);
    Clip c;
    // An empty layer leaves the clip empty, so only Alpha's clearing acts, and it wipes all of
    // dst.
    if (!layer.empty()) {
        // Clamping in 64 bits keeps x + layer.width from overflowing; e.g. x = -5 with a 10-wide
        // layer on a 100-wide dst gives columns [0, 5).
        c.x0 = int(std::clamp<int64_t>(x, 0, dst.width));
        c.y0 = int(std::clamp<int64_t>(y, 0, dst.height));
        c.x1 = int(std::clamp<int64_t>(int64_t(x) + layer.width, 0, dst.width));
        c.y1 = int(std::clamp<int64_t>(int64_t(y) + layer.height, 0, dst.height));
    }
    // Clearing comes before the early return, so an off-screen layer under Alpha still empties the
    // enclosing layer.
    if (mode == BlendMode::Alpha) clearOutside(dst, c);
    if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
    using enum BlendMode;
    switch (mode) {
        case Normal: blendRect<Normal>(dst, layer, x, y, c, opacity); break;
        case Layer: blendRect<Layer>(dst, layer, x, y, c, opacity); break;
        case Multiply: blendRect<Multiply>(dst, layer, x, y, c, opacity); break;
        case Screen: blendRect<Screen>(dst, layer, x, y, c, opacity); break;
        case Lighten: blendRect<Lighten>(dst, layer, x, y, c, opacity); break;
        case Darken: blendRect<Darken>(dst, layer, x, y, c, opacity); break;
        case Difference: blendRect<Difference>(dst, layer, x, y, c, opacity); break;
        case Add: blendRect<Add>(dst, layer, x, y, c, opacity); break;
        case Subtract: blendRect<Subtract>(dst, layer, x, y, c, opacity); break;
        case Invert: blendRect<Invert>(dst, layer, x, y, c, opacity); break;
        case Alpha: blendRect<Alpha>(dst, layer, x, y, c, opacity); break;
        case Erase: blendRect<Erase>(dst, layer, x, y, c, opacity); break;
        case Overlay: blendRect<Overlay>(dst, layer, x, y, c, opacity); break;
        case HardLight: blendRect<HardLight>(dst, layer, x, y, c, opacity); break;
        // Any other mode value blends as Normal.
        default: blendRect<Normal>(dst, layer, x, y, c, opacity); break;
    }
}

}  // namespace swf::effects
