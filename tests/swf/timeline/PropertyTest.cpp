// Properties scripts read and write: transforms decomposed and kept as the
// player keeps them, sizes from bounds, paths and movie-wide values.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

// Reads a property as a number; std::get throws if the property holds a string or a bool.
double num(MovieInstance& instance, ObjectHandle h, Property p) {
    return std::get<double>(*instance.property(h, p));
}

// Shape 1 is 200 x 200 twips (10 x 10 pixels) from the origin.
struct Fixture {
    // Declared before shape so that it is built first; shape's initializer reads its first child.
    MovieInstance instance{MovieBuilder().shape(1).frames({frame({place(1, 1)})}).build()};
    ObjectHandle shape = instance.children(instance.root()).at(0);
};

struct Write {
    Property property;
    double value;
};
// A table row: writes are applied in order, then each read is checked within 1e-5 and the matrix
// field by field within 1e-9.
struct RoundTrip {
    const char* what;
    std::vector<Write> writes;
    std::vector<Write> reads;  // expected afterwards
    Matrix matrix;             // expected matrix
};

class PropertyRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PropertyRoundTrip, ReadsBackWhatWasWrittenAndBuildsTheMatrix) {
    const RoundTrip& c = GetParam();
    Fixture f;
    for (const Write& w : c.writes) ASSERT_TRUE(f.instance.setProperty(f.shape, w.property, w.value));
    for (const Write& r : c.reads)
        EXPECT_NEAR(num(f.instance, f.shape, r.property), r.value, 1e-5) << c.what << " property " << int(r.property);
    const Matrix m = *f.instance.matrix(f.shape);
    const Matrix& e = c.matrix;
    for (auto [got, want] : {std::pair{m.a, e.a}, {m.b, e.b}, {m.c, e.c}, {m.d, e.d}, {m.tx, e.tx}, {m.ty, e.ty}})
        EXPECT_NEAR(got, want, 1e-9) << c.what;
}

// cos 45 and sin 45 degrees.
const double kHalf = std::sqrt(0.5);

// Positions are pixels at 20 twips each: 12.5 and -3 give 250 and -60. "rotation keeps scales" is
// worked as a = 2 cos 90 = 0, b = 2 sin 90 = 2, c = -sin 90 = -1, d = 0. A 10 px square turned 45
// degrees has a box 10 * sqrt 2 px wide, and a width of 25 px on a 10 px shape is an x scale of
// 250.
INSTANTIATE_TEST_SUITE_P(
    Table, PropertyRoundTrip,
    ::testing::Values(
        RoundTrip{"position", {{Property::X, 12.5}, {Property::Y, -3}}, {{Property::X, 12.5}, {Property::Y, -3}},
                  Matrix::translate(250, -60)},
        RoundTrip{"rotation keeps scales",
                  {{Property::XScale, 200}, {Property::Rotation, 90}},
                  {{Property::XScale, 200}, {Property::YScale, 100}, {Property::Rotation, 90}},
                  {0, 2, -1, 0, 0, 0}},
        RoundTrip{"scale keeps rotation",
                  {{Property::Rotation, 45}, {Property::YScale, 50}},
                  {{Property::Rotation, 45}, {Property::YScale, 50}},
                  {kHalf, kHalf, -0.5 * kHalf, 0.5 * kHalf, 0, 0}},
        RoundTrip{"negative x scale reads back negative",
                  {{Property::XScale, -50}},
                  {{Property::XScale, -50}, {Property::Rotation, 0}},
                  {-0.5, 0, 0, 1, 0, 0}},
        RoundTrip{"negative scale then rotation",
                  {{Property::XScale, -100}, {Property::Rotation, 90}},
                  {{Property::XScale, -100}, {Property::Rotation, 90}},
                  {0, -1, -1, 0, 0, 0}},
        RoundTrip{"rotation wraps into -180..180", {{Property::Rotation, 270}}, {{Property::Rotation, -90}},
                  {0, -1, 1, 0, 0, 0}},
        RoundTrip{"width of a rotated clip is its box in the parent",
                  {{Property::Rotation, 45}},
                  {{Property::Width, 10 * 2 * kHalf}, {Property::Height, 10 * 2 * kHalf}},
                  {kHalf, kHalf, -kHalf, kHalf, 0, 0}},
        RoundTrip{"setting width scales x", {{Property::Width, 25}}, {{Property::Width, 25}, {Property::XScale, 250}},
                  {2.5, 0, 0, 1, 0, 0}},
        RoundTrip{"alpha", {{Property::Alpha, 30}}, {{Property::Alpha, 30}}, {}}));

