// DefineMorphShape 1 and 2.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using swf::Point;

namespace {

MorphShapeDesc squareToWideRect(int version) {
    MorphShapeDesc d;
    d.id = 4;
    d.version = version;
    d.startBounds = {0, 100, 0, 100};
    d.endBounds = {0, 400, 0, 200};
    d.fills.push_back({solidFill({255, 0, 0, 255}), solidFill({0, 0, 255, 0})});
    d.lines.push_back({solidLine(20, {0, 0, 0, 255}), solidLine(100, {255, 255, 255, 255})});
    d.start.setStyles(0, 1, 1).moveTo(0, 0).lineTo(100, 0).curveTo(120, 50, 100, 100).lineTo(0, 0);
    d.end.moveTo(0, 0).lineTo(400, 0).lineTo(400, 200).lineTo(0, 0);
    return d;
}

}  // namespace

TEST(MorphShapeDecoder, BothVersionsPairStartAndEndEdges) {
    for (int version : {1, 2}) {
        // Both tag versions are loaded from the same description.
        auto m = formattest::loadTags({defineMorphShape(squareToWideRect(version))});
        auto s = m->get<swf::MorphShapeDefinition>(4);
        ASSERT_TRUE(s) << version;
        // The streamed message is evaluated only when the expectation fails, so `front()` is
        // reached only when the list has entries.
        EXPECT_TRUE(m->diagnostics.empty()) << m->diagnostics.front().message;
        EXPECT_EQ(s->tagVersion, version);
        EXPECT_EQ(s->startBounds, (swf::Rect{0, 100, 0, 100}));
        EXPECT_EQ(s->endBounds, (swf::Rect{0, 400, 0, 200}));
        ASSERT_EQ(s->startStyles.fills.size(), 1u);
        EXPECT_EQ(s->endStyles.fills[0].color, (swf::Rgba{0, 0, 255, 0}));
        EXPECT_EQ(s->startStyles.lines[0].width, 20);
        EXPECT_EQ(s->endStyles.lines[0].width, 100);
        ASSERT_EQ(s->startPaths.size(), 1u);
        ASSERT_EQ(s->endPaths.size(), 1u);
        // The end path takes fill 1 even though the end records set no styles, because the style
        // selections come from the start records.
        EXPECT_EQ(s->endPaths[0].fill1, 1u);
        ASSERT_EQ(s->startPaths[0].edges.size(), 3u);
        ASSERT_EQ(s->endPaths[0].edges.size(), 3u);
        // Edges are paired by index: edge 1 is a curve in the start shape and a straight line in
        // the end shape.
        EXPECT_TRUE(s->startPaths[0].edges[1].curved);
        EXPECT_FALSE(s->endPaths[0].edges[1].curved);
        EXPECT_EQ(s->endPaths[0].edges[1].to, (Point{400, 200}));
    }
}

TEST(MorphShapeDecoder, GradientAndBitmapMorphFills) {
    MorphShapeDesc d = squareToWideRect(2);
    swf::FillStyle g0 = gradientFill(swf::FillKind::FocalGradient, {{0, {0, 0, 0, 255}}, {255, {255, 0, 0, 255}}});
    g0.gradient.focalPoint = 0.5f;
    swf::FillStyle g1 = gradientFill(swf::FillKind::FocalGradient, {{30, {0, 255, 0, 255}}, {200, {0, 0, 0, 0}}},
                                     swf::Matrix::scale(2, 2));
    g1.gradient.focalPoint = -0.5f;
    d.fills.push_back({g0, g1});
    d.fills.push_back({bitmapFill(9), bitmapFill(9, swf::FillKind::ClippedBitmap, swf::Matrix::scale(40, 40))});
    swf::LineStyle l = solidLine(30, {});
    l.hasFill = true;
    l.fill = solidFill({1, 2, 3, 4});
    swf::LineStyle le = l;
    le.fill = solidFill({5, 6, 7, 8});
    d.lines.push_back({l, le});
    auto m = formattest::loadTags({defineMorphShape(d)});
    auto s = m->get<swf::MorphShapeDefinition>(4);
    ASSERT_TRUE(s);
    // Index 0 is the fill from the fixture, so the added styles sit at indices 1 and 2.
    EXPECT_EQ(s->startStyles.fills[1], g0);
    EXPECT_EQ(s->endStyles.fills[1], g1);
    EXPECT_EQ(s->endStyles.fills[2].matrix, swf::Matrix::scale(40, 40));
    EXPECT_EQ(s->endStyles.fills[2].bitmapId, 9);
    EXPECT_TRUE(s->startStyles.lines[1].hasFill);
    EXPECT_EQ(s->endStyles.lines[1].fill.color, (swf::Rgba{5, 6, 7, 8}));
}

// The end shape has one edge against three in the start. The decoder makes the end path as long as
// the start one and records a diagnostic under DefineMorphShape.
TEST(MorphShapeDecoder, MismatchedEdgeCountsAreReported) {
    MorphShapeDesc d = squareToWideRect(1);
    d.end = ShapeBuilder();
    d.end.moveTo(0, 0).lineTo(10, 10);
    auto m = formattest::loadTags({defineMorphShape(d)});
    auto s = m->get<swf::MorphShapeDefinition>(4);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->endPaths.size(), 1u);
    EXPECT_EQ(s->endPaths[0].edges.size(), s->startPaths[0].edges.size());
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineMorphShape));
}
