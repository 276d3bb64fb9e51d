// Filters as a list: order, knockout, growth, caps.
#include <gtest/gtest.h>

#include <string>

#include "swf/render/effects/ApplyFilters.h"
#include "swf/render/effects/LayerLimits.h"
#include "tests/swf/render/effects/EffectsReference.h"

using namespace effectstest;
using namespace swf::effects;

namespace {

Image opaqueSquare(int size, int margin) {
    Image img(size, size);
    for (int y = margin; y < size - margin; ++y)
        for (int x = margin; x < size - margin; ++x) img.at(x, y) = {0.2f, 0.2f, 0.2f, 1};
    return img;
}

swf::GlowFilter greenGlow() {
    swf::GlowFilter g;
    g.color = {0, 255, 0, 255};
    g.blurX = g.blurY = 6;
    g.strength = 4;
    g.passes = 1;
    return g;
}

swf::ColorMatrixFilter allRed() {
    swf::ColorMatrixFilter m;
    m.matrix = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    return m;
}

uint32_t pixel(const FilteredLayer& l, int x, int y) {
    return l.pixels.pixels[size_t(y - l.offsetY) * size_t(l.pixels.width) + size_t(x - l.offsetX)];
}

}  // namespace

TEST(FilterLists, AppliedInOrder) {
    LayerPixels layer = toLayer(opaqueSquare(20, 2));
    const FilteredLayer glowLast = applyFilters(layer.view(), {allRed(), greenGlow()}, {});
    const FilteredLayer glowFirst = applyFilters(layer.view(), {greenGlow(), allRed()}, {});
    // Just outside the square's left edge: the glow.
    EXPECT_EQ(pixel(glowLast, 1, 10) & 0x00FFFFFF, 0x00FF00u);
    EXPECT_EQ(pixel(glowFirst, 1, 10) & 0x00FFFFFF, 0xFF0000u);
    // Inside: the object, red either way.
    EXPECT_EQ(pixel(glowLast, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(pixel(glowFirst, 10, 10), 0xFFFF0000u);
}

TEST(FilterLists, GrowthAddsUpAndMatchesTheSpread) {
    LayerPixels layer = toLayer(opaqueSquare(20, 2));
    swf::DropShadowFilter shadow;
    shadow.blurX = shadow.blurY = 4;
    shadow.angle = 0;
    shadow.distance = 5;
    const std::vector<swf::Filter> filters{greenGlow(), shadow, allRed()};
    const FilteredLayer out = applyFilters(layer.view(), filters, {});
    const Spread s = filterSpread(filters, {});
    EXPECT_EQ(s, (Spread{3 + 2, 3 + 2, 3 + 2 + 5, 3 + 2}));
    EXPECT_EQ(out.offsetX, -s.left);
    EXPECT_EQ(out.offsetY, -s.top);
    EXPECT_EQ(out.pixels.width, 20 + s.left + s.right);
    EXPECT_EQ(out.pixels.height, 20 + s.top + s.bottom);
}

TEST(FilterLists, KnockoutLeavesTheEffectWithAHoleWhereTheObjectWas) {
    LayerPixels layer = toLayer(opaqueSquare(20, 2));
    swf::GlowFilter g = greenGlow();
    g.flags.knockout = true;
    const FilteredLayer out = applyFilters(layer.view(), {g}, {});
    EXPECT_EQ(pixel(out, 10, 10), 0u);                     // the object is gone
    EXPECT_EQ(pixel(out, 1, 10) & 0x00FFFFFF, 0x00FF00u);  // the glow stays around it
    g.flags.inner = true;
    const FilteredLayer inner = applyFilters(layer.view(), {g}, {});
    EXPECT_EQ(pixel(inner, 1, 10), 0u);           // nothing outside
    EXPECT_EQ(pixel(inner, 3, 10), 0xFF00FF00u);  // the glow inside the edge
    EXPECT_EQ(pixel(inner, 10, 10), 0u);          // too far from the edge for the glow
}

TEST(FilterLists, OnlyTheFirstSixteenCount) {
    LayerPixels layer = toLayer(opaqueSquare(8, 1));
    swf::BlurFilter b;
    b.blurX = b.blurY = 2;
    const std::vector<swf::Filter> many(20, b);
    const FilteredLayer out = applyFilters(layer.view(), many, {});
    EXPECT_EQ(out.offsetX, -int(kMaxFiltersPerLayer));
    EXPECT_EQ(filterSpread(many, {}).left, int(kMaxFiltersPerLayer));
}

TEST(FilterLists, AFilterThatWouldPassTheCapsIsLeftOut) {
    LayerPixels wide(kMaxLayerSide - 2, 1);
    wide.pixels[100] = 0xFFFFFFFF;
    swf::BlurFilter b;
    b.blurX = 10;
    const FilteredLayer out = applyFilter(wide.view(), b, {});
    EXPECT_EQ(out.offsetX, 0);
    EXPECT_EQ(out.pixels.width, wide.width);
    EXPECT_EQ(out.pixels.pixels, wide.pixels);
}

// Only the pixels in `keep` are wanted: each filter works on no more than can
// reach them, the result is cut to `keep`, and every pixel there is the one
// the whole layer gives. The cases cover what could go wrong at a cut edge:
// even boxes that lean one way then the other, shadows and bevels that shift,
// inner filters that see the layer's edge, filters that keep the layer's size
// before and after ones that grow it.
TEST(FilterLists, KeepingPartOfTheResultGivesTheSamePixelsThere) {
    LayerPixels layer(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool inSquare = x >= 8 && x < 52 && y >= 6 && y < 34, inHole = x >= 24 && x < 36 && y >= 14 && y < 26;
            const unsigned a = inSquare && !inHole ? 255 : (x + y) % 7 == 0 ? 128 : 0;
            layer.pixels[size_t(y) * 60 + size_t(x)] = packArgb(a, a * unsigned(x) / 60, a / 2, a * unsigned(y) / 40);
        }
    swf::BlurFilter evenBlur;
    evenBlur.blurX = 6;
    evenBlur.blurY = 5;
    evenBlur.passes = 3;
    swf::DropShadowFilter shadow;
    shadow.blurX = shadow.blurY = 4;
    shadow.angle = 0.6;
    shadow.distance = 7;
    shadow.passes = 2;
    shadow.color = {0, 0, 255, 200};
    swf::GlowFilter innerGlow = greenGlow();
    innerGlow.blurX = 9;
    innerGlow.flags.inner = innerGlow.flags.knockout = true;
    swf::BevelFilter bevel;
    bevel.blurX = bevel.blurY = 4;
    bevel.angle = 0.8;
    bevel.distance = 3;
    bevel.passes = 1;
    bevel.flags = {};  // outer
    bevel.shadowColor = {0, 0, 0, 255};
    bevel.highlightColor = {255, 255, 255, 255};
    swf::ConvolutionFilter sharpen;
    sharpen.columns = sharpen.rows = 3;
    sharpen.matrix = {0, -1, 0, -1, 5, -1, 0, -1, 0};
    sharpen.clamp = true;
    swf::ColorMatrixFilter opaque;  // every pixel opaque, transparent ones too
    opaque.matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 255};
    struct Case {
        const char* what;
        std::vector<swf::Filter> filters;
    };
    const Case cases[] = {
        {"blur, even box, three passes", {evenBlur}},
        {"drop shadow moved", {shadow}},
        {"inner glow, knockout", {innerGlow}},
        {"bevel", {bevel}},
        {"convolution then blur", {sharpen, evenBlur}},
        {"glow, colour matrix, shadow", {greenGlow(), opaque, shadow}},
        {"shadow, inner glow, bevel", {shadow, innerGlow, bevel}},
    };
    const PixelRect keeps[] = {
        {20, 10, 20, 12},    // inside the layer
        {-30, -30, 45, 40},  // over the top-left corner, past the grown result
        {50, 30, 40, 40},    // over the bottom-right corner
        {-10, 18, 80, 3},    // a band across
        {-200, 0, 10, 10},   // nowhere near
    };
    const FilterScale scale{1.5, 1.5};
    for (const Case& c : cases) {
        const FilteredLayer whole = applyFilters(layer.view(), c.filters, scale);
        const PixelRect wholeRect{whole.offsetX, whole.offsetY, whole.pixels.width, whole.pixels.height};
        for (const PixelRect& keep : keeps) {
            SCOPED_TRACE(std::string(c.what) + ", keep " + std::to_string(keep.x) + "," + std::to_string(keep.y));
            const FilteredLayer part = applyFilters(layer.view(), c.filters, scale, keep);
            const PixelRect expected = intersected(wholeRect, keep);
            ASSERT_EQ((PixelRect{part.offsetX, part.offsetY, part.pixels.width, part.pixels.height}), expected);
            int differing = 0;
            for (int y = expected.y; y < expected.y + expected.height; ++y)
                for (int x = expected.x; x < expected.x + expected.width; ++x) differing += pixel(part, x, y) != pixel(whole, x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}
