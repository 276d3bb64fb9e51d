// Lines whose start and end caps differ: each end gets its own cap, in device
// pixels, and only open subpaths get caps.

#include "RenderFixtures.h"

namespace swf::test {
namespace {

LineStyle cappedStyle(CapStyle start, CapStyle end, uint16_t width = 200, Rgba color = kBlack) {
    LineStyle ls;
    ls.width = width;
    ls.color = color;
    ls.startCap = start;
    ls.endCap = end;
    return ls;
}

const char* capName(CapStyle cap) {
    switch (cap) {
    case CapStyle::Round: return "round";
    case CapStyle::None: return "none";
    case CapStyle::Square: return "square";
    }
    return "?";
}

bool isBlack(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0; }
bool isWhite(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }

// Checks the cap of a horizontal line of half-width `r` px whose axis runs
// along the pixel boundary `axisY` and that ends at the pixel boundary `endX`,
// going on in direction `dir` (+1 right, -1 left) beyond the end.
::testing::AssertionResult hasCap(const QImage& img, int endX, int dir, int axisY, int r, CapStyle want) {
    auto column = [&](int k) { return dir > 0 ? endX + k : endX - 1 - k; };  // k px past the end
    int reach = 0;
    while (reach < 3 * r && !isWhite(img, column(reach), axisY)) ++reach;
    // A cell just inside both the disc and the square; one in the square's corner only.
    const int half = r / 2;
    const bool inner = isBlack(img, column(half), axisY - half - 1);
    const bool corner = isBlack(img, column(r - 1), axisY - r);
    const bool cornerWhite = isWhite(img, column(r - 1), axisY - r);
    bool ok = false;
    switch (want) {
    case CapStyle::None: ok = reach == 0 && isWhite(img, column(half), axisY - half - 1) && cornerWhite; break;
    case CapStyle::Round: ok = reach == r && inner && cornerWhite; break;
    case CapStyle::Square: ok = reach == r && inner && corner; break;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "end at x=" << endX << " dir " << dir << " want " << capName(want)
                                         << ": reach " << reach << " inner " << inner << " corner " << corner;
}

constexpr CapStyle kCaps[] = {CapStyle::Round, CapStyle::None, CapStyle::Square};

TEST(LineCap, EachEndOfEachOpenSubpathGetsItsOwnCap) {
    // Two subpaths of one style, 10 px wide, from x 30 to 70 px: the upper one
    // drawn rightwards, the lower one leftwards (its start is on the right).
    for (CapStyle start : kCaps) {
        for (CapStyle end : kCaps) {
            auto shape = makeShape({}, {styledPath({lineEdge(600, 400, 1400, 400)}, 0, 0, 1),
                                        styledPath({lineEdge(1400, 1000, 600, 1000)}, 0, 0, 1)},
                                   {cappedStyle(start, end)});
            RenderHarness h(100, 70);
            // The second frame draws the shape from its cached image.
            for (int frame = 1; frame <= 2; ++frame) {
                const QImage& img = h.render({shapeItem(shape)});
                SCOPED_TRACE(::testing::Message() << capName(start) << "/" << capName(end) << " frame " << frame);
                EXPECT_TRUE(hasCap(img, 30, -1, 20, 5, start));
                EXPECT_TRUE(hasCap(img, 70, +1, 20, 5, end));
                EXPECT_TRUE(hasCap(img, 70, +1, 50, 5, start));
                EXPECT_TRUE(hasCap(img, 30, -1, 50, 5, end));
                EXPECT_TRUE(isBlack(img, 50, 16) && isBlack(img, 50, 24));  // the line itself
            }
        }
    }
}

TEST(LineCap, CapsFollowTheStrokeWidthInDevicePixels) {
    struct Case {
        uint16_t width;
        double sx, sy;
        bool noScale;
        int r;  // half the drawn width, px
    } cases[] = {{200, 2, 2, false, 10}, {200, 2, 2, true, 5}, {400, 0.5, 0.5, false, 5},
                 {200, 4, 0.25, false, 5}};  // non-uniform scaling keeps round caps circular
    for (const Case& c : cases) {
        LineStyle ls = cappedStyle(CapStyle::Round, CapStyle::Square, c.width);
        ls.noHScale = ls.noVScale = c.noScale;
        // From x 30 to 70 px at y 30 px after the object's matrix.
        auto shape = makeShape({}, {styledPath({lineEdge(600 / c.sx, 600 / c.sy, 1400 / c.sx, 600 / c.sy)}, 0, 0, 1)},
                               {ls});
        RenderHarness h(100, 60);
        const QImage& img = h.render({shapeItem(shape, Matrix::scale(c.sx, c.sy))});
        SCOPED_TRACE(::testing::Message() << "scale " << c.sx << "x" << c.sy << " noScale " << c.noScale);
        EXPECT_TRUE(hasCap(img, 30, -1, 30, c.r, CapStyle::Round));
        EXPECT_TRUE(hasCap(img, 70, +1, 30, c.r, CapStyle::Square));
        EXPECT_TRUE(isBlack(img, 50, 30 - c.r) && isWhite(img, 50, 30 - c.r - 1));
    }
}

TEST(LineCap, HairlineCapsReachHalfAPixel) {
    // Width 0 strokes one pixel wide; along row 30 (axis at y 30.5 px).
    auto shape = makeShape({}, {styledPath({lineEdge(600, 610, 1400, 610)}, 0, 0, 1)},
                           {cappedStyle(CapStyle::Square, CapStyle::None, 0)});
    RenderHarness h(100, 60);
    const QImage& img = h.render({shapeItem(shape)});
    EXPECT_EQ(countNonWhite(img, 50, 0, 51, 60), 1);
    EXPECT_TRUE(colorNear(img, 50, 30, kBlack, 2));
    EXPECT_TRUE(colorNear(img, 29, 30, {128, 128, 128, 255}, 3));  // half the pixel past the start
    EXPECT_TRUE(isWhite(img, 28, 30));
    EXPECT_TRUE(isWhite(img, 70, 30));
}

TEST(LineCap, NoSeamWhereACapMeetsTheStroke) {
    // The ends fall mid-pixel (x 30.5 and 70.5 px), so the stroke and each cap
    // cover parts of the same pixels; they must add up to the line's colour.
    for (Rgba color : {kBlack, Rgba{255, 0, 0, 128}}) {
        auto shape = makeShape({}, {styledPath({lineEdge(610, 600, 1410, 600)}, 0, 0, 1)},
                               {cappedStyle(CapStyle::Round, CapStyle::Square, 200, color)});
        RenderHarness h(100, 60);
        const QImage& img = h.render({shapeItem(shape)});
        const Rgba mid = pixelAt(img, 50, 30);
        EXPECT_TRUE(colorNear(img, 30, 30, mid, 2)) << "alpha " << int(color.a);
        EXPECT_TRUE(colorNear(img, 70, 30, mid, 2)) << "alpha " << int(color.a);
        EXPECT_TRUE(colorNear(img, 30, 26, mid, 2)) << "alpha " << int(color.a);
    }
}

TEST(LineCap, CurvedEndsCapAlongTheirTangent) {
    // From (30,30) px curving to (60,60) px: it leaves rightwards and arrives downwards.
    auto shape = makeShape({}, {styledPath({curveEdge(600, 600, 1200, 600, 1200, 1200)}, 0, 0, 1)},
                           {cappedStyle(CapStyle::Round, CapStyle::Square)});
    RenderHarness h(100, 100);
    const QImage& img = h.render({shapeItem(shape)});
    EXPECT_TRUE(isBlack(img, 26, 30));  // round start: 5 px to the left
    EXPECT_TRUE(isWhite(img, 24, 30));
    EXPECT_TRUE(isBlack(img, 60, 64));  // square end: 5 px below, full width
    EXPECT_TRUE(isBlack(img, 55, 64) && isBlack(img, 64, 64));
    EXPECT_TRUE(isWhite(img, 60, 66));
    EXPECT_TRUE(isWhite(img, 66, 60));
}

TEST(LineCap, ClosedSubpathsGetNoCaps) {
    // A closed square outline looks the same whatever its caps.
    auto outline = [](CapStyle start, CapStyle end) {
        auto shape = makeShape({}, {styledPath(rectEdges(400, 400, 1200, 1200), 0, 0, 1)},
                               {cappedStyle(start, end)});
        RenderHarness h(80, 80);
        return h.render({shapeItem(shape)}).copy();
    };
    const QImage plain = outline(CapStyle::None, CapStyle::None);
    const QImage mixed = outline(CapStyle::Square, CapStyle::Round);
    int differing = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (!colorNear(mixed, x, y, pixelAt(plain, x, y), 2)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_TRUE(isWhite(mixed, 13, 20));  // nothing sticks out past the start corner
}

}  // namespace
}  // namespace swf::test
