// Bevel and gradient bevel against the float reference, and where the light falls.
#include <gtest/gtest.h>

#include <numbers>

#include "swf/render/effects/ApplyFilters.h"
#include "tests/swf/render/effects/ShadowReference.h"

using namespace effectstest;
using namespace swf::effects;

namespace {

// Shared settings for both bevel kinds. An angle of pi/4 at distance 2 becomes a whole-pixel
// offset of (1, 1) in the reference, since lround(cos(pi/4) * 2) = lround(1.414) = 1. There are
// two blur passes over a 4 by 3 box.
template <class F>
F bevelOf(swf::ShadowFlags flags) {
    F f;
    f.blurX = 4;
    f.blurY = 3;
    f.angle = std::numbers::pi / 4;
    f.distance = 2;
    f.strength = 1.5f;
    f.flags = flags;
    f.passes = 2;
    return f;
}

swf::BevelFilter bevel(swf::ShadowFlags flags) {
    auto f = bevelOf<swf::BevelFilter>(flags);
    f.shadowColor = {0, 0, 60, 255};
    // The highlight is slightly transparent (alpha 230), so the reference's colouring must carry
    // colour alpha through as well as bevel strength.
    f.highlightColor = {255, 255, 220, 230};
    return f;
}

swf::GradientBevelFilter gradientBevel(swf::ShadowFlags flags) {
    auto f = bevelOf<swf::GradientBevelFilter>(flags);
    // The bevel value t in -1..1 is mapped to (1 + t) / 2. So t = -1 reads the white stop, t = 1
    // the black stop, and t = 0 lands on the middle stop at 128, whose alpha is 0, leaving flat
    // areas uncoloured.
    f.stops = {{0, {255, 255, 255, 255}}, {128, {128, 128, 128, 0}}, {255, {0, 0, 0, 255}}};
    return f;
}

// Builds the float reference from the same filter. Blur sizes and the light offset are rounded to
// whole pixels before bevelValues produces a signed value per pixel. The value is then coloured
// and joined with the grown content.
Image reference(const Image& grown, const swf::Filter& filter) {
    return std::visit(
        [&](const auto& f) -> Image {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, swf::BevelFilter> || std::is_same_v<F, swf::GradientBevelFilter>) {
                ShadowParams p;
                p.boxW = int(std::lround(f.blurX));
                p.boxH = int(std::lround(f.blurY));
                p.passes = f.passes;
                p.strength = f.strength;
                p.dx = int(std::lround(std::cos(f.angle) * f.distance));
                p.dy = int(std::lround(std::sin(f.angle) * f.distance));
                const std::vector<float> v = bevelValues(grown, p);
                // How the coloured bevel combines with the content (inner, outer, full, knockout)
                // comes from the flags and onTop, the same inputs the filter has.
                const Join j = joinFor(f.flags, f.flags.onTop, true);
                if constexpr (std::is_same_v<F, swf::GradientBevelFilter>)
                    return joined(grown, v, j, [&](float t) { return gradientAt(f.stops, (1 + t) / 2); });
                else
                    return joined(grown, v, j, [&](float t) {
                        // Positive values take the shadow colour and negative values the highlight
                        // colour, each weighted by the magnitude of t.
                        return t >= 0 ? colorAt(f.shadowColor, t) : colorAt(f.highlightColor, -t);
                    });
            } else {
                // Non-bevel filters fall through unchanged; only bevels reach this function in
                // these tests.
                return grown;
            }
        },
        filter);
}

}  // namespace

TEST(BevelFilters, MatchTheReference) {
    // The flags are positional. The third field is set in every case, and the second field is set
    // only in the knockout cases.
    const swf::ShadowFlags inner{true, false, true, false}, outer{false, false, true, false},
        full{false, false, true, true}, knockout{false, true, true, false}, fullKnockout{false, true, true, true};
    const std::pair<const char*, swf::Filter> cases[] = {
        {"inner", bevel(inner)},
        {"outer", bevel(outer)},
        {"full", bevel(full)},
        {"outer knockout", bevel(knockout)},
        {"full knockout", bevel(fullKnockout)},
        {"gradient inner", gradientBevel(inner)},
        {"gradient outer", gradientBevel(outer)},
        {"gradient full", gradientBevel(full)},
    };
    // Quantised first, so the reference starts from the same 8-bit values the layer holds.
    const Image content = quantized(sampleContent(30, 26, 2, 3, 26, 22));
    for (const auto& [name, filter] : cases) {
        LayerPixels layer = toLayer(content);
        // The filter grows the layer by this spread. The output's offset must be minus its left
        // margin, and the reference runs on content grown by the same spread, so both images line
        // up pixel for pixel.
        const Spread spread = filterSpread(filter, {});
        const FilteredLayer out = applyFilter(layer.view(), filter, {});
        EXPECT_EQ(out.offsetX, -spread.left) << name;
        const Image expected = reference(grownImage(content, spread), filter);
        ASSERT_EQ(out.pixels.width, expected.width) << name;
        // Up to three levels are allowed for the rounding between the integer filter and the float
        // reference.
        EXPECT_LE(maxDifference(out.pixels, expected), 3) << name;
        EXPECT_TRUE(validPremultiplied(out.pixels)) << name;
    }
}

// Checks which side is lit, not exact values.
TEST(BevelFilters, LightFromTheAngleOppositeSide) {
    // An opaque grey square, inner bevel with the light from the top left:
    // the top-left edge is lit, the bottom-right edge shaded, the middle untouched.
    Image content(24, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) content.at(x, y) = {0.5f, 0.5f, 0.5f, 1};
    swf::BevelFilter f = bevel({true, false, true, false});
    f.shadowColor = {0, 0, 0, 255};
    f.highlightColor = {255, 255, 255, 255};
    LayerPixels layer = toLayer(content);
    const FilteredLayer out = applyFilter(layer.view(), f, {});
    // An inner bevel adds no margin, so the output stays 24 pixels wide.
    ASSERT_EQ(out.pixels.width, 24);
    // The red channel sits in bits 16..23 of each packed pixel.
    auto red = [&](int x, int y) { return (out.pixels.pixels[size_t(y) * 24 + size_t(x)] >> 16) & 255; };
    EXPECT_GT(red(1, 1), 200u);
    EXPECT_LT(red(22, 22), 60u);
    // The flat middle keeps its opaque 0.5 grey: 0.5 * 255 = 127.5 rounds to 128.
    EXPECT_EQ(red(12, 12), 128u);
    EXPECT_GT(red(1, 12), 128u);   // left edge: lit
    EXPECT_LT(red(12, 22), 128u);  // bottom edge: shaded
}
