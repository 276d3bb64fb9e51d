/*
 * Builders chain into a render: edge helpers feed styledPath, styledPath lists feed makeShape, and
 * the shape goes into a DrawItem through shapeItem. RenderHarness keeps one Renderer, context and
 * image for all its render calls, so state the renderer keeps carries from one frame to the next.
 * Each call draws into the same QImage and returns a reference to it, so a caller must copy() a
 * frame to keep it past the next render.
 */
#pragma once
// Small builders for render tests: shapes from rectangles and edges, a
// renderer with a 1:1 stage mapping, and pixel checks with a tolerance.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <memory>
#include <vector>

#include "swf/render/Renderer.h"

namespace swf::test {

inline Edge lineEdge(double x0, double y0, double x1, double y1) {
    // The Edge fields run start, control, end and curve flag; a straight edge leaves its control
    // point defaulted and unused.
    return {{x0, y0}, {}, {x1, y1}, false};
}
inline Edge curveEdge(double x0, double y0, double cx, double cy, double x1, double y1) {
    return {{x0, y0}, {cx, cy}, {x1, y1}, true};
}

// Clockwise on screen (y down): the inside is on the right, i.e. fill1.
inline std::vector<Edge> rectEdges(double x0, double y0, double x1, double y1) {
    // Runs from (x0,y0) right, down, left, then back up. For example, rectEdges(200, 200, 600,
    // 600) at 20 twips per pixel covers pixels 10 to 29 on both axes.
    return {lineEdge(x0, y0, x1, y0), lineEdge(x1, y0, x1, y1), lineEdge(x1, y1, x0, y1),
            lineEdge(x0, y1, x0, y0)};
}

// The same rectangle counter-clockwise: the inside is on the left, i.e. fill0.
inline std::vector<Edge> rectEdgesReversed(double x0, double y0, double x1, double y1) {
    return {lineEdge(x0, y0, x0, y1), lineEdge(x0, y1, x1, y1), lineEdge(x1, y1, x1, y0),
            lineEdge(x1, y0, x0, y0)};
}

inline FillStyle solidFill(Rgba c) {
    FillStyle f;
    f.kind = FillKind::Solid;
    f.color = c;
    return f;
}

// As the tests use them, fill and line indices start at 1, with 0 meaning none, and `table` picks
// the entry of styleTables they refer to.
inline StyledPath styledPath(std::vector<Edge> edges, uint32_t fill0, uint32_t fill1,
                             uint32_t line = 0, uint32_t table = 0) {
    StyledPath p;
    p.styleTable = table;
    p.fill0 = fill0;
    p.fill1 = fill1;
    p.line = line;
    p.edges = std::move(edges);
    return p;
}

inline std::shared_ptr<ShapeDefinition> makeShape(std::vector<FillStyle> fills,
                                                  std::vector<StyledPath> paths,
                                                  std::vector<LineStyle> lines = {}) {
    auto s = std::make_shared<ShapeDefinition>();
    // Only one style table is added, at index 0, which matches styledPath's default table.
    s->styleTables.push_back({std::move(fills), std::move(lines)});
    s->paths = std::move(paths);
    s->tagVersion = 3;
    return s;
}

inline DrawItem shapeItem(std::shared_ptr<const ShapeDefinition> shape, Matrix m = {},
                          ColorTransform cx = {}) {
    DrawItem item;
    item.kind = DrawItem::Kind::Shape;
    item.shape = std::move(shape);
    item.matrix = m;
    item.colorTransform = cx;
    return item;
}

// Carries only a kind, such as BeginMask or PopMask; every other field keeps its default.
inline DrawItem marker(DrawItem::Kind kind) {
    DrawItem item;
    item.kind = kind;
    return item;
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

// Renders at 20 twips per pixel onto a white image.
struct RenderHarness {
    Renderer renderer;
    RenderContext ctx;
    QImage image;

    explicit RenderHarness(int w = 64, int h = 64, Quality q = Quality::Medium)
        : image(w, h, QImage::Format_ARGB32_Premultiplied) {
        // Maps stage twips to pixels with no offset. For example, 600 twips divided by 20 gives 30
        // px.
        ctx.stageToPixels = Matrix::scale(1.0 / kTwipsPerPixel, 1.0 / kTwipsPerPixel);
        ctx.quality = q;
    }
    // The list is rebuilt on every call with a white background, and the items are copied into it.
    const QImage& render(const std::vector<DrawItem>& items) {
        DrawList list;
        list.background = kWhite;
        list.items = items;
        renderer.render(list, ctx, image);
        return image;
    }
};

inline Rgba pixelAt(const QImage& image, int x, int y) {
    // The image holds premultiplied pixels, so they are unpremultiplied first so that they compare
    // with straight colours such as kRed.
    const QRgb p = qUnpremultiply(image.pixel(x, y));
    return {uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)), uint8_t(qAlpha(p))};
}

inline ::testing::AssertionResult colorNear(const QImage& image, int x, int y, Rgba want,
                                            int tolerance = 2) {
    const Rgba got = pixelAt(image, x, y);
    // Only the RGB channels are checked, and each must lie within the tolerance inclusive; alpha
    // is ignored, and a tolerance of 0 demands an exact match.
    const bool ok = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance;
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << "," << y << ") is (" << int(got.r) << "," << int(got.g) << ","
           << int(got.b) << "), want (" << int(want.r) << "," << int(want.g) << "," << int(want.b)
           << ") +-" << tolerance;
}

// Pixels of `image` differing from white within the rectangle [x0,x1) x [y0,y1).
inline int countNonWhite(const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
    return n;
}

}  // namespace swf::test
