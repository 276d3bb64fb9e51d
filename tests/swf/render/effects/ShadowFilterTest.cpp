// Drop shadow, glow and gradient glow against the float reference.
#include <gtest/gtest.h>

#include <numbers>

#include "swf/render/effects/ApplyFilters.h"
#include "tests/swf/render/effects/ShadowReference.h"

using namespace effectstest;
using namespace swf::effects;

namespace {

// Ratios 0, 100 and 255 lie on the 0..255 scale gradientAt uses; a value of 0.2 gives position 51,
// between the first two stops, mixed at factor 51/100 = 0.51.
const std::vector<swf::GradientStop> kStops = {
    {0, {0, 0, 255, 0}}, {100, {0, 255, 0, 160}}, {255, {255, 255, 0, 255}}};

// The name labels every failed expectation; the scale multiplies both blur and offset in the
// filter and the reference.
struct Case {
    const char* name;
    swf::Filter filter;
    FilterScale scale;
};

// The reference turns angle and distance into a rounded offset: the defaults pi/4 and 4 give dx =
// dy = round(2.83) = 3.
swf::Filter shadow(swf::ShadowFlags flags, double angle = std::numbers::pi / 4, double distance = 4) {
    swf::DropShadowFilter f;
    f.color = {20, 40, 200, 200};
    f.blurX = 5;
    f.blurY = 3;
    f.angle = angle;
    f.distance = distance;
    f.strength = 1.5f;
    f.flags = flags;
    f.passes = 2;
    return f;
}

// Glow has no angle, so the reference keeps dx = dy = 0; passes is a parameter so one case can use
// zero passes.
swf::Filter glow(swf::ShadowFlags flags, int passes = 3) {
    swf::GlowFilter f;
    f.color = {255, 200, 0, 255};
    f.blurX = 6;
    f.blurY = 6;
    f.strength = 2;
    f.flags = flags;
    f.passes = uint8_t(passes);
    return f;
}

// Angle pi with distance 3 gives dx = round(-3) = -3 and dy = round(3·sin pi) = 0.
swf::Filter gradientGlow(swf::ShadowFlags flags) {
    swf::GradientGlowFilter f;
    f.stops = kStops;
    f.blurX = 4;
    f.blurY = 8;
    f.angle = std::numbers::pi;  // to the left
    f.distance = 3;
    f.strength = 1.25f;
    f.flags = flags;
    f.passes = 1;
    return f;
}

// The reference for any of the three, from the filter's fields.
Image reference(const Image& grown, const swf::Filter& filter, FilterScale scale) {
    // Alternatives without both flags and strength fall through to the grown image unchanged.
    return std::visit(
        [&](const auto& f) -> Image {
            using F = std::decay_t<decltype(f)>;
            if constexpr (requires { f.flags; f.strength; }) {
                ShadowParams p;
                // Blur is scaled, rounded and kept at least 1: blurX 5 at scale 2 gives a box of
                // 10, and a blur of 0 gives 1.
                p.boxW = std::max(1, int(std::lround(f.blurX * scale.x)));
                p.boxH = std::max(1, int(std::lround(f.blurY * scale.y)));
                p.passes = f.passes;
                p.strength = f.strength;
                p.inner = f.flags.inner;
                if constexpr (requires { f.angle; }) {
                    // For the scaled drop shadow {2, 1.5}: dx = round(2.83·2) = 6, dy =
                    // round(2.83·1.5) = 4.
                    p.dx = int(std::lround(std::cos(f.angle) * f.distance * scale.x));
                    p.dy = int(std::lround(std::sin(f.angle) * f.distance * scale.y));
                }
                const std::vector<float> v = glowValues(grown, p);
                // With neither full nor bevel, inner picks InsideOnly or Atop; otherwise knockout
                // picks OutsideOnly, an uncomposited source picks Alone, and the rest pick Behind.
                const Join j = joinFor(f.flags, false, false);
                // Gradient glow is tested first because it has stops instead of a colour; each
                // pixel's colour comes from its effect value.
                if constexpr (std::is_same_v<F, swf::GradientGlowFilter>)
                    return joined(grown, v, j, [&](float t) { return gradientAt(f.stops, t); });
                else if constexpr (requires { f.color; })
                    return joined(grown, v, j, [&](float t) { return colorAt(f.color, t); });
            }
            return grown;
        },
        filter);
}

}  // namespace

