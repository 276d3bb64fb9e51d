// DefineShape 1-4: styles and records turned into styled paths.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using swf::Edge;
using swf::FillKind;
using swf::Point;

namespace {

// Every shape is defined as id 1 with bounds -100 to 1000 on both axes. A clean decode must
// produce no diagnostics; the message is evaluated only when that check fails.
std::shared_ptr<const swf::ShapeDefinition> loadShape(const ShapeBuilder& sb, int version,
                                                      const Shape4Options& o = {}) {
    auto m = formattest::loadTags({defineShape(1, version, {-100, 1000, -100, 1000}, sb, o)});
    if (!m) return nullptr;
    EXPECT_TRUE(m->diagnostics.empty()) << m->diagnostics.front().message;
    return m->get<swf::ShapeDefinition>(1);
}

// A straight edge has a zero control point and `curved` set to false.
Edge line(Point a, Point b) { return Edge{a, {}, b, false}; }

}  // namespace

TEST(ShapeDecoder, RectangleInEveryVersion) {
    for (int version = 1; version <= 4; ++version) {
        ShapeBuilder sb;
        // DefineShape3 and later store RGBA colours, so alpha 128 survives there. Versions 1 and 2
        // store RGB, so the fill is opaque.
        const swf::Rgba red{255, 0, 0, version >= 3 ? uint8_t{128} : uint8_t{255}};
        sb.setStyles(0, sb.addFill(solidFill(red)), sb.addLine(solidLine(40, {0, 0, 255, 255})));
        // Reading the call as x, y, width and height gives corners (10,20) and (310,220), which
        // the expected edges below trace.
        sb.rect(10, 20, 300, 200);
        auto s = loadShape(sb, version);
        ASSERT_TRUE(s) << version;
        EXPECT_EQ(s->tagVersion, version);
        EXPECT_EQ(s->bounds, (swf::Rect{-100, 1000, -100, 1000}));
        // With no separate edge bounds, the edge bounds equal the shape bounds.
        EXPECT_EQ(s->edgeBounds, s->bounds);
        ASSERT_EQ(s->styleTables.size(), 1u);
        ASSERT_EQ(s->styleTables[0].fills.size(), 1u);
        EXPECT_EQ(s->styleTables[0].fills[0].kind, FillKind::Solid);
        EXPECT_EQ(s->styleTables[0].fills[0].color, red);
        ASSERT_EQ(s->styleTables[0].lines.size(), 1u);
        EXPECT_EQ(s->styleTables[0].lines[0].width, 40);
        EXPECT_EQ(s->styleTables[0].lines[0].color, (swf::Rgba{0, 0, 255, 255}));
        ASSERT_EQ(s->paths.size(), 1u);
        const auto& p = s->paths[0];
        EXPECT_EQ(p.fill0, 0u);
        EXPECT_EQ(p.fill1, 1u);
        EXPECT_EQ(p.line, 1u);
        const std::vector<Edge> expected{line({10, 20}, {310, 20}), line({310, 20}, {310, 220}),
                                         line({310, 220}, {10, 220}), line({10, 220}, {10, 20})};
        EXPECT_EQ(p.edges, expected);
    }
}

TEST(ShapeDecoder, CurvesAndDiagonalsUseAbsoluteCoordinates) {
    ShapeBuilder sb;
    // Fill index 1 refers to the fill added on the next line.
    sb.setStyles(1, 0, 0);
    sb.fill(solidFill({0, 255, 0, 255}));
    // The builder writes deltas, but the decoded curve and line must come back as the absolute
    // points given here.
    sb.moveTo(-50, 30).curveTo(100, -40, 250, 30).lineTo(-50, 30);
    auto s = loadShape(sb, 2);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->paths.size(), 1u);
    const auto& e = s->paths[0].edges;
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].curved);
    EXPECT_EQ(e[0].from, (Point{-50, 30}));
    EXPECT_EQ(e[0].control, (Point{100, -40}));
    EXPECT_EQ(e[0].to, (Point{250, 30}));
    EXPECT_EQ(e[1], line({250, 30}, {-50, 30}));
    EXPECT_EQ(s->paths[0].fill0, 1u);
}

