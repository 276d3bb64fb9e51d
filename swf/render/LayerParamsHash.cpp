// A layer bracket summed up in 64 bits, so that a changed filter, blend mode
// or opacity counts as a change of the frame.

#include <bit>
#include <type_traits>

#include "swf/render/DrawList.h"

namespace swf {
namespace {

struct Hasher {
    uint64_t h = 0xcbf29ce484222325ull;
    void word(uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 31); }
    void num(double v) { word(std::bit_cast<uint64_t>(v + 0.0)); }  // +0.0: -0 and 0 hash alike
    void color(Rgba c) { word(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24); }
    void flags(const ShadowFlags& f) {
        word(uint64_t(f.inner) | uint64_t(f.knockout) << 1 | uint64_t(f.compositeSource) << 2 |
             uint64_t(f.onTop) << 3);
    }
    void stops(const std::vector<GradientStop>& s) {
        word(s.size());
        for (const GradientStop& g : s) {
            word(g.ratio);
            color(g.color);
        }
    }
    template <class F>
    void common(const F& f) {
        num(f.blurX);
        num(f.blurY);
        word(f.passes);
        if constexpr (!std::is_same_v<F, BlurFilter>) {
            num(f.strength);
            flags(f.flags);
        }
        if constexpr (!std::is_same_v<F, BlurFilter> && !std::is_same_v<F, GlowFilter>) {
            num(f.angle);
            num(f.distance);
        }
    }
    void filter(const Filter& filter) {
        word(filter.index());
        std::visit(
            [&](const auto& f) {
                using F = std::decay_t<decltype(f)>;
                if constexpr (std::is_same_v<F, ColorMatrixFilter>) {
                    for (float v : f.matrix) num(v);
                } else if constexpr (std::is_same_v<F, ConvolutionFilter>) {
                    word(f.columns | f.rows << 8 | int(f.clamp) << 16 | int(f.preserveAlpha) << 17);
                    num(f.divisor);
                    num(f.bias);
                    color(f.defaultColor);
                    for (float v : f.matrix) num(v);
                } else {
                    common(f);
                    if constexpr (std::is_same_v<F, DropShadowFilter> || std::is_same_v<F, GlowFilter>) color(f.color);
                    if constexpr (std::is_same_v<F, BevelFilter>) {
                        color(f.shadowColor);
                        color(f.highlightColor);
                    }
                    if constexpr (std::is_same_v<F, GradientGlowFilter> || std::is_same_v<F, GradientBevelFilter>)
                        stops(f.stops);
                }
            },
            filter);
    }
};

}  // namespace

uint64_t layerParamsHash(const LayerParams& p) {
    Hasher h;
    for (const Rect& r : {p.bounds, p.contentBounds}) {
        h.word(uint64_t(uint32_t(r.xMin)) | uint64_t(uint32_t(r.xMax)) << 32);
        h.word(uint64_t(uint32_t(r.yMin)) | uint64_t(uint32_t(r.yMax)) << 32);
    }
    for (double v : {p.matrix.a, p.matrix.b, p.matrix.c, p.matrix.d, p.matrix.tx, p.matrix.ty}) h.num(v);
    h.num(p.opacity);
    h.word(uint64_t(p.blendMode) | uint64_t(p.cacheAsBitmap) << 8);
    h.word(p.filters.size());
    for (const Filter& f : p.filters) h.filter(f);
    return h.h;
}

}  // namespace swf
