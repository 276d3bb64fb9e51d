/*
 * Bevel and gradient bevel share bevelLike. It grows a copy of the layer, blurs a separate alpha
 * plane taken from it, and compares the blurred alpha sampled at -offset and +offset around each
 * pixel. The signed difference, scaled by strength, picks a colour through the filter's colour
 * function. joinEffect places that colour relative to the shape as the flags say.
 */
#include "swf/render/effects/BevelFilters.h"

#include <algorithm>

#include "swf/render/effects/GradientLut.h"
#include "swf/render/effects/LayerCopy.h"

namespace swf::effects {
namespace {

struct BevelParams {
    BoxBlurSize blur;
    PixelOffset offset;  // towards the shadow; the highlight lies the other way
    unsigned strength = 256;
    ShadowFlags flags;
};

// `colorOf(v)` maps the signed edge value v (-255 lit .. 255 shaded) to a
// premultiplied colour.
template <class ColorOf>
FilteredLayer bevelLike(const PixelBuffer& src, const Filter& filter, FilterScale scale, const BevelParams& p,
                        const std::optional<PixelRect>& work, ColorOf colorOf) {
    std::optional<FilteredLayer> out = grownCopy(src, filterSpread(filter, scale), work);
    if (!out) return plainCopy(src);
    const PixelBuffer layer = out->pixels.view();
    // Blurring a separate alpha plane leaves the layer's own pixels intact for joinEffect to
    // combine with.
    AlphaPlane alpha = shiftedAlpha(layer, {});
    boxBlur(alpha, p.blur);
    auto sample = [&](int x, int y) -> int {
        // Samples outside the plane read as transparent, so the shape bevels against empty space
        // at the grown layer's edges.
        return x < 0 || y < 0 || x >= alpha.width || y >= alpha.height ? 0 : alpha.at(x, y);
    };
    const int s = int(p.strength);
    joinEffect(layer, placementFor(p.flags, p.flags.onTop, true), [&](int x, int y) {
        const int d = sample(x - p.offset.x, y - p.offset.y) - sample(x + p.offset.x, y + p.offset.y);
        // Scales d by strength in 1/256 units, rounding away from zero, and limits it to ±255;
        // e.g. d = 100 and strength 384 give (38400 + 128) / 256 = 150.
        const int v = std::clamp((d * s + (d < 0 ? -128 : 128)) / 256, -255, 255);
        return colorOf(v);
    });
    return std::move(*out);
}

// Both filter types carry these same fields, so one generic function builds their parameters.
BevelParams paramsOf(const auto& f, FilterScale scale) {
    return {boxBlurSize(f.blurX, f.blurY, f.passes, scale), shadowOffset(f.angle, f.distance, scale),
            strength256(f.strength), f.flags};
}

}  // namespace

FilteredLayer applyBevel(const PixelBuffer& layer, const BevelFilter& f, FilterScale scale,
                         const std::optional<PixelRect>& work) {
    const ColorLut shadow = solidLut(f.shadowColor), highlight = solidLut(f.highlightColor);
    // Non-negative v reads the shadow table at v, and negative v reads the highlight table at -v.
    return bevelLike(layer, f, scale, paramsOf(f, scale), work,
                     [&](int v) { return v >= 0 ? shadow[size_t(v)] : highlight[size_t(-v)]; });
}

// The gradient runs from the highlight (ratio 0) through the flat middle (128) to the shadow (255).
FilteredLayer applyGradientBevel(const PixelBuffer& layer, const GradientBevelFilter& f, FilterScale scale,
                                 const std::optional<PixelRect>& work) {
    const ColorLut lut = gradientLut(f.stops);
    // (256 + v) / 2 maps -255..255 onto 0..255: v = -255 gives 0, v = 0 gives 128 and v = 255
    // gives 255.
    return bevelLike(layer, f, scale, paramsOf(f, scale), work, [&](int v) { return lut[size_t((256 + v) / 2)]; });
}

}  // namespace swf::effects