TEST(ShapeDecoder, LargeDeltasNeedWideFields) {
    ShapeBuilder sb;
    sb.setStyles(0, 0, sb.addLine(solidLine(20, {})));
    // Steps of 60000 twips do not fit in 16-bit signed fields, so the records must use wider bit
    // fields.
    sb.moveTo(-30000, 30000).lineTo(30000, 30000).lineTo(30000, -30000).curveTo(0, -32000, -30000, -30000);
    auto s = loadShape(sb, 1);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->paths.size(), 1u);
    ASSERT_EQ(s->paths[0].edges.size(), 3u);
    EXPECT_EQ(s->paths[0].edges[0].to, (Point{30000, 30000}));
    EXPECT_EQ(s->paths[0].edges[2].to, (Point{-30000, -30000}));
}

// Moving, or changing a style, starts a new path. The pen and any selections not changed carry
// over into it.
TEST(ShapeDecoder, EachStyleChangeOrMoveStartsANewRun) {
    ShapeBuilder sb;
    const uint32_t a = sb.addFill(solidFill({1, 1, 1, 255})), b = sb.addFill(solidFill({2, 2, 2, 255}));
    sb.setStyles(a, b, 0).moveTo(0, 0).lineTo(100, 0);
    sb.setFill0(b).lineTo(100, 100);          // style change without a move continues at the pen
    sb.moveTo(500, 500).lineTo(600, 500);     // move only: styles carry over
    auto s = loadShape(sb, 3);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->paths.size(), 3u);
    EXPECT_EQ(s->paths[0].fill0, a);
    EXPECT_EQ(s->paths[0].fill1, b);
    // The second run keeps fill1 b and starts at the pen position (100,0).
    EXPECT_EQ(s->paths[1].fill0, b);
    EXPECT_EQ(s->paths[1].fill1, b);
    EXPECT_EQ(s->paths[1].edges[0], line({100, 0}, {100, 100}));
    EXPECT_EQ(s->paths[2].fill0, b);
    EXPECT_EQ(s->paths[2].edges[0], line({500, 500}, {600, 500}));
}

// The new style array becomes table 1. Later indices refer to it, so fill 17 is the 17th new fill.
TEST(ShapeDecoder, NewStylesAppendATableUsedByLaterPaths) {
    ShapeBuilder sb;
    sb.setStyles(0, sb.addFill(solidFill({255, 0, 0, 255})), 0).rect(0, 0, 100, 100);
    std::vector<swf::FillStyle> fills;
    for (int i = 0; i < 20; ++i) fills.push_back(solidFill({0, static_cast<uint8_t>(i), 0, 255}));
    sb.newStyles(fills, {solidLine(60, {9, 9, 9, 255})});
    sb.setStyles(0, 17, 1).rect(200, 200, 50, 50);
    auto s = loadShape(sb, 2);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->styleTables.size(), 2u);
    EXPECT_EQ(s->styleTables[1].fills.size(), 20u);
    ASSERT_EQ(s->paths.size(), 2u);
    EXPECT_EQ(s->paths[0].styleTable, 0u);
    EXPECT_EQ(s->paths[1].styleTable, 1u);
    EXPECT_EQ(s->paths[1].fill1, 17u);
    EXPECT_EQ(s->paths[1].line, 1u);
    // Index 17 counts from 1, so it maps to `fills[16]`, whose green value is 16.
    EXPECT_EQ(s->styleTables[1].fills[16].color.g, 16);
    EXPECT_EQ(s->paths[1].edges.front().from, (Point{200, 200}));
}

// A new style array with no selection leaves the following path on table 1 with fill 0, meaning no
// fill.
TEST(ShapeDecoder, NewStylesWithoutSelectionResetsStyles) {
    ShapeBuilder sb;
    sb.setStyles(0, sb.addFill(solidFill({255, 0, 0, 255})), 0).rect(0, 0, 100, 100);
    sb.newStyles({solidFill({0, 0, 255, 255})}, {});
    sb.moveTo(300, 300).lineTo(400, 300);
    auto s = loadShape(sb, 3);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->paths.size(), 2u);
    EXPECT_EQ(s->paths[1].styleTable, 1u);
    EXPECT_EQ(s->paths[1].fill1, 0u);
}

