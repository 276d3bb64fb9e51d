#pragma once
// Helpers shared by the filters: a layer copied into a larger transparent one,
// its alpha as a plane, and the ways a filter's effect meets the object.

#include <optional>

#include "swf/render/effects/BoxBlur.h"
#include "swf/render/effects/FilterSpread.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// A plain copy of `src` (a filter that cannot run passes the layer through).
FilteredLayer plainCopy(const PixelBuffer& src);

// `src` inside a transparent layer grown by `spread`, and only the part of
// that within `keep` (relative to src's top-left corner) when given: an empty
// layer when nothing is left. Nothing when the layer would exceed the caps.
std::optional<FilteredLayer> grownCopy(const PixelBuffer& src, const Spread& spread,
                                       const std::optional<PixelRect>& keep = std::nullopt);

// The part of `layer` within `keep`, given relative to the top-left corner of
// the layer it was made from (the frame of layer.offsetX and offsetY).
FilteredLayer croppedTo(FilteredLayer&& layer, const PixelRect& keep);

// The alpha of each pixel of `layer`, taken from (x - offset.x, y - offset.y):
// the plane is the alpha moved by `offset`; what comes in from outside is 0.
AlphaPlane shiftedAlpha(const PixelBuffer& layer, PixelOffset offset);

// How a filter's effect E (premultiplied) is joined with the object S.
enum class Placement : uint8_t {
    Behind,           // S over E: shadows and glows
    BehindOutside,    // S over the part of E outside S: outer bevels
    Atop,             // E over S, kept within S's alpha: inner effects
    Above,            // E over S: full bevels
    InsideOnly,       // E within S's alpha, S removed
    OutsideOnly,      // E outside S's alpha, S removed
    Alone,            // E alone
};

// Placement for the common flags of shadow-like filters. `full` is for bevels
// drawn on top; `outsideMasked` for effects that also have colour inside the
// object (bevels), which an outer placement must cut away.
Placement placementFor(const ShadowFlags& flags, bool full, bool outsideMasked);

// Colour `c` at `alpha` (0..255, on top of c.a), premultiplied.
uint32_t premultipliedColor(Rgba c, unsigned alpha);

// 8.8 fixed multiplier for a filter strength.
unsigned strength256(float strength);

namespace detail {

inline uint32_t scalePixel(uint32_t p, unsigned f) {
    return packArgb(mul255(alphaOf(p), f), mul255(redOf(p), f), mul255(greenOf(p), f), mul255(blueOf(p), f));
}

// a + b per channel; callers guarantee no channel passes 255.
inline uint32_t addPixels(uint32_t a, uint32_t b) { return a + b; }

template <Placement P>
inline uint32_t joinPixel(uint32_t s, uint32_t e) {
    const unsigned as = alphaOf(s), ae = alphaOf(e);
    if constexpr (P == Placement::Behind) return addPixels(s, scalePixel(e, 255 - as));
    if constexpr (P == Placement::BehindOutside) return addPixels(s, scalePixel(scalePixel(e, 255 - as), 255 - as));
    if constexpr (P == Placement::Atop) return addPixels(scalePixel(e, as), scalePixel(s, 255 - ae));
    if constexpr (P == Placement::Above) return addPixels(e, scalePixel(s, 255 - ae));
    if constexpr (P == Placement::InsideOnly) return scalePixel(e, as);
    if constexpr (P == Placement::OutsideOnly) return scalePixel(e, 255 - as);
    if constexpr (P == Placement::Alone) return e;
}

template <Placement P, class Effect>
void joinRows(PixelBuffer layer, Effect& effect) {
    for (int y = 0; y < layer.height; ++y) {
        uint32_t* row = layer.row(y);
        for (int x = 0; x < layer.width; ++x) row[x] = joinPixel<P>(row[x], effect(x, y));
    }
}

}  // namespace detail

// Replaces every pixel of `layer` with its effect pixel effect(x, y) joined
// with the pixel already there.
template <class Effect>
void joinEffect(PixelBuffer layer, Placement placement, Effect effect) {
    using enum Placement;
    switch (placement) {
        case Behind: detail::joinRows<Behind>(layer, effect); break;
        case BehindOutside: detail::joinRows<BehindOutside>(layer, effect); break;
        case Atop: detail::joinRows<Atop>(layer, effect); break;
        case Above: detail::joinRows<Above>(layer, effect); break;
        case InsideOnly: detail::joinRows<InsideOnly>(layer, effect); break;
        case OutsideOnly: detail::joinRows<OutsideOnly>(layer, effect); break;
        case Alone: detail::joinRows<Alone>(layer, effect); break;
    }
}

}  // namespace swf::effects
