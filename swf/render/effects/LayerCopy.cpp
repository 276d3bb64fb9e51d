#include "swf/render/effects/LayerCopy.h"

#include <algorithm>
#include <cmath>

#include "swf/render/effects/LayerLimits.h"

namespace swf::effects {

FilteredLayer plainCopy(const PixelBuffer& src) {
    FilteredLayer out;
    if (src.empty()) return out;
    out.pixels = LayerPixels(src.width, src.height);
    const PixelBuffer dst = out.pixels.view();
    for (int y = 0; y < src.height; ++y) std::copy(src.row(y), src.row(y) + src.width, dst.row(y));
    return out;
}

std::optional<FilteredLayer> grownCopy(const PixelBuffer& src, const Spread& spread) {
    const int64_t w = int64_t(src.width) + spread.left + spread.right;
    const int64_t h = int64_t(src.height) + spread.top + spread.bottom;
    if (!layerSizeAllowed(w, h)) return std::nullopt;
    FilteredLayer out;
    out.pixels = LayerPixels(int(w), int(h));
    out.offsetX = -spread.left;
    out.offsetY = -spread.top;
    const PixelBuffer dst = out.pixels.view();
    for (int y = 0; y < src.height; ++y)
        std::copy(src.row(y), src.row(y) + src.width, dst.row(y + spread.top) + spread.left);
    return out;
}

AlphaPlane shiftedAlpha(const PixelBuffer& layer, PixelOffset offset) {
    AlphaPlane plane(layer.width, layer.height);
    const int x0 = std::clamp(offset.x, 0, layer.width), x1 = std::clamp(layer.width + offset.x, 0, layer.width);
    for (int y = 0; y < layer.height; ++y) {
        const int sy = y - offset.y;
        if (sy < 0 || sy >= layer.height) continue;
        const uint32_t* src = layer.row(sy);
        for (int x = x0; x < x1; ++x) plane.at(x, y) = static_cast<uint8_t>(alphaOf(src[x - offset.x]));
    }
    return plane;
}

Placement placementFor(const ShadowFlags& flags, bool full, bool outsideMasked) {
    const bool hideObject = flags.knockout || !flags.compositeSource;
    if (flags.inner) return hideObject ? Placement::InsideOnly : Placement::Atop;
    if (full) return hideObject ? Placement::Alone : Placement::Above;
    if (flags.knockout) return Placement::OutsideOnly;
    if (!flags.compositeSource) return outsideMasked ? Placement::OutsideOnly : Placement::Alone;
    return outsideMasked ? Placement::BehindOutside : Placement::Behind;
}

uint32_t premultipliedColor(Rgba c, unsigned alpha) {
    const unsigned a = mul255(c.a, alpha);
    return packArgb(a, mul255(c.r, a), mul255(c.g, a), mul255(c.b, a));
}

unsigned strength256(float strength) {
    if (!(strength > 0)) return 0;
    return static_cast<unsigned>(std::lround(std::min(strength, 255.0f) * 256));
}

}  // namespace swf::effects
