// Point-on-shape tests against geometry worked out by hand: a ring with a
// hole under both fill rules, a region bounded by a parabola, rotated
// rectangles, and strokes within half their width.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "swf/input/HitTest.h"

namespace {

using swf::Edge;
using swf::Point;
using swf::ShapeDefinition;
using swf::StyledPath;

Edge line(Point a, Point b) { return {a, {}, b, false}; }
Edge curve(Point a, Point c, Point b) { return {a, c, b, true}; }

// A closed square from (x0,y0) to (x1,y1), drawn clockwise on screen (y down).
std::vector<Edge> square(double x0, double y0, double x1, double y1) {
    return {line({x0, y0}, {x1, y0}), line({x1, y0}, {x1, y1}), line({x1, y1}, {x0, y1}), line({x0, y1}, {x0, y0})};
}

ShapeDefinition withStyles(int fills, std::vector<uint16_t> lineWidths = {}) {
    ShapeDefinition s;
    s.styleTables.resize(1);
    s.styleTables[0].fills.resize(fills);
    for (uint16_t w : lineWidths) s.styleTables[0].lines.push_back(swf::LineStyle{w});
    return s;
}

StyledPath path(uint32_t fill0, uint32_t fill1, uint32_t lineStyle, std::vector<Edge> edges) {
    StyledPath p;
    p.fill0 = fill0;
    p.fill1 = fill1;
    p.line = lineStyle;
    p.edges = std::move(edges);
    return p;
}

struct Probe {
    Point p;
    bool inside;
};

void expectProbes(const ShapeDefinition& shape, std::initializer_list<Probe> probes, const char* what) {
    for (const Probe& probe : probes)
        EXPECT_EQ(swf::fillContains(shape, probe.p), probe.inside) << what << " at " << probe.p.x << "," << probe.p.y;
}

}  // namespace

TEST(HitTest, RingWithAHoleAsAuthoringToolsWriteIt) {
    // Outer square with the fill on its right, inner square with the fill on its left.
    ShapeDefinition ring = withStyles(1);
    ring.bounds = {0, 2000, 0, 2000};
    ring.paths = {path(0, 1, 0, square(0, 0, 2000, 2000)), path(1, 0, 0, square(500, 500, 1500, 1500))};
    expectProbes(ring, {{{250, 1000}, true}, {{1000, 250}, true}, {{1750, 1750}, true}, {{1000, 1000}, false},
                        {{600, 1400}, false}, {{-10, 1000}, false}, {{2010, 1000}, false}, {{1000, 490}, true}},
                 "ring");
    ring.usesFillWindingRule = true;  // the turned edges cancel in the hole under either rule
    expectProbes(ring, {{{250, 1000}, true}, {{1000, 1000}, false}}, "ring, non-zero");
}

TEST(HitTest, FillRuleDecidesWhenBothContoursRunTheSameWay) {
    // Both squares carry the fill on their right: winding 2 inside the inner one.
    ShapeDefinition twice = withStyles(1);
    twice.paths = {path(0, 1, 0, square(0, 0, 2000, 2000)), path(0, 1, 0, square(500, 500, 1500, 1500))};
    expectProbes(twice, {{{250, 1000}, true}, {{1000, 1000}, false}}, "even-odd");
    twice.usesFillWindingRule = true;
    expectProbes(twice, {{{250, 1000}, true}, {{1000, 1000}, true}}, "non-zero");
}

TEST(HitTest, RegionUnderAParabola) {
    // A straight base from (-1000,0) to (1000,0) and a curve back through the
    // control point (0,-2000): x(t) = 1000(1-2t), y(t) = -4000 t(1-t), so the
    // boundary is y = -1000 (1 - (x/1000)^2), never higher than -1000.
    ShapeDefinition dome = withStyles(1);
    dome.bounds = {-1000, 1000, -2000, 0};
    dome.paths = {path(0, 1, 0, {line({-1000, 0}, {1000, 0}), curve({1000, 0}, {0, -2000}, {-1000, 0})})};
    expectProbes(dome, {{{0, -990}, true}, {{0, -1010}, false}, {{500, -740}, true}, {{500, -760}, false},
                        {{-500, -740}, true}, {{-900, -180}, true}, {{-900, -200}, false}, {{0, 10}, false},
                        {{0, -1500}, false}},  // inside the control triangle, outside the curve
                 "dome");
    // The same region with the edges reversed and the fill on the other side.
    ShapeDefinition reversed = withStyles(1);
    reversed.paths = {path(1, 0, 0, {curve({-1000, 0}, {0, -2000}, {1000, 0}), line({1000, 0}, {-1000, 0})})};
    expectProbes(reversed, {{{0, -990}, true}, {{0, -1010}, false}, {{500, -760}, false}}, "reversed dome");
}

