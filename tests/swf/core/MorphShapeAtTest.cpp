// MorphShapeDefinition::at interpolates edges, styles, gradients and matrices.
#include <gtest/gtest.h>

#include "swf/core/Shape.h"

using namespace swf;

namespace {

// Straight edge: its control point is left default and curved is false, so at() must treat that
// control as unused.
Edge line(Point a, Point b) { return Edge{a, {}, b, false}; }

// Values are chosen so halfway results are easy to check. Bounds go 100→300 and 0→−100, giving 200
// and −50 at 0.5. Line width 20→60 gives 40. The fill matrix averages component by component to
// {2, 0.5, −0.5, 1.5, 50, −25}.
MorphShapeDefinition sample() {
    MorphShapeDefinition m;
    m.id = 3;
    m.startBounds = {0, 100, 0, 100};
    m.endBounds = {0, 300, -100, 100};
    FillStyle a;
    a.kind = FillKind::LinearGradient;
    a.matrix = Matrix{1, 0, 0, 1, 0, 0};
    a.gradient.stops = {{0, {0, 0, 0, 255}}, {100, {255, 255, 255, 255}}};
    a.gradient.focalPoint = 0;
    FillStyle b = a;
    b.matrix = Matrix{3, 1, -1, 2, 100, -50};
    b.gradient.stops = {{100, {100, 50, 0, 0}}, {200, {55, 55, 55, 55}}};
    m.startStyles.fills = {a};
    m.endStyles.fills = {b};
    LineStyle la;
    la.width = 20;
    la.color = {0, 0, 0, 255};
    LineStyle lb = la;
    lb.width = 60;
    lb.color = {200, 100, 0, 55};
    m.startStyles.lines = {la};
    m.endStyles.lines = {lb};
    StyledPath sp;
    sp.fill1 = 1;
    sp.line = 1;
    // The start path is a straight edge then a curve, and the end path is a curve then a straight
    // edge. Each interpolated pair therefore mixes a straight edge with a curved one.
    sp.edges = {line({0, 0}, {100, 0}), Edge{{100, 0}, {150, 50}, {100, 100}, true}};
    StyledPath ep = sp;
    ep.edges = {Edge{{0, 0}, {100, 100}, {300, 0}, true}, line({300, 0}, {300, 100})};
    m.startPaths = {sp};
    m.endPaths = {ep};
    return m;
}

}  // namespace

TEST(MorphShapeAt, EndsMatchStartAndEndShapes) {
    const auto m = sample();
    const ShapeDefinition s0 = m.at(0), s1 = m.at(1);
    EXPECT_EQ(s0.bounds, m.startBounds);
    EXPECT_EQ(s1.bounds, m.endBounds);
    EXPECT_EQ(s0.styleTables.at(0).fills.at(0).matrix, m.startStyles.fills[0].matrix);
    EXPECT_EQ(s1.styleTables.at(0).fills.at(0).gradient.stops, m.endStyles.fills[0].gradient.stops);
    EXPECT_EQ(s1.styleTables.at(0).lines.at(0).color, m.endStyles.lines[0].color);
    EXPECT_EQ(s0.paths.at(0).edges[0].to, (Point{100, 0}));
    EXPECT_EQ(s1.paths.at(0).edges[0].to, (Point{300, 0}));
    EXPECT_EQ(s1.paths.at(0).edges[0].control, (Point{100, 100}));
}

TEST(MorphShapeAt, Halfway) {
    const auto m = sample();
    const ShapeDefinition s = m.at(0.5);
    EXPECT_EQ(s.id, 3);
    EXPECT_EQ(s.bounds, (Rect{0, 200, -50, 100}));
    ASSERT_EQ(s.styleTables.size(), 1u);
    const FillStyle& f = s.styleTables[0].fills.at(0);
    EXPECT_EQ(f.matrix, (Matrix{2, 0.5, -0.5, 1.5, 50, -25}));
    EXPECT_EQ(f.gradient.stops[0].ratio, 50);
    // Alpha 255→0 gives 127.5 at the halfway point, expected as 128.
    EXPECT_EQ(f.gradient.stops[0].color, (Rgba{50, 25, 0, 128}));
    EXPECT_EQ(f.gradient.stops[1].ratio, 150);
    const LineStyle& l = s.styleTables[0].lines.at(0);
    EXPECT_EQ(l.width, 40);
    EXPECT_EQ(l.color, (Rgba{100, 50, 0, 155}));
    const auto& e = s.paths.at(0).edges;
    ASSERT_EQ(e.size(), 2u);
    // Straight start edge against a curved end edge: its control is its midpoint.
    EXPECT_TRUE(e[0].curved);
    EXPECT_EQ(e[0].to, (Point{200, 0}));
    // The straight start edge contributes its midpoint (50,0). Averaged with the end control
    // (100,100), that gives (75,50).
    EXPECT_EQ(e[0].control, (Point{75, 50}));
    EXPECT_TRUE(e[1].curved);
    EXPECT_EQ(e[1].from, (Point{200, 0}));
    // Start control (150,50) and the end edge's midpoint (300,50) average to (225,50).
    EXPECT_EQ(e[1].control, (Point{225, 50}));
    EXPECT_EQ(e[1].to, (Point{200, 100}));
    EXPECT_EQ(s.paths[0].fill1, 1u);
}

// The ratio is clamped to [0, 1], so −3 yields the start bounds and 7 the end bounds. With the end
// paths and styles emptied, at(0.5) returns the start edges and fills unchanged instead of
// interpolating toward missing data.
TEST(MorphShapeAt, RatioIsClampedAndMissingEndDataKeepsStart) {
    auto m = sample();
    EXPECT_EQ(m.at(-3).bounds, m.startBounds);
    EXPECT_EQ(m.at(7).bounds, m.endBounds);
    m.endPaths.clear();
    m.endStyles = {};
    const ShapeDefinition s = m.at(0.5);
    EXPECT_EQ(s.paths.at(0).edges, m.startPaths[0].edges);
    EXPECT_EQ(s.styleTables[0].fills.at(0), m.startStyles.fills[0]);
}