TEST(ShadowFilters, MatchTheReference) {
    const swf::ShadowFlags outer{}, inner{true, false, true, false}, knockout{false, true, true, false},
        hidden{false, false, false, false}, innerKnockout{true, true, true, false};
    const Case cases[] = {
        {"drop shadow", shadow(outer), {}},
        {"drop shadow scaled", shadow(outer), {2, 1.5}},
        {"inner shadow", shadow(inner), {}},
        {"knockout shadow", shadow(knockout), {}},
        {"shadow with the object hidden", shadow(hidden), {}},
        {"shadow above", shadow(outer, -std::numbers::pi / 2, 6), {}},
        {"glow", glow(outer), {}},
        {"inner glow", glow(inner), {}},
        {"inner knockout glow", glow(innerKnockout), {}},
        {"glow without passes", glow(outer, 0), {}},
        {"gradient glow", gradientGlow(outer), {}},
        {"inner gradient glow", gradientGlow(inner), {}},
    };
    const Image content = quantized(sampleContent(30, 26, 2, 3, 26, 22));
    for (const Case& c : cases) {
        LayerPixels layer = toLayer(content);
        // The output grows by this margin, so its origin moves left and up by it, hence the
        // expected negative offsets.
        const Spread spread = filterSpread(c.filter, c.scale);
        const FilteredLayer out = applyFilter(layer.view(), c.filter, c.scale);
        EXPECT_EQ(out.offsetX, -spread.left) << c.name;
        EXPECT_EQ(out.offsetY, -spread.top) << c.name;
        // Padding the content by the same spread makes the reference the same size as the output
        // and aligned pixel for pixel.
        const Image expected = reference(grownImage(content, spread), c.filter, c.scale);
        ASSERT_EQ(out.pixels.width, expected.width) << c.name;
        ASSERT_EQ(out.pixels.height, expected.height) << c.name;
        // A difference of up to 3 per channel allows for rounding between the filter and the float
        // reference.
        EXPECT_LE(maxDifference(out.pixels, expected), 3) << c.name;
        EXPECT_TRUE(validPremultiplied(out.pixels)) << c.name;
    }
}

// With no blur, angle pi/2 and distance 8, the offset is dx 0, dy 8. Square rows 2..7 cast a
// shadow on rows 10..15, so the layer grows only downward: height 10 + 8 = 18, offsets 0, and row
// 9 stays empty.
TEST(ShadowFilters, AngleIsClockwiseFromTheRight) {
    // An unblurred opaque shadow of a square 8 pixels below it (angle 90 degrees).
    Image content(10, 10);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x) content.at(x, y) = {0, 0, 0, 1};
    swf::DropShadowFilter f;
    f.color = {255, 0, 0, 255};
    f.blurX = f.blurY = 0;
    f.angle = std::numbers::pi / 2;
    f.distance = 8;
    f.passes = 1;
    LayerPixels layer = toLayer(content);
    const FilteredLayer out = applyFilter(layer.view(), f, {});
    EXPECT_EQ(out.offsetX, 0);
    EXPECT_EQ(out.offsetY, 0);
    ASSERT_EQ(out.pixels.height, 18);
    // Pixels are stored row by row, width per row.
    auto at = [&](int x, int y) { return out.pixels.pixels[size_t(y) * size_t(out.pixels.width) + size_t(x)]; };
    EXPECT_EQ(at(4, 4), 0xFF000000u);   // the object
    EXPECT_EQ(at(4, 12), 0xFFFF0000u);  // its shadow
    EXPECT_EQ(at(4, 9), 0u);            // the gap between
}
