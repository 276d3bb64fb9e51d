// Shapes drawn the same way on consecutive frames are copied from device-space
// images, blitting only the rows' covered parts and copying their opaque runs:
// the picture must be the one drawn directly (exactly, where no mask applies).

#include <QImage>
#include <algorithm>
#include <cstdlib>

#include "RenderFixtures.h"
#include "swf/render/ScanConverter.h"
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
        // Shapes met in a new place on two frames in a row are drawn directly
        // on the second; seen again the same way, they are copied from images.
        std::vector<DrawItem> elsewhere = items;
        for (DrawItem& item : elsewhere) item.matrix.tx += 70;
        h.render(elsewhere);
        const QImage direct = h.render(items).copy();
        const int64_t before = h.renderer.cacheBytes();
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

// Whether a shape met in a new way gets an image at once: yes when it was
// steady on the frame before (it jumped and will likely stay), no while it
// keeps turning frame after frame (an image would be used once).
TEST(ShapeImage, ImageMadeAtOnceForAShapeThatJumpsNotForOneThatKeepsTurning) {
    auto blob = makeShape({solidFill({20, 90, 200, 255})}, {styledPath(rectEdges(0, 0, 800, 600), 0, 1)});
    struct Case {
        const char* name;
        std::vector<Matrix> frames;  // the last frame is the one checked
        bool imageMade;
    };
    const Matrix turned{0.9, 0.4, -0.4, 0.9, 400, 300};
    const Case cases[] = {
        {"jumps after keeping still", {Matrix::translate(100, 100), Matrix::translate(100, 100), turned}, true},
        {"keeps turning", {Matrix{0.8, 0.6, -0.6, 0.8, 400, 300}, Matrix{0.6, 0.8, -0.8, 0.6, 400, 300}, turned},
         false},
    };
    for (const Case& c : cases) {
        RenderHarness h(100, 100);
        for (size_t i = 0; i + 1 < c.frames.size(); ++i) h.render({shapeItem(blob, c.frames[i])});
        const int64_t before = h.renderer.cacheBytes();
        h.render({shapeItem(blob, c.frames.back())});
        const bool grew = h.renderer.cacheBytes() >= before + 4 * 40 * 30;
        EXPECT_EQ(grew, c.imageMade) << c.name;
    }
}

// Painting into a buffer that was never cleared, each row cleared only as far
// as the painters reach, gives the pixels of a cleared buffer within the rows'
// extents, and nothing is reached outside them. Two styles meet on a diagonal
// (the mixed path), a hole leaves a gap inside a row, and a second pass (a
// line over the fill) reaches beyond the first on both sides.
TEST(ShapeImage, UnclearedImagesHoldTheClearedPixelsWithinTheirRowExtents) {
    const QSize size(40, 30);
    auto paint = [&](QImage& image, RowExtent* extents) {
        Surface s;
        s.bits = reinterpret_cast<uint32_t*>(image.bits());
        s.stride = int(image.bytesPerLine() / 4);
        s.rect = s.clip = QRect(QPoint(0, 0), size);
        s.extents = extents;
        PaintSource red, blue, green;
        red.kind = blue.kind = green.kind = PaintSource::Kind::Solid;
        red.colour = 0xC0A00000u;
        blue.colour = 0xFF0000FFu;
        green.colour = 0x8000FF00u;
        const Paint fills[2] = {placePaint(red, QTransform()), placePaint(blue, QTransform())};
        ScanConverter sc;
        sc.begin(s.clip, false);
        sc.setStyles(-1, 0);  // a square with a hole, split on its diagonal into two fills
        sc.moveTo({5, 5});
        sc.lineTo({30, 5});
        sc.lineTo({30.5, 25});
        sc.lineTo({5, 25});
        sc.lineTo({5, 5});
        sc.setStyles(0, -1);
        sc.moveTo({12, 12});
        sc.lineTo({20.3, 12});
        sc.lineTo({20.3, 18});
        sc.lineTo({12, 18});
        sc.lineTo({12, 12});
        sc.setStyles(1, 0);
        sc.moveTo({30, 5});
        sc.lineTo({5, 25});
        sc.render(s, fills, 2, true);
        const Paint line = placePaint(green, QTransform());
        sc.begin(s.clip, false);
        sc.setStyles(0, -1);
        sc.moveTo({1.5, 8});
        sc.lineTo({38.5, 9});
        sc.lineTo({38.5, 11});
        sc.lineTo({1.5, 10});
        sc.lineTo({1.5, 8});
        sc.render(s, &line, 1, true);
    };
    QImage cleared(size, QImage::Format_ARGB32_Premultiplied);
    cleared.fill(0);
    paint(cleared, nullptr);
    QImage dirty(size, QImage::Format_ARGB32_Premultiplied);
    dirty.fill(0x5A3C1E0Fu);  // whatever the last user left
    std::vector<RowExtent> extents(size_t(size.height()));
    paint(dirty, extents.data());
    const std::vector<SpriteRow> rows = extentSpriteRows(dirty, extents, true);
    for (int y = 0; y < size.height(); ++y) {
        const SpriteRow& r = rows[size_t(y)];
        for (int x = 0; x < size.width(); ++x) {
            const bool inside = x >= r.begin && x < r.end;
            if (inside) EXPECT_EQ(dirty.pixel(x, y), cleared.pixel(x, y)) << x << "," << y;
            else EXPECT_EQ(cleared.pixel(x, y), 0u) << "painted outside the extent at " << x << "," << y;
        }
    }
    EXPECT_EQ(rows[9].begin, 1);  // the line reaches past the fill on both sides
    EXPECT_EQ(rows[9].end, 39);
    EXPECT_GT(rows[14].solidEnd - rows[14].solidBegin, 0);  // the opaque blue part
}

}  // namespace
}  // namespace swf::test
