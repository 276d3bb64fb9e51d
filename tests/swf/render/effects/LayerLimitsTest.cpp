// Filter spread by hand, layer caps and layer planning.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "swf/render/effects/LayerLimits.h"

using namespace swf::effects;

TEST(FilterSpread, ByHand) {
    swf::BlurFilter blur;
    blur.blurX = 10;
    blur.blurY = 5;
    blur.passes = 3;  // boxes 10 and 5: reach 5 and 2 per pass
    swf::DropShadowFilter shadow;
    shadow.blurX = shadow.blurY = 4;
    shadow.angle = std::numbers::pi;  // to the left
    shadow.distance = 6;
    shadow.passes = 1;
    swf::DropShadowFilter innerShadow = shadow;
    innerShadow.flags.inner = true;
    swf::BevelFilter bevel;
    bevel.blurX = bevel.blurY = 2;
    bevel.angle = std::numbers::pi / 2;  // down
    bevel.distance = 3;
    bevel.passes = 2;
    bevel.flags = {};  // outer
    swf::GlowFilter glow;
    glow.blurX = 7;
    glow.blurY = 0;
    glow.passes = 2;
    swf::ConvolutionFilter conv;
    conv.columns = conv.rows = 5;
    struct Case {
        const char* name;
        swf::Filter filter;
        FilterScale scale;
        Spread expected;
    };
    const Case cases[] = {
        {"blur", blur, {}, {15, 6, 15, 6}},
        {"blur at 2x", blur, {2, 2}, {30, 15, 30, 15}},
        {"shadow", shadow, {}, {2 + 6, 2, 2, 2}},
        {"inner shadow", innerShadow, {}, {}},
        {"bevel both ways", bevel, {}, {2, 2 + 3, 2, 2 + 3}},
        {"glow, no vertical blur", glow, {}, {6, 0, 6, 0}},
        {"convolution", conv, {}, {}},
        {"colour matrix", swf::ColorMatrixFilter{}, {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(filterSpread(c.filter, c.scale), c.expected) << c.name;
    EXPECT_EQ(filterSpread(std::vector<swf::Filter>{blur, shadow}, {}), (Spread{23, 8, 17, 8}));
    // Inner filters do not grow the layer but still see that far.
    EXPECT_EQ(filterReach({innerShadow}, {}), (Spread{8, 2, 2, 2}));
}

TEST(LayerLimits, Caps) {
    const std::tuple<int64_t, int64_t, bool> cases[] = {
        {1, 1, true},          {8191, 2048, true}, {8192, 1, false}, {1, 8192, false},
        {4095, 4097, true},    {4096, 4096, false}, {0, 10, false},  {-5, 10, false},
        {8191, 2049, false},
    };
    for (auto [w, h, ok] : cases) EXPECT_EQ(layerSizeAllowed(w, h), ok) << w << "x" << h;
}

TEST(LayerLimits, PlanCutsToWhatCanReachTheView) {
    swf::BlurFilter blur;
    blur.blurX = blur.blurY = 20;
    blur.passes = 1;  // reach 10
    const std::vector<swf::Filter> filters{blur};
    const PixelRect view{0, 0, 800, 600};

    // Fully visible: drawn whole, grown by the spread.
    auto plan = planLayer({100, 100, 50, 40}, filters, {}, view);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->content, (PixelRect{100, 100, 50, 40}));
    EXPECT_EQ(plan->filtered, (PixelRect{90, 90, 70, 60}));
    EXPECT_EQ(plan->work, plan->filtered);

    // Huge content: only the view and what blurs into it; of the result, only the view.
    plan = planLayer({-100000, -100000, 200000, 200000}, filters, {}, view);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->content, (PixelRect{-10, -10, 820, 620}));
    EXPECT_EQ(plan->filtered, view);
    EXPECT_EQ(plan->work, plan->content);

    // A blur reaching 1020 pixels: the content grown by it twice would pass the
    // caps, but what reaches the view, and the view, do not.
    swf::BlurFilter wide;
    wide.blurX = wide.blurY = 255;
    wide.passes = 2;
    plan = planLayer({-100000, -100000, 200000, 200000}, {wide}, {4, 4}, view);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->content, (PixelRect{-1020, -1020, 800 + 2040, 600 + 2040}));
    EXPECT_EQ(plan->filtered, view);
    EXPECT_EQ(plan->work, plan->content);

    // Off screen, or still too large for a layer.
    EXPECT_FALSE(planLayer({2000, 0, 50, 50}, filters, {}, view));
    EXPECT_FALSE(planLayer({0, 0, 9000, 9000}, filters, {}, {0, 0, 9000, 9000}));
    EXPECT_FALSE(planLayer({0, 0, 0, 50}, filters, {}, view));
}

TEST(LayerLimits, PlanKeepsWhatAnInnerFilterSees) {
    swf::GlowFilter glow;
    glow.blurX = glow.blurY = 20;
    glow.flags.inner = true;
    auto plan = planLayer({-500, 0, 1000, 100}, {glow}, {}, {0, 0, 800, 600});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->content.x, -10);                          // the cut edge stays out of the glow's sight
    EXPECT_EQ(plan->filtered, (PixelRect{0, 0, 500, 100}));  // the layer does not grow; only the view is kept
}

TEST(FilterScale, FromTheObjectMatrixAndStageScale) {
    // Twips to pixels at 2x zoom, object scaled 3 along x and rotated a quarter turn.
    const swf::Matrix stage = swf::Matrix::scale(2.0 / 20, 2.0 / 20);
    const swf::Matrix object{0, 3, -1, 0, 500, 500};
    const FilterScale s = filterScaleFor(stage * object);
    EXPECT_NEAR(s.x, 6, 1e-12);
    EXPECT_NEAR(s.y, 2, 1e-12);
    // Shadows keep their stage direction; only their length scales.
    EXPECT_EQ(shadowOffset(std::numbers::pi / 2, 4, s), (PixelOffset{0, 8}));
    EXPECT_EQ(shadowOffset(0, 4, s), (PixelOffset{24, 0}));
    EXPECT_EQ(shadowOffset(NAN, 4, s), (PixelOffset{}));
    // Box widths: rounded blur amounts, capped.
    EXPECT_EQ(boxBlurSize(2.5, 255, 3, s).width, 15);
    EXPECT_EQ(boxBlurSize(2.5, 255, 3, s).height, 510);
    EXPECT_EQ(boxBlurSize(255, 1, 40, {100, 1}).width, kMaxBoxWidth);
    EXPECT_EQ(boxBlurSize(255, 1, 40, {100, 1}).passes, swf::kMaxFilterPasses);
}
