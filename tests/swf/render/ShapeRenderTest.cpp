// Filling shapes from SWF edge lists: coverage, shared edges, holes, fill sides.

#include "RenderFixtures.h"

namespace swf::test {
namespace {

class ShapeRender : public ::testing::TestWithParam<Quality> {};

TEST_P(ShapeRender, RedSquareCoversExactlyItsPixels) {
    RenderHarness h(40, 40, GetParam());
    // 10..30 px on both axes.
    const QImage& img = h.render({shapeItem(makeShape({solidFill(kRed)},
                                                     {styledPath(rectEdges(200, 200, 600, 600), 0, 1)}))});
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
            ASSERT_TRUE(colorNear(img, x, y, inside ? kRed : kWhite, 0));
        }
}

TEST_P(ShapeRender, FillOnTheLeftOfReversedEdgesFillsTheSameSquare) {
    RenderHarness h(40, 40, GetParam());
    const QImage& img = h.render({shapeItem(makeShape(
        {solidFill(kBlue)}, {styledPath(rectEdgesReversed(200, 200, 600, 600), 1, 0)}))});
    EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), 400);
    EXPECT_TRUE(colorNear(img, 20, 20, kBlue, 0));
}

INSTANTIATE_TEST_SUITE_P(Qualities, ShapeRender, ::testing::Values(Quality::Low, Quality::Medium));

// Left square red, right square blue, the middle edge stored once with both fills.
std::shared_ptr<ShapeDefinition> twoSquaresSharingAnEdge(double x0, double xm, double x1) {
    const double y0 = 200, y1 = 600;
    return makeShape({solidFill(kRed), solidFill(kBlue)},
                     {
                         // Top and bottom of the left square (inside below/above: right side).
                         styledPath({lineEdge(x0, y0, xm, y0)}, 0, 1),
                         styledPath({lineEdge(xm, y1, x0, y1), lineEdge(x0, y1, x0, y0)}, 0, 1),
                         // Shared edge going down: red on its right (west), blue on its left.
                         styledPath({lineEdge(xm, y0, xm, y1)}, 2, 1),
                         styledPath({lineEdge(xm, y0, x1, y0), lineEdge(x1, y0, x1, y1),
                                     lineEdge(x1, y1, xm, y1)},
                                    0, 2),
                     });
}

TEST(ShapeRenderSharedEdge, PixelAlignedSharedEdgeLeavesNoSeam) {
    RenderHarness h(40, 40, Quality::Medium);
    const QImage& img = h.render({shapeItem(twoSquaresSharingAnEdge(200, 400, 600))});
    for (int y = 10; y < 30; ++y) {
        EXPECT_TRUE(colorNear(img, 19, y, kRed, 0));
        EXPECT_TRUE(colorNear(img, 20, y, kBlue, 0));
    }
    EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), 400);
}

TEST(ShapeRenderSharedEdge, UnalignedSharedEdgeWithoutAntialiasingHasNoGapOrOverlap) {
    RenderHarness h(40, 40, Quality::Low);
    const QImage& img = h.render({shapeItem(twoSquaresSharingAnEdge(200, 417, 600))});
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) {
            const Rgba p = pixelAt(img, x, y);
            ASSERT_TRUE((p == kRed) || (p == kBlue)) << x << "," << y;
        }
}

TEST(ShapeRenderSharedEdge, AntialiasedDiagonalEdgeBetweenOpaqueFillsShowsNoBackground) {
    // A square split along its diagonal into two fills of the same colour: with
    // antialiasing, no pixel along the diagonal may let the white background through.
    for (Quality q : {Quality::Medium, Quality::High}) {
        RenderHarness h(40, 40, q);
        auto split = makeShape({solidFill(kBlue), solidFill(kBlue)},
                               {styledPath({lineEdge(200, 200, 600, 600)}, 1, 2),
                                styledPath({lineEdge(600, 600, 200, 600), lineEdge(200, 600, 200, 200)}, 0, 1),
                                styledPath({lineEdge(200, 200, 600, 200), lineEdge(600, 200, 600, 600)}, 0, 2)});
        const QImage& img = h.render({shapeItem(split)});
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x) ASSERT_TRUE(colorNear(img, x, y, kBlue, 0)) << x << "," << y;
    }
}

TEST(ShapeRenderHoles, InnerContourLeavesAHoleUnderEitherFillRule) {
    for (bool winding : {false, true}) {
        RenderHarness h(50, 50);
        // Outer square 10..40 px; the inner square 20..30 px runs the same way
        // but has the fill outside it (on its left), so it must be reversed.
        auto ring = makeShape({solidFill(kRed)}, {styledPath(rectEdges(200, 200, 800, 800), 0, 1),
                                                  styledPath(rectEdges(400, 400, 600, 600), 1, 0)});
        ring->usesFillWindingRule = winding;
        const QImage& img = h.render({shapeItem(ring)});
        EXPECT_TRUE(colorNear(img, 25, 25, kWhite, 0)) << "winding " << winding;
        EXPECT_TRUE(colorNear(img, 15, 25, kRed, 0));
        EXPECT_TRUE(colorNear(img, 35, 35, kRed, 0));
        EXPECT_EQ(countNonWhite(img, 0, 0, 50, 50), 30 * 30 - 10 * 10);
    }
}

