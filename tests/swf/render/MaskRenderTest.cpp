// Masks, colour transforms on shapes, and repeated frames drawn from cached images.

#include "RenderFixtures.h"

namespace swf::test {
namespace {

using Kind = DrawItem::Kind;

DrawItem square(double x0, double y0, double x1, double y1, Rgba c) {
    return shapeItem(makeShape({solidFill(c)}, {styledPath(rectEdges(x0, y0, x1, y1), 0, 1)}));
}

TEST(MaskRender, MaskClipsAndIsNotDrawnItself) {
    RenderHarness h(40, 40);
    const QImage& img = h.render({marker(Kind::BeginMask), square(200, 200, 400, 400, kRed),
                                  marker(Kind::EndMaskShapes), square(0, 0, 800, 800, kBlue),
                                  marker(Kind::PopMask), square(600, 600, 800, 800, kGreen)});
    EXPECT_TRUE(colorNear(img, 15, 15, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 5, 5, kWhite, 0));
    EXPECT_TRUE(colorNear(img, 25, 15, kWhite, 0));
    EXPECT_EQ(countNonWhite(img, 0, 0, 30, 30), 100);
    EXPECT_TRUE(colorNear(img, 35, 35, kGreen, 0));  // after PopMask nothing is clipped
}

TEST(MaskRender, MaskIsTheUnionOfItsShapes) {
    RenderHarness h(40, 40);
    const QImage& img = h.render({marker(Kind::BeginMask), square(0, 0, 200, 200, kRed),
                                  square(400, 400, 600, 600, kRed), marker(Kind::EndMaskShapes),
                                  square(0, 0, 800, 800, kBlue), marker(Kind::PopMask)});
    EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), 200);
    EXPECT_TRUE(colorNear(img, 5, 5, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 25, 25, kBlue, 0));
}

TEST(MaskRender, NestedMasksIntersect) {
    RenderHarness h(40, 40);
    const QImage& img = h.render({marker(Kind::BeginMask), square(0, 0, 400, 400, kRed),
                                  marker(Kind::EndMaskShapes), marker(Kind::BeginMask),
                                  square(200, 200, 600, 600, kRed), marker(Kind::EndMaskShapes),
                                  square(0, 0, 800, 800, kBlue), marker(Kind::PopMask),
                                  square(0, 0, 100, 100, kGreen), marker(Kind::PopMask)});
    EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), 100 + 25);
    EXPECT_TRUE(colorNear(img, 15, 15, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 25, 25, kWhite, 0));
    EXPECT_TRUE(colorNear(img, 2, 2, kGreen, 0));  // only the outer mask applies here
}

TEST(MaskRender, EmptyMaskHidesEverythingAndUnbalancedMarkersAreHarmless) {
    RenderHarness h(40, 40);
    EXPECT_EQ(countNonWhite(h.render({marker(Kind::BeginMask), marker(Kind::EndMaskShapes),
                                      square(0, 0, 800, 800, kBlue), marker(Kind::PopMask)}),
                            0, 0, 40, 40),
              0);
    const QImage& img = h.render({marker(Kind::PopMask), marker(Kind::EndMaskShapes),
                                  square(0, 0, 200, 200, kBlue), marker(Kind::BeginMask),
                                  marker(Kind::EndMaskShapes)});
    EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), 100);
}

TEST(ColorTransformRender, TransformAppliesToSolidFills) {
    struct Case {
        ColorTransform cx;
        Rgba want;
    } cases[] = {
        {{0, 1, 1, 1, 0, 255, 0, 0}, kGreen},                  // red -> green
        {{1, 1, 1, 0.5f, 0, 0, 0, 0}, {255, 127, 127, 255}},     // half transparent over white
        {{1, 1, 1, 1, -255, 0, 0, 0}, kBlack},                 // subtract all red
        {{1, 1, 1, 0, 0, 0, 0, 0}, kWhite},                    // fully transparent
    };
    for (const Case& c : cases) {
        RenderHarness h(20, 20);
        auto shape = makeShape({solidFill(kRed)}, {styledPath(rectEdges(0, 0, 400, 400), 0, 1)});
        EXPECT_TRUE(colorNear(h.render({shapeItem(shape, {}, c.cx)}), 10, 10, c.want, 2));
    }
}

// Pixels where two pictures differ by more than `tolerance` in a channel.
int mismatches(const QImage& a, const QImage& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!colorNear(a, x, y, pixelAt(b, x, y), tolerance)) ++n;
    return n;
}

// Drawing the same list again (shapes then come from cached device images)
// must give the same picture as the first, direct drawing: up to rounding of
// partly covered pixels, and without antialiasing up to a few hairline pixels
// where a tie at exactly half a pixel may round the other way.
TEST(RepeatedFrames, CachedShapeImagesMatchDirectDrawing) {
    FillStyle gradient;
    gradient.kind = FillKind::RadialGradient;
    gradient.matrix = {0.03, 0.01, -0.01, 0.03, 300, 300};
    gradient.gradient.stops = {{0, {255, 200, 0, 255}}, {255, {0, 50, 200, 160}}};
    LineStyle outline;
    outline.width = 30;
    outline.color = {20, 20, 20, 255};
    auto blob = makeShape({gradient}, {styledPath({curveEdge(0, 0, 300, -200, 600, 0),
                                                   curveEdge(600, 0, 700, 400, 300, 600),
                                                   lineEdge(300, 600, 0, 0)},
                                                  0, 1, 1)},
                          {outline});
    ColorTransform tint;
    tint.gMul = 0.5f;
    auto list = [&](double dx) {
        return std::vector<DrawItem>{
            shapeItem(blob, {0.9, 0.3, -0.3, 0.9, 137.3 + dx, 51.7}),
            shapeItem(blob, {1.2, 0, 0, 0.7, 411 + dx, 333.1}, tint),
            shapeItem(blob, {0.5, 0, 0, 0.5, 700 + dx, 90}),
            marker(DrawItem::Kind::BeginMask), square(0, 500, 500, 800, kRed),
            marker(DrawItem::Kind::EndMaskShapes),
            shapeItem(blob, {1, 0, 0, 1, 150 + dx, 420.5}), marker(DrawItem::Kind::PopMask)};
    };
    for (Quality q : {Quality::Low, Quality::Medium}) {
        const int allowed = q == Quality::Low ? 6 : 0;
        RenderHarness cached(64, 48, q);
        const QImage first = cached.render(list(0)).copy();
        for (int i = 0; i < 3; ++i) EXPECT_LE(mismatches(cached.render(list(0)), first, 4), allowed);
        // A move by whole pixels (40 twips) reuses the images at the new place.
        const QImage moved = cached.render(list(40)).copy();
        RenderHarness fresh(64, 48, q);
        EXPECT_LE(mismatches(moved, fresh.render(list(40)), 4), allowed);
        EXPECT_GT(mismatches(moved, first, 4), 100);  // it did move
    }
}

}  // namespace
}  // namespace swf::test
