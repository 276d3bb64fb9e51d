// The compound back end: seamless shared edges at any alpha, masks whose cost
// follows the covered pixels, layers, drawing only what changed, and two bands
// drawing the same picture as one.

#include <QElapsedTimer>
#include <cmath>
#include <random>

#include "tests/support/Sanitizers.h"
#include "RenderFixtures.h"
#include "swf/render/FrameDiff.h"

namespace swf::test {
namespace {

using Kind = DrawItem::Kind;

// A 40 x 40 px square split along its diagonal into two fills of one colour.
std::shared_ptr<ShapeDefinition> splitSquare(Rgba a, Rgba b) {
    const double x0 = 200, y0 = 200, x1 = 1000, y1 = 1000;
    return makeShape({solidFill(a), solidFill(b)},
                     {styledPath({lineEdge(x0, y0, x1, y0), lineEdge(x1, y0, x1, y1)}, 0, 1),
                      styledPath({lineEdge(x1, y1, x0, y1), lineEdge(x0, y1, x0, y0)}, 0, 2),
                      // The diagonal from top-left to bottom-right: fill 1 above it (on its left).
                      styledPath({lineEdge(x0, y0, x1, y1)}, 1, 2)});
}

int worstDiagonalError(const QImage& img) {
    const QRgb interior = img.pixel(40, 25);
    int worst = 0;
    for (int i = 11; i < 49; ++i)
        for (int d = -1; d <= 1; ++d) {
            const QRgb p = img.pixel(i + d, i);
            worst = std::max({worst, std::abs(qRed(p) - qRed(interior)), std::abs(qGreen(p) - qGreen(interior)),
                              std::abs(qBlue(p) - qBlue(interior))});
        }
    return worst;
}

TEST(CompoundSeams, DiagonalBetweenTwoFillsMatchesTheInterior) {
    struct Case {
        const char* name;
        Rgba colour;
        ColorTransform cx;
    };
    ColorTransform halfAlpha;
    halfAlpha.aMul = 0.5f;
    const Case cases[] = {
        {"opaque", {200, 40, 40, 255}, {}},
        {"alpha 128", {200, 40, 40, 128}, {}},
        {"alpha colour transform", {200, 40, 40, 255}, halfAlpha},
    };
    for (const Case& c : cases) {
        RenderHarness h(60, 60, Quality::High);
        const QImage& img = h.render({shapeItem(splitSquare(c.colour, c.colour), {}, c.cx)});
        EXPECT_LE(worstDiagonalError(img), 1) << c.name;
    }
}

TEST(CompoundSeams, GradientNextToASolidShowsNoLine) {
    // Two different span fillers meeting, both of one semi-transparent colour.
    FillStyle g;
    g.kind = FillKind::LinearGradient;
    g.matrix = Matrix::scale(0.05, 0.05);
    g.gradient.stops = {{0, {200, 40, 40, 128}}, {255, {200, 40, 40, 128}}};
    auto shape = splitSquare({200, 40, 40, 128}, {});
    shape->styleTables[0].fills[1] = g;
    RenderHarness h(60, 60, Quality::High);
    EXPECT_LE(worstDiagonalError(h.render({shapeItem(shape)})), 1);
}

// A square of n x n cells, each its own fill style.
std::shared_ptr<ShapeDefinition> cellGrid(int n, double cell) {
    std::vector<FillStyle> fills;
    std::vector<StyledPath> paths;
    for (int i = 0; i < n * n; ++i) {
        fills.push_back(solidFill({uint8_t(i), 0, 0, 255}));
        const double x = (i % n) * cell, y = (i / n) * cell;
        paths.push_back(styledPath(rectEdges(x, y, x + cell, y + cell), 0, uint32_t(i + 1)));
    }
    return makeShape(fills, paths);
}

TEST(CompoundMasks, ManyCellMaskCostsAboutWhatItCovers) {
    // 900 cells of 12 px make a 360 x 360 px mask over a 400 x 400 frame.
    const auto grid = cellGrid(30, 240);
    const auto cover = makeShape({solidFill(kBlue)}, {styledPath(rectEdges(0, 0, 8000, 8000), 0, 1)});
    const std::vector<DrawItem> masked = {marker(Kind::BeginMask), shapeItem(grid), marker(Kind::EndMaskShapes),
                                          shapeItem(cover, Matrix::translate(1, 0)), marker(Kind::PopMask)};
    const std::vector<DrawItem> plain = {shapeItem(cover, Matrix::translate(1, 0))};
    auto timeOf = [](const std::vector<DrawItem>& items) {
        RenderHarness h(400, 400);
        h.render(items);
        qint64 best = INT64_MAX;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            h.render(items);
            best = std::min(best, t.nsecsElapsed());
        }
        return std::pair{best, h.image};
    };
    const auto [maskedTime, maskedImage] = timeOf(masked);
    const auto [plainTime, plainImage] = timeOf(plain);
    EXPECT_EQ(countNonWhite(maskedImage, 0, 0, 400, 400), 360 * 360);
    // The mask adds one pass over what it covers: a few times an unmasked frame, not hundreds.
    const qint64 factor = swftest::kUnderSanitizers ? 50 : 10;
    EXPECT_LT(maskedTime, factor * plainTime + 2'000'000) << maskedTime << " ns against " << plainTime;
}

TEST(CompoundMasks, PartialCoverageOfTheMaskScalesTheMaskedPixels) {
    RenderHarness h(40, 40, Quality::High);
    // The mask's edge at x = 10.5 px: the column it halves shows half the blue.
    const auto half = makeShape({solidFill(kRed)}, {styledPath(rectEdges(0, 0, 210, 800), 0, 1)});
    const auto blue = makeShape({solidFill(kBlue)}, {styledPath(rectEdges(0, 0, 800, 800), 0, 1)});
    const QImage& img = h.render({marker(Kind::BeginMask), shapeItem(half), marker(Kind::EndMaskShapes),
                                  shapeItem(blue), marker(Kind::PopMask)});
    EXPECT_TRUE(colorNear(img, 5, 5, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 10, 5, {127, 127, 255, 255}, 2));
    EXPECT_TRUE(colorNear(img, 11, 5, kWhite, 0));
}

TEST(CompoundLayers, LayerOpacityAppliesToTheGroupAndReachesTheCompositor) {
    // Two overlapping half-transparent-as-a-group red squares: the overlap is
    // no darker than the rest (the layer is blended once).
    auto params = std::make_shared<LayerParams>();
    params->opacity = 0.5f;
    DrawItem begin = marker(Kind::BeginLayer);
    begin.layer = params;
    const auto a = makeShape({solidFill(kRed)}, {styledPath(rectEdges(0, 0, 400, 400), 0, 1)});
    const std::vector<DrawItem> items = {begin, shapeItem(a), shapeItem(a, Matrix::translate(200, 200)),
                                         marker(Kind::EndLayer)};
    RenderHarness h(40, 40);
    const QImage& img = h.render(items);
    EXPECT_TRUE(colorNear(img, 5, 5, {255, 127, 127, 255}, 2));
    EXPECT_TRUE(colorNear(img, 15, 15, {255, 127, 127, 255}, 2));
    EXPECT_TRUE(colorNear(img, 35, 35, kWhite, 0));

    int calls = 0;
    h.ctx.compositor = [&](const LayerParams& p, const LayerBuffer& layer, const Surface&, const QRect&,
                           const CoverageMask*) {
        ++calls;
        EXPECT_FLOAT_EQ(p.opacity, 0.5f);
        EXPECT_EQ(qAlpha(layer.image.pixel(15 - layer.origin.x(), 15 - layer.origin.y())), 255);
    };
    h.render(items);
    EXPECT_GE(calls, 1);
    EXPECT_TRUE(colorNear(h.image, 15, 15, kWhite, 0));  // this compositor drew nothing
}

// A busy scene: overlapping shapes with gradients, alpha and lines.
std::vector<DrawItem> busyScene(std::mt19937& rng, int count) {
    std::uniform_real_distribution<double> pos(0, 3200), size(100, 900);
    std::uniform_int_distribution<int> ch(0, 255);
    std::vector<DrawItem> items;
    for (int i = 0; i < count; ++i) {
        FillStyle g;
        g.kind = i % 2 ? FillKind::RadialGradient : FillKind::LinearGradient;
        g.matrix = Matrix::scale(0.03, 0.03);
        g.gradient.stops = {{0, {uint8_t(ch(rng)), 0, 200, 255}}, {255, {0, uint8_t(ch(rng)), 90, uint8_t(ch(rng))}}};
        LineStyle ls;
        ls.width = 40;
        ls.color = {0, 0, 0, 200};
        const double s = size(rng);
        auto shape = makeShape({g, solidFill({uint8_t(ch(rng)), 100, 50, 160})},
                               {styledPath({curveEdge(0, 0, s, -s / 2, s, s), lineEdge(s, s, 0, s)}, 0, 1, 1),
                                styledPath({lineEdge(0, s, 0, 0)}, 2, 1, 1)},
                               {ls});
        items.push_back(shapeItem(shape, {std::cos(i), std::sin(i), -std::sin(i), std::cos(i), pos(rng), pos(rng)}));
    }
    return items;
}

int maxDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

int countDifferent(const QImage& a, const QImage& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))}) >
                tolerance)
                ++n;
        }
    return n;
}

