/*
 * Shared layer helpers for the filters. Copies are made through copyInto, which allocates a
 * transparent layer over an area and copies in only the overlap with the source; the area is
 * expressed in the source's frame. grownCopy and croppedTo differ only in how they pick that area.
 * offsetX and offsetY record where the result's top-left lies relative to the source's. The
 * remaining functions pick an effect's Placement and convert colours and strengths.
 */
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
    // The copy goes row by row because the source's stride may differ from the new layer's.
    for (int y = 0; y < src.height; ++y) std::copy(src.row(y), src.row(y) + src.width, dst.row(y));
    return out;
}

namespace {

// The pixels of `src` (top-left corner at `from`) that lie within `area`, into
// a transparent layer covering `area`; both in one frame.
FilteredLayer copyInto(const PixelBuffer& src, PixelRect from, const PixelRect& area) {
    FilteredLayer out;
    out.pixels = LayerPixels(area.width, area.height);
    out.offsetX = area.x;
    out.offsetY = area.y;
    // Only the caller's position for `from` is used; its size always comes from src.
    from.width = src.width;
    from.height = src.height;
    const PixelRect common = intersected(from, area);
    const PixelBuffer dst = out.pixels.view();
    for (int y = common.y; y < common.y + common.height; ++y) {
        // Row y of the shared frame is row y-from.y of src and row y-area.y of dst.
        const uint32_t* row = src.row(y - from.y) + (common.x - from.x);
        std::copy(row, row + common.width, dst.row(y - area.y) + (common.x - area.x));
    }
    return out;
}

}  // namespace

std::optional<FilteredLayer> grownCopy(const PixelBuffer& src, const Spread& spread,
                                       const std::optional<PixelRect>& keep) {
    if (src.empty()) return FilteredLayer{};
    // The area stays in src's frame, so growing left makes x negative. A 10x10 source grown by 3
    // on every side gives {-3, -3, 16, 16}, and the offsets become -3.
    PixelRect area = grow({0, 0, src.width, src.height}, spread);
    if (keep) area = intersected(area, *keep);
    if (area.empty()) return FilteredLayer{};
    // Nothing (nullopt) means refused by the size caps, which differs from an empty result.
    if (!layerSizeAllowed(area.width, area.height)) return std::nullopt;
    return copyInto(src, {0, 0, 0, 0}, area);
}

FilteredLayer croppedTo(FilteredLayer&& layer, const PixelRect& keep) {
    const PixelRect at{layer.offsetX, layer.offsetY, layer.pixels.width, layer.pixels.height};
    const PixelRect area = intersected(at, keep);
    // When nothing needs cutting, the layer is moved out unchanged instead of copied.
    if (area == at) return std::move(layer);
    if (area.empty()) return {};
    return copyInto(layer.pixels.view(), at, area);
}

AlphaPlane shiftedAlpha(const PixelBuffer& layer, PixelOffset offset) {
    AlphaPlane plane(layer.width, layer.height);
    // Only destination columns whose source column x-offset.x lies inside the layer are filled.
    // For width 10, offset 3 fills x 3..9 from 0..6, and offset -3 fills x 0..6 from 3..9.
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
    // The object is hidden under knockout or when the source is not composited.
    const bool hideObject = flags.knockout || !flags.compositeSource;
    if (flags.inner) return hideObject ? Placement::InsideOnly : Placement::Atop;
    if (full) return hideObject ? Placement::Alone : Placement::Above;
    if (flags.knockout) return Placement::OutsideOnly;
    if (!flags.compositeSource) return outsideMasked ? Placement::OutsideOnly : Placement::Alone;
    return outsideMasked ? Placement::BehindOutside : Placement::Behind;
}

// Alpha is c.a combined with `alpha` through mul255, and each colour channel is then scaled by
// that combined alpha.
uint32_t premultipliedColor(Rgba c, unsigned alpha) {
    const unsigned a = mul255(c.a, alpha);
    return packArgb(a, mul255(c.r, a), mul255(c.g, a), mul255(c.b, a));
}

unsigned strength256(float strength) {
    // Zero, negative and NaN strengths all give 0.
    if (!(strength > 0)) return 0;
    // Strength is capped at 255, which gives 65280. A strength of 1.0 gives 256, and 0.5 gives
    // 128.
    return static_cast<unsigned>(std::lround(std::min(strength, 255.0f) * 256));
}

}  // namespace swf::effects
