// Nine-slice mapping: corner cells keep their drawn size, the rest stretches,
// edges crossing grid lines are cut there and mapped exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "swf/render/effects/NineSlice.h"

using namespace swf::effects;
using swf::Edge;
using swf::Point;

TEST(NineSlice, AxisMappingAtSeveralScales) {
    // Bounds 0..1000, grid 200..800 on both axes.
    const swf::Rect bounds{0, 1000, 0, 1000}, grid{200, 800, 200, 800};
    struct Case {
        double scale;
        double in, out;
    };
    const Case cases[] = {
        {2, 0, 0},      {2, 200, 100},  {2, 500, 500},   {2, 800, 900},  {2, 1000, 1000}, {2, 100, 50},
        {0.5, 200, 400}, {0.5, 800, 600}, {0.5, 500, 500}, {0.5, 900, 800},
        // At a quarter the corners (400 drawn twips) no longer fit in 250: they shrink, the centre vanishes.
        {0.25, 200, 500}, {0.25, 800, 500}, {0.25, 100, 250},
        {1, 300, 300},
    };
    for (const Case& c : cases) {
        const ScalingGridMap map(bounds, grid, c.scale, c.scale);
        EXPECT_NEAR(map.apply({c.in, c.in}).x, c.out, 1e-9) << c.scale << " " << c.in;
        EXPECT_NEAR(map.apply({c.in, c.in}).y, c.out, 1e-9) << c.scale << " " << c.in;
    }
}

TEST(NineSlice, NoGridNoChange) {
    const swf::Rect bounds{0, 1000, 0, 500};
    EXPECT_TRUE(ScalingGridMap(bounds, {2000, 3000, 2000, 3000}, 2, 2).identity());
    EXPECT_TRUE(ScalingGridMap(bounds, {100, 900, 100, 400}, 0, -1).identity());
    EXPECT_TRUE(ScalingGridMap(bounds, {100, 900, 100, 400}, NAN, INFINITY).identity());
    EXPECT_TRUE(ScalingGridMap({0, 0, 0, 0}, {100, 900, 100, 400}, 2, 2).identity());
    const ScalingGridMap onlyX(bounds, {100, 900, 300, 300}, 2, 2);  // empty height: y left alone
    EXPECT_FALSE(onlyX.x().identity);
    EXPECT_TRUE(onlyX.y().identity);
}

namespace {

Point on(const Edge& e, double t) {
    if (!e.curved) return {e.from.x + (e.to.x - e.from.x) * t, e.from.y + (e.to.y - e.from.y) * t};
    const double u = 1 - t;
    return {u * u * e.from.x + 2 * u * t * e.control.x + t * t * e.to.x,
            u * u * e.from.y + 2 * u * t * e.control.y + t * t * e.to.y};
}

double distanceToEdges(Point p, const std::vector<Edge>& edges) {
    double best = 1e18;
    for (const Edge& e : edges)
        for (int i = 0; i <= 4000; ++i) {
            const Point q = on(e, i / 4000.0);
            best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        }
    return best;
}

}  // namespace

TEST(NineSlice, EdgesAcrossGridLinesAreCutAndMappedExactly) {
    const swf::Rect bounds{0, 1000, 0, 600}, grid{100, 900, 100, 500};
    const ScalingGridMap map(bounds, grid, 3, 2);
    const Edge edges[] = {
        {{50, 300}, {}, {950, 300}, false},        // straight, across both vertical lines
        {{20, 20}, {500, -200}, {980, 580}, true},  // curve through several cells
        {{10, 10}, {60, 5}, {90, 80}, true},        // inside the top-left corner
    };
    swf::ShapeDefinition shape;
    shape.bounds = shape.edgeBounds = bounds;
    shape.styleTables.resize(1);
    shape.paths.push_back({0, 1, 0, 0, {std::begin(edges), std::end(edges)}});
    const swf::ShapeDefinition out = applyScalingGrid(shape, map);
    const std::vector<Edge>& mapped = out.paths.at(0).edges;

    // The straight edge becomes three pieces, cut at x = 100 and 900.
    ASSERT_GE(mapped.size(), 3u + 2u + 1u);
    EXPECT_NEAR(mapped[0].to.x, map.apply({100, 300}).x, 1e-9);
    EXPECT_NEAR(mapped[1].to.x, map.apply({900, 300}).x, 1e-9);
    for (size_t i : {1, 2, 4})  // pieces of one edge join up
        EXPECT_LT(std::hypot(mapped[i].from.x - mapped[i - 1].to.x, mapped[i].from.y - mapped[i - 1].to.y), 1e-9);
    // Every point of every original edge, mapped, lies on the mapped pieces.
    for (const Edge& e : edges)
        for (int i = 0; i <= 20; ++i) EXPECT_LT(distanceToEdges(map.apply(on(e, i / 20.0)), mapped), 0.5) << i;

    // The corner curve keeps its drawn size: mapped and scaled, it matches the original.
    const Edge& corner = mapped.back();
    EXPECT_NEAR(corner.to.x * 3, 90, 1e-9);
    EXPECT_NEAR(corner.to.y * 2, 80, 1e-9);
    EXPECT_NEAR(corner.control.x * 3, 60, 1e-9);
    // The outer bounds stay where they were.
    EXPECT_EQ(out.bounds, bounds);
}

TEST(NineSlice, ShapesInsideASlicedSpriteMoveIntoItsSpaceFirst) {
    swf::ShapeDefinition shape;
    shape.bounds = shape.edgeBounds = {0, 100, 0, 100};
    shape.styleTables.resize(1);
    shape.styleTables[0].fills.push_back({});
    shape.paths.push_back({0, 1, 0, 0, {{{0, 0}, {}, {100, 0}, false}}});
    const swf::Matrix toSprite = swf::Matrix::translate(900, 0);  // the right-hand corner column
    const ScalingGridMap map({0, 1000, 0, 1000}, {200, 800, 200, 800}, 2, 2);
    const swf::ShapeDefinition out = applyScalingGrid(shape, map, toSprite);
    const Edge& e = out.paths.at(0).edges.at(0);
    EXPECT_NEAR(e.from.x, 950, 1e-9);
    EXPECT_NEAR(e.to.x, 1000, 1e-9);
    EXPECT_EQ(out.styleTables[0].fills[0].matrix, toSprite);
}