TEST(CompoundFrames, DrawingOnlyTheChangesGivesTheFullPicture) {
    std::mt19937 rng(7);
    std::vector<DrawItem> items = busyScene(rng, 40);
    RenderHarness incremental(160, 160, Quality::High);
    incremental.ctx.incremental = true;
    incremental.ctx.threads = 1;
    for (int frame = 0; frame < 12; ++frame) {
        // Move a few, drop one, add one, recolour one.
        items[size_t(frame)].matrix.tx += 37;
        if (frame % 3 == 0) items.erase(items.begin() + frame + 5);
        if (frame % 4 == 1) items.insert(items.begin() + 3, busyScene(rng, 1)[0]);
        items[20].colorTransform.rMul = 0.5f + 0.04f * frame;
        incremental.render(items);
        RenderHarness full(160, 160, Quality::High);
        full.ctx.threads = 1;
        full.render(items);
        // Shapes copied from cached images, and edges cut at the border of a
        // changed area, may round differently at a few edge pixels.
        ASSERT_LE(maxDifference(incremental.image, full.image), 8) << "frame " << frame;
        ASSERT_LE(countDifferent(incremental.image, full.image, 2), 160 * 160 / 1000) << "frame " << frame;
    }
    // Nothing changed: nothing drawn.
    incremental.render(items);
    EXPECT_TRUE(incremental.renderer.changedAreas().empty());
}

