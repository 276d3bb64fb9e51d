#pragma once
// Float references for the shadow-like filters, from their definitions: the
// object's alpha moved by the offset, blurred, inverted for inner effects,
// times the strength, coloured, then joined with the object by the usual
// compositing operators (over, atop, in, out).

#include "swf/core/Filter.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/FilterSpread.h"
#include "tests/swf/render/effects/EffectsReference.h"

namespace effectstest {

inline Px scaled(Px p, float f) { return {p.r * f, p.g * f, p.b * f, p.a * f}; }
inline Px plus(Px a, Px b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

// Straight colour at `v` of its alpha.
inline Px colorAt(swf::Rgba c, float v) {
    return straight(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f * v);
}

// Gradient colour at position t (0..1), mixed between stops in straight colour.
inline Px gradientAt(const std::vector<swf::GradientStop>& stops, float t) {
    const float pos = t * 255;
    if (stops.empty()) return {};
    const swf::GradientStop* a = &stops.front();
    const swf::GradientStop* b = &stops.front();
    for (const auto& s : stops) {
        if (s.ratio <= pos) a = b = &s;
        else {
            b = &s;
            break;
        }
    }
    const float f = b->ratio == a->ratio ? 0 : (pos - a->ratio) / float(b->ratio - a->ratio);
    auto mix = [f](uint8_t x, uint8_t y) { return (x + (float(y) - x) * f) / 255.0f; };
    return straight(mix(a->color.r, b->color.r), mix(a->color.g, b->color.g), mix(a->color.b, b->color.b),
                    mix(a->color.a, b->color.a));
}

enum class Join { Behind, BehindOutside, Atop, Above, InsideOnly, OutsideOnly, Alone };

inline Px join(Px s, Px e, Join j) {
    switch (j) {
        case Join::Behind: return plus(s, scaled(e, 1 - s.a));
        case Join::BehindOutside: return plus(s, scaled(e, (1 - s.a) * (1 - s.a)));
        case Join::Atop: return plus(scaled(e, s.a), scaled(s, 1 - e.a));
        case Join::Above: return plus(e, scaled(s, 1 - e.a));
        case Join::InsideOnly: return scaled(e, s.a);
        case Join::OutsideOnly: return scaled(e, 1 - s.a);
        case Join::Alone: return e;
    }
    return s;
}

// `content` placed inside a transparent image grown by `spread`.
inline Image grownImage(const Image& content, const swf::effects::Spread& s) {
    Image g(content.width + s.left + s.right, content.height + s.top + s.bottom);
    for (int y = 0; y < content.height; ++y)
        for (int x = 0; x < content.width; ++x) g.at(x + s.left, y + s.top) = content.at(x, y);
    return g;
}

struct ShadowParams {
    int boxW = 1, boxH = 1, passes = 1;
    int dx = 0, dy = 0;
    float strength = 1;
    bool inner = false;
};

// The effect's value (0..1) at every pixel of `src`.
inline std::vector<float> glowValues(const Image& src, const ShadowParams& p) {
    std::vector<float> a(src.px.size());
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            a[size_t(y) * size_t(src.width) + size_t(x)] = src.at(x - p.dx, y - p.dy).a;
    a = blurPlane(a, src.width, src.height, p.boxW, p.boxH, p.passes);
    for (float& v : a) v = std::min(1.0f, (p.inner ? 1 - v : v) * p.strength);
    return a;
}

// Signed bevel value (-1 lit .. 1 shaded) at every pixel of `src`.
inline std::vector<float> bevelValues(const Image& src, const ShadowParams& p) {
    std::vector<float> a(src.px.size());
    for (size_t i = 0; i < a.size(); ++i) a[i] = src.px[i].a;
    a = blurPlane(a, src.width, src.height, p.boxW, p.boxH, p.passes);
    auto at = [&](int x, int y) {
        const bool inside = x >= 0 && y >= 0 && x < src.width && y < src.height;
        return inside ? a[size_t(y) * size_t(src.width) + size_t(x)] : 0.0f;
    };
    std::vector<float> v(a.size());
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            v[size_t(y) * size_t(src.width) + size_t(x)] =
                std::clamp((at(x - p.dx, y - p.dy) - at(x + p.dx, y + p.dy)) * p.strength, -1.0f, 1.0f);
    return v;
}

template <class ColorOf>
Image joined(const Image& src, const std::vector<float>& values, Join j, ColorOf colorOf) {
    Image out(src.width, src.height);
    for (size_t i = 0; i < src.px.size(); ++i) out.px[i] = join(src.px[i], colorOf(values[i]), j);
    return out;
}

// The join for the flags, as each filter's definition describes it.
inline Join joinFor(const swf::ShadowFlags& f, bool full, bool bevel) {
    const bool hide = f.knockout || !f.compositeSource;
    if (f.inner) return hide ? Join::InsideOnly : Join::Atop;
    if (full) return hide ? Join::Alone : Join::Above;
    if (f.knockout || (!f.compositeSource && bevel)) return Join::OutsideOnly;
    if (!f.compositeSource) return Join::Alone;
    return bevel ? Join::BehindOutside : Join::Behind;
}

}  // namespace effectstest
