// Strokes: hairlines, widths under the object matrix, non-scaling lines, caps, colour.

#include "RenderFixtures.h"

namespace swf::test {
namespace {

LineStyle lineStyle(uint16_t width, Rgba color = kBlack) {
    LineStyle ls;
    ls.width = width;
    ls.color = color;
    return ls;
}

// A horizontal line from x0 to x1 at height y (twips), drawn with `ls`.
std::shared_ptr<ShapeDefinition> horizontalLine(double x0, double x1, double y, LineStyle ls) {
    return makeShape({}, {styledPath({lineEdge(x0, y, x1, y)}, 0, 0, 1)}, {ls});
}

// Rows of column x that are not white.
int paintedRows(const QImage& img, int x) { return countNonWhite(img, x, 0, x + 1, img.height()); }

TEST(LineRender, ThinLinesAreOnePixelHairlines) {
    struct Case {
        uint16_t width;
        double scale;
    } cases[] = {{0, 1}, {10, 1}, {19, 1}, {100, 0.1}};
    for (const Case& c : cases) {
        RenderHarness h(40, 40);
        // Centred on pixel row 10 after scaling.
        const double y = 210 / c.scale;
        const QImage& img = h.render({shapeItem(horizontalLine(100 / c.scale, 700 / c.scale, y,
                                                               lineStyle(c.width)),
                                                Matrix::scale(c.scale, c.scale))});
        EXPECT_EQ(paintedRows(img, 20), 1) << "width " << c.width << " scale " << c.scale;
        EXPECT_TRUE(colorNear(img, 20, 10, kBlack, 30)) << "width " << c.width;
    }
}

TEST(LineRender, ThickLineWidthFollowsTheMatrixUnlessNonScaling) {
    struct Case {
        double scale;
        bool noScale;
        int fullRows, paintedRows;  // in the column through the line's middle
    } cases[] = {{1, false, 10, 10}, {2, false, 20, 20}, {0.5, false, 4, 6}, {2, true, 10, 10}};
    for (const Case& c : cases) {
        LineStyle ls = lineStyle(200);  // 10 px
        ls.noHScale = ls.noVScale = c.noScale;
        ls.startCap = ls.endCap = CapStyle::None;
        RenderHarness h(80, 80);
        // The line is centred on y = 40 px whatever the scale (5 px: 37.5..42.5).
        const QImage& img = h.render({shapeItem(
            horizontalLine(200 / c.scale, 1400 / c.scale, 800 / c.scale, ls), Matrix::scale(c.scale, c.scale))});
        int full = 0;
        for (int y = 0; y < 80; ++y)
            if (pixelAt(img, 40, y) == kBlack) ++full;
        EXPECT_EQ(full, c.fullRows) << "scale " << c.scale << " noScale " << c.noScale;
        EXPECT_EQ(paintedRows(img, 40), c.paintedRows) << "scale " << c.scale;
    }
}

TEST(LineRender, CapStyles) {
    auto endReach = [](CapStyle cap) {
        LineStyle ls = lineStyle(200);
        ls.startCap = ls.endCap = cap;
        RenderHarness h(60, 40);
        const QImage& img = h.render({shapeItem(horizontalLine(400, 800, 400, ls))});  // x 20..40 px
        return countNonWhite(img, 40, 20, 60, 21);  // painted pixels right of the end, on the axis
    };
    EXPECT_EQ(endReach(CapStyle::None), 0);
    EXPECT_EQ(endReach(CapStyle::Round), 5);
    EXPECT_EQ(endReach(CapStyle::Square), 5);
}

TEST(LineRender, LineColourAlphaAndColourTransform) {
    ColorTransform cx;
    cx.bAdd = 255;
    RenderHarness h(40, 40);
    const QImage& img = h.render({shapeItem(horizontalLine(100, 700, 400, lineStyle(200, {255, 0, 0, 128})),
                                            {}, cx)});
    // Red at half alpha plus full blue, over white.
    EXPECT_TRUE(colorNear(img, 20, 20, {255, 127, 255, 255}, 3));
}

TEST(LineRender, FillStyledLineUsesItsFill) {
    LineStyle ls = lineStyle(200);
    ls.hasFill = true;
    ls.fill.kind = FillKind::LinearGradient;
    const double s = 600 / 32768.0;
    ls.fill.matrix = {s, 0, 0, s, 400, 400};  // red at x = 5 px, blue at x = 35 px
    ls.fill.gradient.stops = {{0, kRed}, {255, kBlue}};
    ls.startCap = ls.endCap = CapStyle::None;
    RenderHarness h(40, 40);
    const QImage& img = h.render({shapeItem(horizontalLine(100, 700, 400, ls))});
    EXPECT_TRUE(colorNear(img, 6, 20, kRed, 20));
    EXPECT_TRUE(colorNear(img, 33, 20, kBlue, 20));
}

}  // namespace
}  // namespace swf::test