TEST(CompoundFrames, TwoBandsDrawWhatOneThreadDraws) {
    std::mt19937 rng(11);
    const std::vector<DrawItem> items = busyScene(rng, 60);
    RenderHarness one(300, 300, Quality::High), two(300, 300, Quality::High);
    one.ctx.threads = 1;
    two.ctx.threads = 2;
    // Edges cut at the band boundary may round one level differently.
    EXPECT_LE(maxDifference(one.render(items), two.render(items)), 1);
}

TEST(FrameDiff, ChangedAreasCoverExactlyWhatDiffers) {
    auto stamp = [](int id, int x) {
        ItemStamp s;
        s.content = reinterpret_cast<const void*>(uintptr_t(id * 16));
        s.matrix.tx = x;
        s.box = QRect(x, id * 100, 10, 10);
        return s;
    };
    const QRect bounds(0, 0, 2000, 2000);
    const std::vector<ItemStamp> base = {stamp(1, 0), stamp(2, 0), stamp(3, 0), stamp(4, 0)};
    struct Case {
        const char* name;
        std::vector<ItemStamp> after;
        std::vector<QRect> want;
    };
    const Case cases[] = {
        {"same", base, {}},
        {"moved", {stamp(1, 0), stamp(2, 500), stamp(3, 0), stamp(4, 0)}, {QRect(0, 200, 10, 10), QRect(500, 200, 10, 10)}},
        {"removed", {stamp(1, 0), stamp(3, 0), stamp(4, 0)}, {QRect(0, 200, 10, 10)}},
        {"inserted", {stamp(1, 0), stamp(2, 0), stamp(9, 0), stamp(3, 0), stamp(4, 0)}, {QRect(0, 900, 10, 10)}},
    };
    for (const Case& c : cases) {
        std::vector<QRect> got = changedAreas(base, c.after, bounds);
        auto byPos = [](const QRect& a, const QRect& b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); };
        std::sort(got.begin(), got.end(), byPos);
        std::vector<QRect> want = c.want;
        std::sort(want.begin(), want.end(), byPos);
        EXPECT_EQ(got, want) << c.name;
    }
    // Many scattered changes merge into a few rectangles covering them all.
    std::vector<QRect> many;
    for (int i = 0; i < 100; ++i) many.push_back(QRect(i * 15, (i * 37) % 1900, 5, 5));
    const std::vector<QRect> merged = mergeRects(many, 8);
    EXPECT_LE(merged.size(), 8u);
    for (const QRect& r : many)
        EXPECT_TRUE(std::any_of(merged.begin(), merged.end(), [&](const QRect& m) { return m.contains(r); }));
}

}  // namespace
}  // namespace swf::test