// 300 fills and 256 lines need the extended 16-bit counts. The largest index in each table must
// still resolve.
TEST(ShapeDecoder, ExtendedStyleCounts) {
    ShapeBuilder sb;
    for (int i = 0; i < 300; ++i) sb.addFill(solidFill({static_cast<uint8_t>(i), 0, 0, 255}));
    for (int i = 0; i < 256; ++i) sb.addLine(solidLine(static_cast<uint16_t>(i), {}));
    sb.setStyles(0, 300, 256).rect(0, 0, 10, 10);
    auto s = loadShape(sb, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->styleTables[0].fills.size(), 300u);
    EXPECT_EQ(s->styleTables[0].lines.size(), 256u);
    EXPECT_EQ(s->paths[0].fill1, 300u);
    EXPECT_EQ(s->paths[0].line, 256u);
}

// DefineShape4 is used so the fifteen stops, the focal point, the spread mode and the
// interpolation mode all round-trip.
TEST(ShapeDecoder, Gradients) {
    std::vector<swf::GradientStop> stops;
    for (int i = 0; i < 15; ++i)
        stops.push_back({static_cast<uint8_t>(i * 17), {static_cast<uint8_t>(i), 2, 3, static_cast<uint8_t>(200 + i)}});
    // The matrix has scale, skew and translation parts, so all of them must decode.
    const swf::Matrix m{0.5, 0.25, -0.25, 0.5, 1000, -200};
    ShapeBuilder sb;
    swf::FillStyle linear = gradientFill(FillKind::LinearGradient, stops, m);
    linear.gradient.spread = swf::SpreadMode::Reflect;
    linear.gradient.interpolation = swf::InterpolationMode::LinearRgb;
    swf::FillStyle radial = gradientFill(FillKind::RadialGradient, {{0, {1, 1, 1, 255}}, {255, {9, 9, 9, 0}}});
    radial.gradient.spread = swf::SpreadMode::Repeat;
    swf::FillStyle focal = gradientFill(FillKind::FocalGradient, {{0, {1, 1, 1, 255}}, {128, {5, 5, 5, 5}}});
    focal.gradient.focalPoint = -0.75f;
    sb.fill(linear).fill(radial).fill(focal);
    sb.setStyles(0, 1, 0).rect(0, 0, 10, 10);
    auto s = loadShape(sb, 4);
    ASSERT_TRUE(s);
    const auto& f = s->styleTables[0].fills;
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], linear);
    EXPECT_EQ(f[1], radial);
    EXPECT_EQ(f[2], focal);
}

// In version 2 gradient stops are read as RGB, so each stop comes back with alpha 255.
TEST(ShapeDecoder, GradientColoursAreRgbBeforeDefineShape3) {
    ShapeBuilder sb;
    sb.fill(gradientFill(FillKind::LinearGradient, {{0, {10, 20, 30, 255}}, {255, {40, 50, 60, 255}}}));
    sb.fill(solidFill({7, 8, 9, 255}));
    sb.setStyles(0, 2, 0).rect(0, 0, 10, 10);
    auto s = loadShape(sb, 2);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->styleTables[0].fills[0].gradient.stops[1].color, (swf::Rgba{40, 50, 60, 255}));
    EXPECT_EQ(s->styleTables[0].fills[1].color, (swf::Rgba{7, 8, 9, 255}));
}

// The four bitmap kinds share one id and matrix, so only the kind differs. Id 0xFFFF must be kept
// as written.
TEST(ShapeDecoder, BitmapFills) {
    ShapeBuilder sb;
    const FillKind kinds[] = {FillKind::RepeatingBitmap, FillKind::ClippedBitmap,
                              FillKind::NonSmoothedRepeatingBitmap, FillKind::NonSmoothedClippedBitmap};
    for (FillKind k : kinds) sb.fill(bitmapFill(7, k, swf::Matrix{20, 0, 0, 20, 100, 200}));
    sb.fill(bitmapFill(0xFFFF, FillKind::ClippedBitmap));
    sb.setStyles(0, 1, 0).rect(0, 0, 10, 10);
    auto s = loadShape(sb, 3);
    ASSERT_TRUE(s);
    const auto& f = s->styleTables[0].fills;
    ASSERT_EQ(f.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f[i].kind, kinds[i]);
        EXPECT_EQ(f[i].bitmapId, 7);
        EXPECT_EQ(f[i].matrix, (swf::Matrix{20, 0, 0, 20, 100, 200}));
    }
    EXPECT_EQ(f[4].bitmapId, 0xFFFF);
}

