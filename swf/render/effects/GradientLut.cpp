/*
 * Builds 256-entry tables of premultiplied colours indexed by effect strength. gradientLut sorts a
 * copy of the stops by ratio and walks the indexes with one pointer that only moves forward,
 * mixing the two neighbouring stops. solidLut scales a single colour by each alpha.
 */
#include "swf/render/effects/GradientLut.h"

#include <algorithm>

#include "swf/render/effects/LayerCopy.h"

namespace swf::effects {
namespace {

uint32_t premultiplied(double r, double g, double b, double a) {
    // Each value is clamped to 0..255 and then rounded to the nearest byte.
    auto byte = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 255.0) + 0.5); };
    const unsigned alpha = byte(a);
    return packArgb(alpha, mul255(byte(r), alpha), mul255(byte(g), alpha), mul255(byte(b), alpha));
}

}  // namespace

ColorLut gradientLut(const std::vector<GradientStop>& stops) {
    ColorLut lut{};
    if (stops.empty()) return lut;
    // Stops in files should be sorted by ratio; a stable sort makes hostile ones harmless.
    std::vector<GradientStop> sorted = stops;
    // A stable sort keeps stops with equal ratios in file order.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.ratio < b.ratio; });
    size_t next = 0;  // first stop with ratio > i
    for (int i = 0; i < 256; ++i) {
        while (next < sorted.size() && sorted[next].ratio <= i) ++next;
        const Rgba* c0;
        const Rgba* c1;
        double t = 0;
        if (next == 0) {
            c0 = c1 = &sorted.front().color;
        } else if (next == sorted.size()) {
            c0 = c1 = &sorted.back().color;
        } else {
            const GradientStop& a = sorted[next - 1];
            const GradientStop& b = sorted[next];
            c0 = &a.color;
            c1 = &b.color;
            // Here a.ratio <= i < b.ratio, so the divisor is never zero. With stops at ratios 0
            // and 100, index 25 gives t = 0.25.
            t = double(i - a.ratio) / double(b.ratio - a.ratio);
        }
        // Colours are mixed unpremultiplied and only premultiplied afterwards.
        auto mix = [t](uint8_t x, uint8_t y) { return x + (double(y) - x) * t; };
        lut[size_t(i)] = premultiplied(mix(c0->r, c1->r), mix(c0->g, c1->g), mix(c0->b, c1->b), mix(c0->a, c1->a));
    }
    return lut;
}

ColorLut solidLut(Rgba color) {
    ColorLut lut{};
    for (unsigned v = 0; v < 256; ++v) lut[v] = premultipliedColor(color, v);
    return lut;
}

}  // namespace swf::effects