TEST(Property, TimelineMatrixIsDecomposedIncludingSkew) {
    // Rotation is atan2(b, a) = 90, x scale is the length of (a, b) = 3, y scale is the length of
    // (c, d) = 2, and tx 40 twips is X 2 px.
    PlaceCommand p = place(1, 1, Matrix{0, 3, -2, 0, 40, 60});  // turned 90 degrees, scaled 3 x 2
    MovieInstance instance(MovieBuilder().shape(1).frames({frame({p})}).build());
    const ObjectHandle h = instance.children(instance.root()).at(0);
    EXPECT_NEAR(num(instance, h, Property::Rotation), 90, 1e-9);
    EXPECT_NEAR(num(instance, h, Property::XScale), 300, 1e-9);
    EXPECT_NEAR(num(instance, h, Property::YScale), 200, 1e-9);
    EXPECT_NEAR(num(instance, h, Property::X), 2, 1e-9);
    // Changing the rotation keeps a skew the timeline gave.
    PlaceCommand skewed = place(1, 1, Matrix{1, 0, 1, 1, 0, 0});
    MovieInstance other(MovieBuilder().shape(1).frames({frame({skewed})}).build());
    const ObjectHandle s = other.children(other.root()).at(0);
    other.setProperty(s, Property::Rotation, 0.0);
    const Matrix m = *other.matrix(s);
    EXPECT_NEAR(m.a, 1, 1e-9);
    EXPECT_NEAR(m.b, 0, 1e-9);
    EXPECT_NEAR(m.c, 1, 1e-9);
    EXPECT_NEAR(m.d, 1, 1e-9);
}

// NaN and a non-numeric string are refused. The numeric string "4" is taken as 4. TotalFrames and
// Target cannot be written.
TEST(Property, BadValuesAreIgnoredAndReadOnlyPropertiesRefuseWrites) {
    Fixture f;
    EXPECT_FALSE(f.instance.setProperty(f.shape, Property::X, std::nan("")));
    EXPECT_FALSE(f.instance.setProperty(f.shape, Property::X, std::string("abc")));
    EXPECT_TRUE(f.instance.setProperty(f.shape, Property::X, std::string("4")));
    EXPECT_EQ(num(f.instance, f.shape, Property::X), 4);
    EXPECT_FALSE(f.instance.setProperty(f.shape, Property::TotalFrames, 3.0));
    EXPECT_FALSE(f.instance.setProperty(f.shape, Property::Target, std::string("/x")));
}

// Quality is movie-wide: it is set through the clip and read from the root. HighQuality 0 reads as
// "LOW", and "best" reads back as HighQuality 2.
TEST(Property, NamesTargetsFramesAndMovieWideValues) {
    auto movie = MovieBuilder().shape(1).sprite(10, {frame({place(1, 1)}), frame()})
                     .frames({frame({place(1, 10)})}).build();
    MovieInstance instance(movie);
    const ObjectHandle clip = instance.children(instance.root()).at(0);
    ASSERT_TRUE(instance.setProperty(clip, Property::Name, std::string("renamed")));
    EXPECT_EQ(instance.childByName(instance.root(), "renamed"), clip);
    EXPECT_EQ(std::get<std::string>(*instance.property(clip, Property::Target)), "/renamed");
    EXPECT_EQ(num(instance, clip, Property::TotalFrames), 2);
    EXPECT_EQ(num(instance, clip, Property::FramesLoaded), 2);
    instance.setProperty(clip, Property::HighQuality, 0.0);
    EXPECT_EQ(std::get<std::string>(*instance.property(instance.root(), Property::Quality)), "LOW");
    EXPECT_FALSE(instance.setProperty(clip, Property::Quality, std::string("fancy")));
    instance.setProperty(clip, Property::Quality, std::string("best"));
    EXPECT_EQ(num(instance, clip, Property::HighQuality), 2);
    // The mouse in the clip's own space.
    instance.setProperty(clip, Property::X, 10.0);
    instance.setProperty(clip, Property::XScale, 200.0);
    // The clip sits at 200 twips with x scale 2, so a mouse at (600, 100) twips is ((600 - 200) /
    // 2, 100) = (200, 100) twips local, which is (10, 5) px.
    instance.setMousePosition({20 * 30, 20 * 5});
    EXPECT_EQ(num(instance, clip, Property::XMouse), 10);
    EXPECT_EQ(num(instance, clip, Property::YMouse), 5);
    EXPECT_EQ(std::get<bool>(*instance.property(clip, Property::Visible)), true);
}

// A 200 x 200 twip square filled solid, from the origin.
std::shared_ptr<const ShapeDefinition> filledSquare(uint16_t id) {
    // fill1 = 1 picks the first fill of style table 0; the (i + 1) % 4 index ends the last edge
    // back at the first corner.
    auto s = std::make_shared<ShapeDefinition>();
    s->id = id;
    s->bounds = s->edgeBounds = {0, 200, 0, 200};
    s->styleTables.resize(1);
    s->styleTables[0].fills.resize(1);
    StyledPath path;
    path.fill1 = 1;
    const Point corners[] = {{0, 0}, {200, 0}, {200, 200}, {0, 200}};
    for (int i = 0; i < 4; ++i) path.edges.push_back(Edge{corners[i], {}, corners[(i + 1) % 4], false});
    s->paths.push_back(path);
    return s;
}

