// Gradient fills: end colours, radial centre, focal point, spread modes, stops.

#include "RenderFixtures.h"

namespace swf::test {
namespace {

// A 100 x 20 px bar filled with `fill`.
QImage renderBar(const FillStyle& fill, ColorTransform cx = {}) {
    RenderHarness h(100, 20);
    return h.render({shapeItem(makeShape({fill}, {styledPath(rectEdges(0, 0, 2000, 400), 0, 1)}), {},
                               cx)});
}

// A linear gradient whose square spans x = x0..x1 twips.
FillStyle linearGradient(double x0, double x1, std::vector<GradientStop> stops,
                         SpreadMode spread = SpreadMode::Pad) {
    FillStyle f;
    f.kind = FillKind::LinearGradient;
    const double s = (x1 - x0) / 32768.0;
    f.matrix = {s, 0, 0, s, (x0 + x1) / 2, 200};
    f.gradient.stops = std::move(stops);
    f.gradient.spread = spread;
    return f;
}

const std::vector<GradientStop> kRedToBlue{{0, kRed}, {255, kBlue}};

TEST(GradientRender, LinearEndsCarryTheEndColours) {
    const QImage img = renderBar(linearGradient(0, 2000, kRedToBlue));
    EXPECT_TRUE(colorNear(img, 0, 10, kRed, 4));
    EXPECT_TRUE(colorNear(img, 99, 10, kBlue, 4));
    EXPECT_TRUE(colorNear(img, 50, 10, {126, 0, 129, 255}, 4));
    EXPECT_TRUE(colorNear(img, 50, 0, {126, 0, 129, 255}, 4));  // constant along y
}

TEST(GradientRender, PadRepeatAndReflectBeyondTheGradientSquare) {
    // The gradient covers the left half (0..50 px) of the bar.
    const QImage pad = renderBar(linearGradient(0, 1000, kRedToBlue, SpreadMode::Pad));
    EXPECT_TRUE(colorNear(pad, 75, 10, kBlue, 0));
    EXPECT_TRUE(colorNear(pad, 99, 10, kBlue, 0));

    const QImage repeat = renderBar(linearGradient(0, 1000, kRedToBlue, SpreadMode::Repeat));
    EXPECT_TRUE(colorNear(repeat, 75, 10, pixelAt(repeat, 25, 10), 3));
    EXPECT_TRUE(colorNear(repeat, 51, 10, kRed, 12));  // starts over after 50 px

    const QImage reflect = renderBar(linearGradient(0, 1000, kRedToBlue, SpreadMode::Reflect));
    EXPECT_TRUE(colorNear(reflect, 60, 10, pixelAt(reflect, 39, 10), 3));  // mirrored around 50 px
    EXPECT_TRUE(colorNear(reflect, 99, 10, kRed, 12));
}

TEST(GradientRender, EqualRatiosMakeAHardStep) {
    const QImage img = renderBar(
        linearGradient(0, 2000, {{0, kRed}, {128, kRed}, {128, kGreen}, {255, kGreen}}));
    EXPECT_TRUE(colorNear(img, 45, 10, kRed, 0));
    EXPECT_TRUE(colorNear(img, 55, 10, kGreen, 0));
}

TEST(GradientRender, LinearRgbInterpolationIsBrighterInTheMiddle) {
    FillStyle f = linearGradient(0, 2000, kRedToBlue);
    f.gradient.interpolation = InterpolationMode::LinearRgb;
    const Rgba mid = pixelAt(renderBar(f), 50, 10);
    // Half way in linear light is about 188 in sRGB, against 128 for plain mixing.
    EXPECT_NEAR(mid.r, 186, 8);
    EXPECT_NEAR(mid.b, 186, 8);
}

TEST(GradientRender, StopColoursGoThroughTheColourTransform) {
    ColorTransform cx;
    cx.rMul = 0;
    cx.gAdd = 255;  // red -> green, blue -> cyan
    const QImage img = renderBar(linearGradient(0, 2000, kRedToBlue), cx);
    EXPECT_TRUE(colorNear(img, 0, 10, kGreen, 4));
    EXPECT_TRUE(colorNear(img, 99, 10, {0, 255, 255, 255}, 4));
}

// A 50 x 50 px square with a radial gradient of radius 25 px centred on it.
QImage renderRadial(FillKind kind, float focal) {
    FillStyle f;
    f.kind = kind;
    const double s = 1000 / 32768.0;
    f.matrix = {s, 0, 0, s, 500, 500};
    f.gradient.stops = {{0, kGreen}, {255, kBlack}};
    f.gradient.focalPoint = focal;
    RenderHarness h(50, 50);
    return h.render({shapeItem(makeShape({f}, {styledPath(rectEdges(0, 0, 1000, 1000), 0, 1)}))});
}

TEST(GradientRender, RadialCentreHasTheFirstColourAndPadsOutside) {
    const QImage img = renderRadial(FillKind::RadialGradient, 0);
    EXPECT_TRUE(colorNear(img, 25, 25, kGreen, 12));
    EXPECT_TRUE(colorNear(img, 24, 24, kGreen, 12));
    EXPECT_TRUE(colorNear(img, 0, 0, kBlack, 0));    // beyond the radius
    EXPECT_TRUE(colorNear(img, 25, 12, {0, 128, 0, 255}, 12));  // half the radius
}

TEST(GradientRender, FocalPointMovesTheBrightestSpotAlongX) {
    const QImage img = renderRadial(FillKind::FocalGradient, 0.5f);
    // The focus sits at half the radius right of the centre: x = 37.5 px.
    EXPECT_TRUE(colorNear(img, 37, 25, kGreen, 20));
    EXPECT_LT(pixelAt(img, 25, 25).g, 200);
    EXPECT_LT(pixelAt(img, 12, 25).g, pixelAt(img, 40, 25).g);
}

TEST(GradientRender, DegenerateMatrixDoesNotCrash) {
    FillStyle f = linearGradient(0, 2000, kRedToBlue);
    f.matrix = {0, 0, 0, 0, 100, 100};
    const QImage img = renderBar(f);
    EXPECT_TRUE(colorNear(img, 50, 10, kRed, 0));
}

}  // namespace
}  // namespace swf::test