// The first line style sets every LineStyle2 join, cap, scaling and hinting option. The second
// uses a gradient fill in place of a colour.
TEST(ShapeDecoder, LineStyle2AndShape4Flags) {
    swf::LineStyle miter = solidLine(100, {1, 2, 3, 4});
    miter.join = swf::JoinStyle::Miter;
    miter.miterLimit = 2.5f;
    miter.startCap = swf::CapStyle::None;
    miter.endCap = swf::CapStyle::Square;
    miter.noHScale = true;
    miter.pixelHinting = true;
    miter.noClose = true;
    swf::LineStyle filled = solidLine(60, {});
    filled.join = swf::JoinStyle::Bevel;
    filled.noVScale = true;
    filled.hasFill = true;
    filled.fill = gradientFill(FillKind::LinearGradient, {{0, {1, 1, 1, 255}}, {255, {2, 2, 2, 255}}});
    ShapeBuilder sb;
    sb.line(miter).line(filled).setStyles(0, 0, 2).moveTo(0, 0).lineTo(100, 100);
    Shape4Options o;
    o.edgeBounds = swf::Rect{0, 100, 0, 100};
    o.fillWindingRule = true;
    o.nonScalingStrokes = true;
    auto s = loadShape(sb, 4, o);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->edgeBounds, (swf::Rect{0, 100, 0, 100}));
    EXPECT_TRUE(s->usesFillWindingRule);
    // The two stroke flags must follow the options passed, not be inferred from the line styles.
    EXPECT_TRUE(s->usesNonScalingStrokes);
    EXPECT_FALSE(s->usesScalingStrokes);
    const auto& l = s->styleTables[0].lines;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], miter);
    EXPECT_EQ(l[1].fill, filled.fill);
    EXPECT_TRUE(l[1].hasFill);
    EXPECT_TRUE(l[1].noVScale);
    EXPECT_EQ(l[1].join, swf::JoinStyle::Bevel);
}

TEST(ShapeDecoder, StyleIndexPastTheTableBecomesNone) {
    ShapeBuilder sb;
    sb.addFill(solidFill({}));
    sb.addFill(solidFill({}));
    sb.addFill(solidFill({}));  // three fills: two-bit indices can still say 3...
    sb.setStyles(0, 3, 0).rect(0, 0, 10, 10);
    Bytes body = defineShape(1, 3, {0, 10, 0, 10}, sb).body;
    // ...so drop the last fill from the array (count byte follows id and rect)
    // and shorten the array: the index now points past the table.
    const size_t countAt = 2 + encodeRect({0, 10, 0, 10}).size();
    ASSERT_EQ(body[countAt], 3);
    body[countAt] = 2;
    body.erase(body.begin() + countAt + 1 + 2 * 5, body.begin() + countAt + 1 + 3 * 5);
    auto m = formattest::loadTags({rawTag(tagcode::DefineShape3, body)});
    auto s = m->get<swf::ShapeDefinition>(1);
    ASSERT_TRUE(s);
    // Fill index 3 now points past the two remaining fills. It becomes 0 and a DefineShape3
    // diagnostic is recorded.
    EXPECT_EQ(s->paths[0].fill1, 0u);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineShape3));
}

// One fill entry with an unrecognised type means the styles cannot be read. The whole shape is
// left undefined and reported.
TEST(ShapeDecoder, UnknownFillTypeSkipsTheShape) {
    Bytes body = ByteWriter().u16(1).raw(encodeRect({0, 10, 0, 10})).u8(1).u8(0x77).u8(0).take();
    auto m = formattest::loadTags({rawTag(tagcode::DefineShape, body)});
    EXPECT_EQ(m->find(1), nullptr);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineShape));
}

TEST(ShapeDecoder, RecordsCutShortKeepEdgesReadSoFar) {
    ShapeBuilder sb;
    sb.setStyles(0, sb.addFill(solidFill({})), 0).rect(0, 0, 1000, 1000);
    Bytes body = defineShape(1, 1, {0, 1000, 0, 1000}, sb).body;
    // Removing the last four bytes cuts into the shape records. The edges read before the cut are
    // kept: at least one, but fewer than the rectangle's four.
    body.resize(body.size() - 4);
    auto m = formattest::loadTags({rawTag(tagcode::DefineShape, body)});
    auto s = m->get<swf::ShapeDefinition>(1);
    ASSERT_TRUE(s);
    ASSERT_EQ(s->paths.size(), 1u);
    EXPECT_GE(s->paths[0].edges.size(), 1u);
    EXPECT_LT(s->paths[0].edges.size(), 4u);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineShape));
}