TEST(HitTest, NeighbouringFillsShareAnEdge) {
    // Two squares side by side; the middle edge has fill 1 on one side and fill 2 on the other.
    ShapeDefinition pair = withStyles(2);
    pair.paths = {path(0, 1, 0, {line({1000, 0}, {0, 0}), line({0, 0}, {0, 1000}), line({0, 1000}, {1000, 1000})}),
                  path(0, 2, 0, {line({1000, 1000}, {2000, 1000}), line({2000, 1000}, {2000, 0}), line({2000, 0}, {1000, 0})}),
                  path(2, 1, 0, {line({1000, 1000}, {1000, 0})})};
    expectProbes(pair, {{{500, 500}, true}, {{1500, 500}, true}, {{2500, 500}, false}}, "pair");
}

TEST(HitTest, RotatedRectangleUnderAMatrix) {
    ShapeDefinition bar = withStyles(1);
    bar.bounds = {0, 1000, 0, 200};
    bar.paths = {path(0, 1, 0, square(0, 0, 1000, 200))};
    // A quarter turn then a move: (x, y) -> (5000 - y, x); the bar covers
    // x 4800..5000, y 0..1000 on the stage.
    const swf::Matrix quarter{0, 1, -1, 0, 5000, 0};
    EXPECT_TRUE(swf::shapeContains(bar, quarter, {4900, 500}));
    EXPECT_FALSE(swf::shapeContains(bar, quarter, {5100, 500}));
    EXPECT_FALSE(swf::shapeContains(bar, quarter, {4900, 1100}));
    EXPECT_FALSE(swf::shapeContains(bar, quarter, {500, 100}));  // where the bar would be unturned

    // 30 degrees: probe just inside and outside each side, placed from the definition of a rotation.
    const double a = std::numbers::pi / 6, c = std::cos(a), s = std::sin(a);
    const swf::Matrix turned{c, s, -s, c, 300, 700};
    auto stage = [&](double x, double y) { return Point{c * x - s * y + 300, s * x + c * y + 700}; };
    const Probe probes[] = {{stage(500, 100), true}, {stage(5, 5), true},       {stage(995, 195), true},
                            {stage(500, -5), false}, {stage(500, 205), false}, {stage(-5, 100), false},
                            {stage(1005, 100), false}};
    for (const Probe& p : probes) EXPECT_EQ(swf::shapeContains(bar, turned, p.p), p.inside) << p.p.x << "," << p.p.y;

    EXPECT_FALSE(swf::shapeContains(bar, swf::Matrix::scale(0, 1), {0, 100}));  // scaled to nothing
}

TEST(HitTest, StrokesWithinHalfTheirWidth) {
    // A 100-twip line along y = 0 and the parabola above, stroked and not filled.
    ShapeDefinition lines = withStyles(0, {100, 0});
    lines.bounds = {-1050, 1050, -1050, 50};
    lines.paths = {path(0, 0, 1, {line({-1000, 0}, {1000, 0})}),
                   path(0, 0, 1, {curve({1000, 0}, {0, -2000}, {-1000, 0})})};
    const swf::ShapeHitOptions strokesOnly{false, true, 0};
    auto hits = [&](Point p, const swf::Matrix& m = {}) { return swf::shapeContains(lines, m, p, strokesOnly); };
    EXPECT_TRUE(hits({500, 45}));
    EXPECT_FALSE(hits({500, 55}));
    EXPECT_TRUE(hits({1040, 0}));   // round end
    EXPECT_FALSE(hits({1060, 0}));
    EXPECT_TRUE(hits({0, -1045}));  // apex of the curve at y = -1000
    EXPECT_FALSE(hits({0, -1055}));
    EXPECT_TRUE(hits({0, -955}));
    EXPECT_FALSE(hits({0, -500}));  // inside, but nothing is filled
    // Twice the size: the stroke is 200 twips wide on the stage.
    EXPECT_TRUE(hits({1000, 95}, swf::Matrix::scale(2, 2)));
    EXPECT_FALSE(hits({1000, 105}, swf::Matrix::scale(2, 2)));

    // A hairline (width 0) is hit within half a pixel, at any scale.
    ShapeDefinition hair = withStyles(0, {0});
    hair.paths = {path(0, 0, 1, {line({0, 0}, {1000, 0})})};
    EXPECT_TRUE(swf::shapeContains(hair, swf::Matrix::scale(0.1, 0.1), {50, 9}));
    EXPECT_FALSE(swf::shapeContains(hair, swf::Matrix::scale(0.1, 0.1), {50, 11}));
}

TEST(HitTest, InvertedMatrixUndoesTheMatrix) {
    const swf::Matrix m{1.5, 0.25, -0.5, 2, -400, 800};
    const auto inv = swf::inverted(m);
    ASSERT_TRUE(inv);
    const Point p = inv->apply(m.apply({123, -45}));
    EXPECT_NEAR(p.x, 123, 1e-9);
    EXPECT_NEAR(p.y, -45, 1e-9);
    EXPECT_FALSE(swf::inverted(swf::Matrix{1, 2, 2, 4, 0, 0}));
}