// The clip matrix doubles and moves by 2000 twips. The square spans local x 50..250, which is
// stage x 2100..2500, and the mask spans local x 0..100. mask.clipDepth 3 puts the square at depth
// 2 under the mask.
TEST(Property, BoundsConversionsAndHitTests) {
    // A clip at (100, 0) px scaled 2x holding square 1 at local x 50..250
    // twips, under a mask (square 2 squeezed to 0..100).
    auto mask = place(1, 2, Matrix::scale(0.5, 1));
    mask.clipDepth = 3;
    auto movie = std::const_pointer_cast<Movie>(
        MovieBuilder().sprite(10, {frame({mask, place(2, 1, Matrix::translate(50, 0))})})
            .frames({frame({place(1, 10, Matrix{2, 0, 0, 2, 2000, 0})})}).build());
    movie->dictionary[1] = filledSquare(1);
    movie->dictionary[2] = filledSquare(2);
    MovieInstance instance(movie);
    const ObjectHandle clip = instance.children(instance.root()).at(0);
    const Bounds b = instance.bounds(clip, {});
    EXPECT_EQ(b.xMin, 2100);  // the mask's area does not count
    EXPECT_EQ(b.xMax, 2500);
    EXPECT_EQ(b.yMax, 400);
    const Bounds local = instance.bounds(clip, clip);
    EXPECT_EQ(local.xMin, 50);
    EXPECT_EQ(local.xMax, 250);
    // Local (100, 0) maps to 2000 + 2 * 100 = 2200.
    EXPECT_EQ(instance.localToGlobal(clip, {100, 0}), (Point{2200, 0}));
    EXPECT_EQ(instance.globalToLocal(clip, {2200, 0}), (Point{100, 0}));
    // Local x 75: square and mask; 150: square only, masked away; 400: nothing.
    EXPECT_TRUE(instance.hitTest(clip, {2150, 100}, true));
    EXPECT_FALSE(instance.hitTest(clip, {2300, 100}, true));
    // With false the test uses only the bounds, so a point the mask cuts away still hits.
    EXPECT_TRUE(instance.hitTest(clip, {2300, 100}, false));
    EXPECT_FALSE(instance.hitTest(clip, {2800, 100}, false));
    // Index 1, because the mask at depth 1 is the first child.
    const ObjectHandle square = instance.children(clip).at(1);
    EXPECT_TRUE(instance.hitTest(clip, square));
}

// A ring written the way authoring tools write it (the inner square in the
// outer's direction with the fill on its other side) and a hairline below it.
std::shared_ptr<const ShapeDefinition> ringAndHairline() {
    // The inner square runs the outer's way with fill0 set, so the fill lies outside it and
    // 100..300 is a hole. The line's width 0 makes a hairline at y 600.
    auto s = std::make_shared<ShapeDefinition>();
    s->id = 3;
    s->bounds = Rect{0, 400, 0, 700};
    s->styleTables.resize(1);
    s->styleTables[0].fills.resize(1);
    s->styleTables[0].lines.resize(1);
    s->styleTables[0].lines[0].width = 0;
    auto square = [](double lo, double hi) {
        const Point c[] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
        std::vector<Edge> edges;
        for (int i = 0; i < 4; ++i) edges.push_back(Edge{c[i], {}, c[(i + 1) % 4], false});
        return edges;
    };
    StyledPath outer, inner, line;
    outer.fill1 = 1;
    outer.edges = square(0, 400);
    inner.fill0 = 1;
    inner.edges = square(100, 300);
    line.line = 1;
    line.edges.push_back(Edge{{0, 600}, {}, {400, 600}, false});
    s->paths = {outer, inner, line};
    return s;
}

// Cases, worked: (800, 800) is local (200, 200), inside the hole. (1300, 800) is local x 325,
// between 300 and 400. The hairline is at stage y 2400. 2408 is 8 twips (0.4 px) away and hits;
// 2430 is 30 twips (1.5 px) away and misses, measured on the stage and not in local space.
TEST(Property, ShapeHitTestsFollowFillsAndHairlinesOnTheStage) {
    // The clip is drawn 4x: local (x, y) twips are stage (4x, 4y).
    auto movie = std::const_pointer_cast<Movie>(MovieBuilder()
                                                    .sprite(10, {frame({place(1, 3)})})
                                                    .frames({frame({place(1, 10, Matrix::scale(4, 4))})})
                                                    .build());
    movie->dictionary[3] = ringAndHairline();
    MovieInstance instance(movie);
    const ObjectHandle clip = instance.children(instance.root()).at(0);
    struct Case {
        const char* where;
        Point stage;
        bool hit;
    };
    const Case cases[] = {
        {"on the ring", {200, 200}, true},
        {"in the hole", {800, 800}, false},
        {"on the ring's inner side", {1300, 800}, true},
        {"on the hairline", {800, 2400}, true},
        {"0.4 px from the hairline", {800, 2408}, true},
        {"1.5 px from the hairline (a pixel wide at any scale)", {800, 2430}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(instance.hitTest(clip, c.stage, true), c.hit) << c.where;
}

}  // namespace
}  // namespace timelinetest
