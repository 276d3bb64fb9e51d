/*
 * Computes axis-aligned bounds of draw items in twips and builds plain one-colour rectangle
 * shapes. BoundsBuilder keeps min/max extents of the finite points it is given. itemsBounds feeds
 * it each item's own rectangle through the item's matrix and then `toSpace`, and rect() rounds the
 * result outwards to whole twips. itemBounds picks the rectangle by item kind.
 */
#include "swf/timeline/ItemBounds.h"

#include <algorithm>
#include <cmath>

namespace swf {

void BoundsBuilder::add(Point p) {
    // A non-finite point from a degenerate matrix is dropped instead of spoiling the extents; the
    // first finite point sets all four.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (!any) {
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        any = true;
        return;
    }
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
}

void BoundsBuilder::add(const Rect& r, const Matrix& m) {
    // All four corners go through m, so a rotated rectangle yields the box around its turned
    // corners.
    if (r.empty()) return;
    for (double x : {double(r.xMin), double(r.xMax)})
        for (double y : {double(r.yMin), double(r.yMax)}) add(m.apply({x, y}));
}

Rect BoundsBuilder::rect() const {
    if (!any) return {};
    // Minimums round down and maximums up, so the box never shrinks: 10.2..30.7 gives 10..31.
    // Clamping to ±1e9 keeps the int32 cast in range.
    auto clamp = [](double v) { return int32_t(std::clamp(v, -1e9, 1e9)); };
    return {clamp(std::floor(xMin)), clamp(std::ceil(xMax)), clamp(std::floor(yMin)), clamp(std::ceil(yMax))};
}

std::optional<Rect> itemBounds(const DrawItem& item) {
    using Kind = DrawItem::Kind;
    switch (item.kind) {
    case Kind::Shape:
        if (item.shape) return item.shape->bounds;
        break;
    case Kind::Text:
        if (item.text) return item.text->bounds;
        break;
    case Kind::EditText:
        if (item.editText) return item.editText->bounds;
        break;
    case Kind::Video:
        // Video width and height are multiplied by 20: 320×240 gives 6400×4800 twips.
        if (item.video) return Rect{0, int32_t(item.video->width) * 20, 0, int32_t(item.video->height) * 20};
        break;
    default: break;
    }
    return std::nullopt;
}

Rect itemsBounds(const std::vector<DrawItem>& items, size_t begin, size_t end, const Matrix& toSpace) {
    BoundsBuilder b;
    // An `end` past the vector is cut to its size, and items without bounds (brackets) are
    // skipped.
    for (size_t i = begin; i < std::min(end, items.size()); ++i)
        if (auto r = itemBounds(items[i])) b.add(*r, toSpace * items[i].matrix);
    return b.rect();
}

std::shared_ptr<const ShapeDefinition> rectangleShape(const Rect& r, Rgba color) {
    auto shape = std::make_shared<ShapeDefinition>();
    shape->bounds = shape->edgeBounds = r;
    FillStyle fill;
    fill.color = color;
    shape->styleTables.push_back({{fill}, {}});
    StyledPath path;
    path.fill1 = 1;  // clockwise with y down: the fill is on the right
    const Point corners[4] = {{double(r.xMin), double(r.yMin)},
                              {double(r.xMax), double(r.yMin)},
                              {double(r.xMax), double(r.yMax)},
                              {double(r.xMin), double(r.yMax)}};
    // Each edge is straight, with its control point equal to its start; (i + 1) % 4 closes the
    // loop back to the first corner.
    for (int i = 0; i < 4; ++i) path.edges.push_back({corners[i], corners[i], corners[(i + 1) % 4], false});
    shape->paths.push_back(std::move(path));
    return shape;
}

}  // namespace swf
