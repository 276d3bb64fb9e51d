#pragma once
// Bounds of draw items, and the plain shapes the display list makes itself
// (an opaque background, a scrollRect's cut).

#include <optional>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"
#include "swf/render/DrawList.h"

namespace swf {

// Grows with points and rectangles; empty until the first.
struct BoundsBuilder {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    void add(Point p);
    void add(const Rect& r, const Matrix& m);  // the rectangle's corners through m
    // Rounded outwards and clamped to the int32 range; empty when nothing was added.
    Rect rect() const;
};

// The item's own bounds (character twips); nothing for brackets.
std::optional<Rect> itemBounds(const DrawItem& item);

// Bounds (in the space `toSpace` maps stage twips to) of the drawn items
// items[begin, end).
Rect itemsBounds(const std::vector<DrawItem>& items, size_t begin, size_t end, const Matrix& toSpace = {});

// A rectangle filled with one solid colour.
std::shared_ptr<const ShapeDefinition> rectangleShape(const Rect& rect, Rgba color);

}  // namespace swf