TEST(ShapeRenderHoles, ContourSplitOverPathsWithMixedSidesStillCloses) {
    RenderHarness h(40, 40);
    // Top and right edges clockwise with fill1; bottom and left stored backwards with fill0.
    auto shape = makeShape({solidFill(kGreen)},
                           {styledPath({lineEdge(200, 200, 600, 200), lineEdge(600, 200, 600, 600)}, 0, 1),
                            styledPath({lineEdge(200, 200, 200, 600), lineEdge(200, 600, 600, 600)}, 1, 0)});
    shape->usesFillWindingRule = true;  // winding makes a wrongly oriented piece visible
    const QImage& img = h.render({shapeItem(shape)});
    EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), 400);
    EXPECT_TRUE(colorNear(img, 11, 28, kGreen, 0));
    EXPECT_TRUE(colorNear(img, 28, 11, kGreen, 0));
}

TEST(ShapeRenderHoles, FillRuleFollowsTheShapeFlag) {
    // Two overlapping clockwise squares of one fill: odd-even leaves the overlap empty.
    auto make = [](bool winding) {
        std::vector<Edge> edges = rectEdges(100, 100, 500, 500);
        for (const Edge& e : rectEdges(300, 300, 700, 700)) edges.push_back(e);
        auto s = makeShape({solidFill(kRed)}, {styledPath(edges, 0, 1)});
        s->usesFillWindingRule = winding;
        return s;
    };
    RenderHarness h(40, 40);
    EXPECT_TRUE(colorNear(h.render({shapeItem(make(false))}), 20, 20, kWhite, 0));
    EXPECT_TRUE(colorNear(h.render({shapeItem(make(true))}), 20, 20, kRed, 0));
}

TEST(ShapeRenderHoles, CurvedEdgesFollowTheirControlPoint) {
    RenderHarness h(40, 40);
    // A lens between two quadratic curves bulging to x = 10 and x = 30 px.
    auto lens = makeShape({solidFill(kRed)},
                          {styledPath({curveEdge(400, 100, 800, 400, 400, 700),
                                       curveEdge(400, 700, 0, 400, 400, 100)},
                                      0, 1)});
    const QImage& img = h.render({shapeItem(lens)});
    EXPECT_TRUE(colorNear(img, 20, 20, kRed, 0));
    EXPECT_TRUE(colorNear(img, 27, 20, kRed, 0));  // bulge reaches x = 30 px at mid-height
    EXPECT_TRUE(colorNear(img, 13, 20, kRed, 0));
    EXPECT_TRUE(colorNear(img, 27, 7, kWhite, 0));  // near the tips the lens is thin
    EXPECT_TRUE(colorNear(img, 31, 20, kWhite, 0));
}

TEST(ShapeRenderQuality, LowQualityHasNoIntermediatePixelsOnADiagonal) {
    auto triangle = makeShape({solidFill(kRed)},
                              {styledPath({lineEdge(100, 100, 700, 300), lineEdge(700, 300, 200, 700),
                                           lineEdge(200, 700, 100, 100)},
                                          0, 1)});
    auto intermediates = [&](Quality q) {
        RenderHarness h(40, 40, q);
        const QImage& img = h.render({shapeItem(triangle)});
        int n = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const Rgba p = pixelAt(img, x, y);
                if (!(p == kRed) && !(p == kWhite)) ++n;
            }
        return n;
    };
    EXPECT_EQ(intermediates(Quality::Low), 0);
    EXPECT_GT(intermediates(Quality::Medium), 10);
}

TEST(ShapeRenderOrder, GroupsDrawFillsThenLinesGroupByGroup) {
    // Table 0: a red square with a thick black outline. Table 1: a blue square
    // over the outline's right half.
    auto s = std::make_shared<ShapeDefinition>();
    LineStyle thick;
    thick.width = 80;
    thick.color = kBlack;
    s->styleTables.push_back({{solidFill(kRed)}, {thick}});
    s->styleTables.push_back({{solidFill(kBlue)}, {}});
    s->paths.push_back(styledPath(rectEdges(200, 200, 600, 600), 0, 1, 1, 0));
    s->paths.push_back(styledPath(rectEdges(400, 100, 700, 700), 0, 1, 0, 1));
    RenderHarness h(40, 40);
    const QImage& img = h.render({shapeItem(s)});
    EXPECT_TRUE(colorNear(img, 15, 20, kRed, 0));
    EXPECT_TRUE(colorNear(img, 10, 20, kBlack, 0));  // the left outline, over the red
    EXPECT_TRUE(colorNear(img, 29, 20, kBlue, 0));   // the right outline, under the blue
}

TEST(ShapeRenderRobustness, OutOfRangeStylesAndEmptyShapesDrawNothing) {
    auto s = makeShape({solidFill(kRed)}, {styledPath(rectEdges(0, 0, 400, 400), 7, 9, 3, 0),
                                           styledPath(rectEdges(0, 0, 400, 400), 0, 1, 0, 5)});
    auto empty = std::make_shared<ShapeDefinition>();
    RenderHarness h(40, 40);
    EXPECT_EQ(countNonWhite(h.render({shapeItem(s), shapeItem(empty)}), 0, 0, 40, 40), 0);
}

TEST(ShapeRenderRobustness, OpenContourIsClosedAsBestItCan) {
    // Three sides of a square: the fourth is closed with a straight line.
    auto s = makeShape({solidFill(kRed)},
                       {styledPath({lineEdge(200, 200, 600, 200), lineEdge(600, 200, 600, 600),
                                    lineEdge(600, 600, 200, 600)},
                                   0, 1)});
    RenderHarness h(40, 40);
    EXPECT_EQ(countNonWhite(h.render({shapeItem(s)}), 0, 0, 40, 40), 400);
}

}  // namespace
}  // namespace swf::test
