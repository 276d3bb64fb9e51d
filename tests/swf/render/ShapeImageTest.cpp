// Shapes drawn the same way on consecutive frames are copied from device-space
// images, blitting only the rows' covered parts and copying their opaque runs:
// the picture must be the one drawn directly (exactly, where no mask applies).

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "RenderFixtures.h"
#include "swf/render/ShapeSprite.h"

namespace swf::test {
namespace {

using Kind = DrawItem::Kind;

TEST(ShapeImage, RowsFindTheCoveredPartAndTheLongestOpaqueRun) {
    struct Case {
        std::vector<uint8_t> alphas;
        SpriteRow want;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {4, 4, 4, 4}},                            // empty: nothing to draw
        {{0, 128, 255, 255, 40, 0}, {1, 5, 2, 4}},               // edge, inside, edge
        {{255, 255, 0, 255, 255, 255, 128}, {0, 7, 3, 6}},       // a hole: the longer run wins
        {{0, 10, 20, 0, 30, 0}, {1, 5, 1, 1}},                   // nothing opaque
    };
    for (const Case& c : cases) {
        QImage image(int(c.alphas.size()), 1, QImage::Format_ARGB32_Premultiplied);
        for (size_t x = 0; x < c.alphas.size(); ++x)
            image.setPixel(int(x), 0, uint32_t(c.alphas[x]) << 24 | uint32_t(c.alphas[x] / 2));
        const std::vector<SpriteRow> rows = measureSpriteRows(image);
        ASSERT_EQ(rows.size(), 1u);
        const SpriteRow& r = rows[0];
        EXPECT_EQ(r.begin, c.want.begin);
        EXPECT_EQ(r.end, c.want.end);
        EXPECT_EQ(r.solidEnd - r.solidBegin, c.want.solidEnd - c.want.solidBegin);
        if (c.want.solidEnd > c.want.solidBegin) {
            EXPECT_EQ(r.solidBegin, c.want.solidBegin);
        }
    }
}

// Cutting an image to its covered part keeps the rows it measured, moved:
// the same rows as measuring the cut image again.
TEST(ShapeImage, RowsOfTheCutImageAreTheMeasuredRowsMoved) {
    QImage image(9, 6, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    const int alphas[6][9] = {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 90, 255, 255, 0, 0, 0, 0},
                              {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 255, 255, 0, 255, 255, 255, 40, 0},
                              {0, 0, 0, 0, 20, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}};
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) image.setPixel(x, y, uint32_t(alphas[y][x]) << 24);
    const std::vector<SpriteRow> rows = measureSpriteRows(image);
    const QRect used = coveredRect(rows);
    ASSERT_EQ(used, QRect(1, 1, 7, 4));
    EXPECT_EQ(cropSpriteRows(rows, used), measureSpriteRows(image.copy(used)));
}

// Blobs without lines (lines are drawn over their fill, which an image
// composites in another order): an opaque square with a hole, a translucent
// radial gradient, and a gradient that fades out.
std::vector<DrawItem> stillScene() {
    std::vector<DrawItem> items;
    std::vector<StyledPath> ring = {styledPath(rectEdges(100, 100, 1300, 1100), 0, 1),
                                    styledPath(rectEdges(500, 400, 800, 700), 0, 1)};
    items.push_back(shapeItem(makeShape({solidFill({200, 40, 40, 255})}, ring), Matrix::translate(37, 11)));
    FillStyle radial;
    radial.kind = FillKind::RadialGradient;
    radial.matrix = Matrix::scale(0.03, 0.03);
    radial.gradient.stops = {{0, {0, 0, 255, 255}}, {200, {0, 200, 90, 120}}, {255, {250, 250, 0, 255}}};
    items.push_back(shapeItem(makeShape({radial}, {styledPath({curveEdge(-500, 0, 0, -700, 500, 0),
                                                                curveEdge(500, 0, 0, 600, -500, 0)},
                                                               0, 1)}),
                              Matrix{0.8, 0.3, -0.3, 0.8, 900, 1000}));
    FillStyle fade;
    fade.kind = FillKind::LinearGradient;
    fade.matrix = Matrix::scale(0.05, 0.05);
    fade.gradient.stops = {{0, {10, 120, 250, 255}}, {255, {10, 120, 250, 0}}};
    items.push_back(shapeItem(makeShape({fade}, {styledPath(rectEdges(-700, -300, 700, 300), 0, 1)}),
                              Matrix::translate(1200.5, 1500.25)));
    return items;
}

TEST(ShapeImage, CopiedShapesMatchShapesDrawnDirectly) {
    struct Case {
        const char* name;
        bool masked;
        int tolerance;
    };
    for (const Case c : {Case{"plain", false, 0}, Case{"masked", true, 1}}) {
        std::vector<DrawItem> items = stillScene();
        if (c.masked) {
            // A soft-edged circle-ish mask over the middle.
            auto mask = makeShape({solidFill(kBlack)}, {styledPath({curveEdge(300, 1000, 1000, 0, 1700, 1000),
                                                                     curveEdge(1700, 1000, 1000, 2000, 300, 1000)},
                                                                    0, 1)});
            items.insert(items.begin(), {marker(Kind::BeginMask), shapeItem(mask, Matrix::translate(3.3, 7.7)),
                                         marker(Kind::EndMaskShapes)});
            items.push_back(marker(Kind::PopMask));
        }
        RenderHarness h(110, 110, Quality::High);
        const QImage direct = h.render(items).copy();
        const int64_t before = h.renderer.cacheBytes();
        h.render(items);  // second frame: the images are made
        const QImage copied = h.render(items).copy();
        EXPECT_GT(h.renderer.cacheBytes(), before + 4 * 40 * 40) << c.name << ": no images kept";
        // Under a mask the image's coverage and the mask's are applied one
        // after the other instead of multiplied first: one level at most.
        int worst = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                for (int k = 0; k < 32; k += 8)
                    worst = std::max(worst, std::abs(int((direct.pixel(x, y) >> k) & 0xFF) -
                                                     int((copied.pixel(x, y) >> k) & 0xFF)));
        EXPECT_LE(worst, c.tolerance) << c.name;
    }
}

}  // namespace
}  // namespace swf::test
