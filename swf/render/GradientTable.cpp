/*
 * Builds a gradient's 256-entry lookup table. Each stop's colour goes through the colour transform
 * and becomes floats in 0..1, with RGB moved into linear light when the gradient asks. Each table
 * cell then samples the pair of stops around its centre position and interpolates straight colour,
 * converting back to sRGB before it premultiplies. An empty stop list gives an all-zero table
 * marked not opaque. Otherwise the table stays opaque unless some sampled alpha comes out under
 * 255.
 */
#include "swf/render/GradientTable.h"

#include <cmath>

#include "swf/render/PixelOps.h"

namespace swf {
namespace {

// The piecewise sRGB curve and its inverse. They are applied only to the three colour channels and
// never to alpha.
float srgbToLinear(float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); }
float linearToSrgb(float v) { return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

}  // namespace

GradientTable makeGradientTable(const Gradient& gradient, const ColorTransform& cx) {
    GradientTable table;
    const auto& stops = gradient.stops;
    if (stops.empty()) {
        table.colours.fill(0);
        table.opaque = false;
        return table;
    }
    const bool linearRgb = gradient.interpolation == InterpolationMode::LinearRgb;
    // Stop colours after the colour transform, as floats in 0..1 (RGB in linear light if asked).
    struct Stop {
        float pos;
        float c[4];
    };
    std::vector<Stop> s;
    s.reserve(stops.size());
    float last = 0;
    for (const GradientStop& gs : stops) {
        const Rgba c = cx.apply(gs.color);
        // Out-of-order ratios are clamped to the previous one (a hard step).
        const float pos = std::max(last, gs.ratio / 255.0f);
        // `last` keeps positions non-decreasing. For example, ratios 200 then 100 both end up at
        // 200/255 ≈ 0.784, which makes a zero-width span.
        last = pos;
        Stop st{pos, {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}};
        if (linearRgb)
            for (int k = 0; k < 3; ++k) st.c[k] = srgbToLinear(st.c[k]);
        s.push_back(st);
    }
    size_t next = 0;  // first stop whose position is beyond the sample
    for (int i = 0; i < GradientTable::kSize; ++i) {
        // Cells are sampled at their centres: cell 0 reads t = 0.5/256 ≈ 0.002 and cell 255 reads
        // t ≈ 0.998.
        const float t = (i + 0.5f) / GradientTable::kSize;
        while (next < s.size() && s[next].pos <= t) ++next;
        float c[4];
        if (next == 0) {
            std::copy(s[0].c, s[0].c + 4, c);
        } else if (next == s.size()) {
            std::copy(s.back().c, s.back().c + 4, c);
        } else {
            const Stop& a = s[next - 1];
            const Stop& b = s[next];
            const float span = b.pos - a.pos;
            const float f = span > 0 ? (t - a.pos) / span : 1.0f;
            for (int k = 0; k < 4; ++k) c[k] = a.c[k] + (b.c[k] - a.c[k]) * f;
        }
        if (linearRgb)
            for (int k = 0; k < 3; ++k) c[k] = linearToSrgb(c[k]);
        // Clamping comes before rounding because the linear-light round trip can land just outside
        // 0..1. For example, 0.5 becomes lround(127.5) = 128.
        auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        const Rgba rgba{byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])};
        if (rgba.a != 255) table.opaque = false;
        // Premultiplying happens only after interpolation, so that colours are mixed in straight
        // form.
        table.colours[size_t(i)] = px::premultiply(rgba);
    }
    return table;
}

}  // namespace swf
