#include "swf/render/effects/BlendModes.h"

#include <algorithm>
#include <cstdlib>

#include "swf/render/effects/LayerCopy.h"

namespace swf::effects {
namespace {

inline unsigned div255(unsigned v) { return (v + 127) / 255; }

// The separable part Sa * Da * B(s, d) of one channel, times 255 (so in 0..255*255).
template <BlendMode M>
unsigned blendTerm(int sc, int sa, int dc, int da) {
    using enum BlendMode;
    if constexpr (M == Multiply) return unsigned(sc * dc);
    if constexpr (M == Screen) return unsigned(sc * da + dc * sa - sc * dc);
    if constexpr (M == Lighten) return unsigned(std::max(sc * da, dc * sa));
    if constexpr (M == Darken) return unsigned(std::min(sc * da, dc * sa));
    if constexpr (M == Difference) return unsigned(std::abs(sc * da - dc * sa));
    if constexpr (M == Add) return unsigned(std::min(sa * da, sc * da + dc * sa));
    if constexpr (M == Subtract) return unsigned(std::max(0, dc * sa - sc * da));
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
    if constexpr (M == Alpha) return detail::scalePixel(d, unsigned(sa));
    if constexpr (M == Erase) return detail::scalePixel(d, unsigned(255 - sa));
    if constexpr (M == Invert) {
        auto ch = [&](int dc) { return div255(unsigned(sa * (da - dc) + (255 - sa) * dc)); };
        return packArgb(unsigned(da), ch(int(redOf(d))), ch(int(greenOf(d))), ch(int(blueOf(d))));
    }
    if constexpr (M == Normal || M == Layer) {
        if (sa == 255) return s;
        if (sa == 0) return d;
    }
    const unsigned a = div255(unsigned(sa * 255 + da * 255 - sa * da));
    auto ch = [&](unsigned sc, unsigned dc) {
        const unsigned v = unsigned(int(sc) * (255 - da) + int(dc) * (255 - sa)) +
                           blendTerm<M>(int(sc), sa, int(dc), da);
        return std::min(div255(v), a);
    };
    return packArgb(a, ch(redOf(s), redOf(d)), ch(greenOf(s), greenOf(d)), ch(blueOf(s), blueOf(d)));
}

struct Clip {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // in dst pixels
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Clip intersect(const Clip& a, const Clip& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

Clip clipOf(const PixelRect& r) {
    const auto x1 = std::clamp<int64_t>(int64_t(r.x) + std::max(0, r.width), INT32_MIN, INT32_MAX);
    const auto y1 = std::clamp<int64_t>(int64_t(r.y) + std::max(0, r.height), INT32_MIN, INT32_MAX);
    return {r.x, r.y, int(x1), int(y1)};
}

// dst + (result - dst) * m / 255, per channel: stays premultiplied.
inline uint32_t fade(uint32_t result, uint32_t dst, unsigned m) {
    if (m == 255) return result;
    return detail::addPixels(detail::scalePixel(result, m), detail::scalePixel(dst, 255 - m));
}

struct Job {
    PixelBuffer dst;
    const PixelBuffer* layer = nullptr;
    int x = 0, y = 0;
    unsigned opacity = 255;
    const CoverageView* mask = nullptr;
};

// Blends the layer's pixels within `c` (which lies inside the layer and `dst`).
template <BlendMode M>
void blendRect(const Job& j, const Clip& c) {
    for (int dy = c.y0; dy < c.y1; ++dy) {
        uint32_t* d = j.dst.row(dy);
        const uint32_t* s = j.layer->row(dy - j.y);
        for (int dx = c.x0; dx < c.x1; ++dx) {
            uint32_t sp = s[dx - j.x];
            if (j.opacity < 255) sp = detail::scalePixel(sp, j.opacity);
            const uint32_t out = blendPixel<M>(sp, d[dx]);
            d[dx] = j.mask ? fade(out, d[dx], j.mask->at(dx, dy)) : out;
        }
    }
}

// Alpha mode: outside the layer the source is transparent, so the enclosing
// layer is cleared there (within the clip).
void clearOutside(const Job& j, const Clip& clip, const Clip& layer) {
    for (int dy = clip.y0; dy < clip.y1; ++dy) {
        uint32_t* d = j.dst.row(dy);
        for (int dx = clip.x0; dx < clip.x1; ++dx) {
            if (dy >= layer.y0 && dy < layer.y1 && dx >= layer.x0 && dx < layer.x1) {
                dx = layer.x1 - 1;
                continue;
            }
            d[dx] = j.mask ? fade(0, d[dx], j.mask->at(dx, dy)) : 0;
        }
    }
}

}  // namespace

void compositeLayer(PixelBuffer dst, const PixelBuffer& layer, int x, int y, BlendMode mode, unsigned opacity) {
    CompositeOptions options;
    options.opacity = opacity;
    compositeLayer(dst, layer, x, y, mode, options);
}

void compositeLayer(PixelBuffer dst, const PixelBuffer& layer, int x, int y, BlendMode mode,
                    const CompositeOptions& options) {
    if (dst.empty()) return;
    Clip clip{0, 0, dst.width, dst.height};
    if (options.clip) clip = intersect(clip, clipOf(*options.clip));
    if (clip.empty()) return;
    const Job job{dst, &layer, x, y, std::min(options.opacity, 255u), options.mask};
    const Clip layerRect = layer.empty() ? Clip{} : clipOf({x, y, layer.width, layer.height});
    if (mode == BlendMode::Alpha) clearOutside(job, clip, layerRect);
    const Clip c = intersect(clip, layerRect);
    if (c.empty()) return;
    using enum BlendMode;
    switch (mode) {
        case Normal: blendRect<Normal>(job, c); break;
        case Layer: blendRect<Layer>(job, c); break;
        case Multiply: blendRect<Multiply>(job, c); break;
        case Screen: blendRect<Screen>(job, c); break;
        case Lighten: blendRect<Lighten>(job, c); break;
        case Darken: blendRect<Darken>(job, c); break;
        case Difference: blendRect<Difference>(job, c); break;
        case Add: blendRect<Add>(job, c); break;
        case Subtract: blendRect<Subtract>(job, c); break;
        case Invert: blendRect<Invert>(job, c); break;
        case Alpha: blendRect<Alpha>(job, c); break;
        case Erase: blendRect<Erase>(job, c); break;
        case Overlay: blendRect<Overlay>(job, c); break;
        case HardLight: blendRect<HardLight>(job, c); break;
        default: blendRect<Normal>(job, c); break;
    }
}

}  // namespace swf::effects
