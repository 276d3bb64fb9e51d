/*
 * Draws drop shadow, glow and gradient glow through one routine, glowLike. The three differ only
 * in the parameters each public function builds: blur size, offset (none for glow), 8.8 strength,
 * flags and a colour table indexed 0..255. glowLike grows a copy of the layer by the filter's
 * spread, shifts and blurs its alpha, and has joinEffect place the looked-up colour as the flags
 * say.
 */
#include "swf/render/effects/ShadowFilters.h"

#include <algorithm>

#include "swf/render/effects/GradientLut.h"
#include "swf/render/effects/LayerCopy.h"

namespace swf::effects {
namespace {

struct GlowParams {
    BoxBlurSize blur;
    PixelOffset offset;
    // 256 stands for 1.0.
    unsigned strength = 256;  // 8.8
    ShadowFlags flags;
};

// The alpha moved by the offset, blurred, inverted for inner effects, times the
// strength, picks the effect's colour from `lut`.
FilteredLayer glowLike(const PixelBuffer& src, const Filter& filter, FilterScale scale, const GlowParams& p,
                       const ColorLut& lut, const std::optional<PixelRect>& work) {
    // When grownCopy gives nothing, the result is a plain copy of the source with no effect drawn.
    std::optional<FilteredLayer> out = grownCopy(src, filterSpread(filter, scale), work);
    if (!out) return plainCopy(src);
    const PixelBuffer layer = out->pixels.view();
    AlphaPlane alpha = shiftedAlpha(layer, p.offset);
    boxBlur(alpha, p.blur);
    const bool inner = p.flags.inner;
    joinEffect(layer, placementFor(p.flags, false, false), [&](int x, int y) {
        const unsigned a = alpha.at(x, y);
        const unsigned g = inner ? 255 - a : a;
        // Strength scales the blurred alpha in 8.8 fixed point, rounded and capped at 255. Alpha
        // 128 at strength 512 (2.0) gives (65,536 + 128) >> 8 = 256, which is capped to 255.
        return lut[std::min(255u, (g * p.strength + 128) >> 8)];
    });
    return std::move(*out);
}

}  // namespace

FilteredLayer applyDropShadow(const PixelBuffer& layer, const DropShadowFilter& f, FilterScale scale,
                              const std::optional<PixelRect>& work) {
    const GlowParams p{boxBlurSize(f.blurX, f.blurY, f.passes, scale), shadowOffset(f.angle, f.distance, scale),
                       strength256(f.strength), f.flags};
    return glowLike(layer, f, scale, p, solidLut(f.color), work);
}

FilteredLayer applyGlow(const PixelBuffer& layer, const GlowFilter& f, FilterScale scale,
                              const std::optional<PixelRect>& work) {
    const GlowParams p{boxBlurSize(f.blurX, f.blurY, f.passes, scale), {}, strength256(f.strength), f.flags};
    return glowLike(layer, f, scale, p, solidLut(f.color), work);
}

FilteredLayer applyGradientGlow(const PixelBuffer& layer, const GradientGlowFilter& f, FilterScale scale,
                              const std::optional<PixelRect>& work) {
    const GlowParams p{boxBlurSize(f.blurX, f.blurY, f.passes, scale), shadowOffset(f.angle, f.distance, scale),
                       strength256(f.strength), f.flags};
    return glowLike(layer, f, scale, p, gradientLut(f.stops), work);
}

}  // namespace swf::effects
