// Filters as a list: order, knockout, growth, caps.
#include <gtest/gtest.h>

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
