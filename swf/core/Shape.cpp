// Morph shape interpolation.
#include "swf/core/Shape.h"

#include <algorithm>
#include <cmath>

namespace swf {
namespace {

// Linear blend: t = 0 gives a and t = 1 gives b. Example: a = 10, b = 30, t = 0.25 gives 15.
double mix(double a, double b, double t) { return a + (b - a) * t; }

uint8_t mix8(uint8_t a, uint8_t b, double t) {
    // Rounds to the nearest integer, then clamps to a byte. Example: 10 and 20 at t = 0.25 gives
    // 12.5, which rounds to 13.
    return static_cast<uint8_t>(std::clamp(std::lround(mix(a, b, t)), 0L, 255L));
}

// Alpha is blended like the other channels.
Rgba mixColor(Rgba a, Rgba b, double t) {
    return {mix8(a.r, b.r, t), mix8(a.g, b.g, t), mix8(a.b, b.b, t), mix8(a.a, b.a, t)};
}

Point mixPoint(Point a, Point b, double t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t)}; }

Matrix mixMatrix(const Matrix& a, const Matrix& b, double t) {
    return {mix(a.a, b.a, t), mix(a.b, b.b, t), mix(a.c, b.c, t),
            mix(a.d, b.d, t), mix(a.tx, b.tx, t), mix(a.ty, b.ty, t)};
}

Rect mixRect(const Rect& a, const Rect& b, double t) {
    // Bounds stay in whole twips, with each edge rounded on its own.
    auto m = [t](int32_t x, int32_t y) { return static_cast<int32_t>(std::lround(mix(x, y, t))); };
    return {m(a.xMin, b.xMin), m(a.xMax, b.xMax), m(a.yMin, b.yMin), m(a.yMax, b.yMax)};
}

FillStyle mixFill(const FillStyle& a, const FillStyle& b, double t) {
    // Kind, bitmap id, spread and interpolation mode all come from the start style. Gradient stops
    // beyond the shorter list keep their start values.
    FillStyle f = a;
    f.color = mixColor(a.color, b.color, t);
    f.matrix = mixMatrix(a.matrix, b.matrix, t);
    f.gradient.focalPoint = static_cast<float>(mix(a.gradient.focalPoint, b.gradient.focalPoint, t));
    const size_t n = std::min(a.gradient.stops.size(), b.gradient.stops.size());
    for (size_t i = 0; i < n; ++i) {
        f.gradient.stops[i].ratio = mix8(a.gradient.stops[i].ratio, b.gradient.stops[i].ratio, t);
        f.gradient.stops[i].color = mixColor(a.gradient.stops[i].color, b.gradient.stops[i].color, t);
    }
    return f;
}

// A straight edge paired with a curve bends as a curve whose control point
// sits at the middle of the straight edge.
Point controlOf(const Edge& e) { return e.curved ? e.control : mixPoint(e.from, e.to, 0.5); }

}  // namespace

ShapeDefinition MorphShapeDefinition::at(double ratio01) const {
    // The ratio is clamped, so values outside 0..1 give the start or end shape.
    const double t = std::clamp(ratio01, 0.0, 1.0);
    ShapeDefinition s;
    s.id = id;
    s.tagVersion = 3;  // RGBA colours
    // edgeBounds matches bounds, because no separate edge bounds are kept for morphs.
    s.bounds = s.edgeBounds = mixRect(startBounds, endBounds, t);
    StyleTable table;
    for (size_t i = 0; i < startStyles.fills.size(); ++i) {
        const FillStyle& a = startStyles.fills[i];
        // Styles pair by index. A start style with no end partner is copied as it is, and extra
        // end styles are dropped.
        table.fills.push_back(i < endStyles.fills.size() ? mixFill(a, endStyles.fills[i], t) : a);
    }
    for (size_t i = 0; i < startStyles.lines.size(); ++i) {
        const LineStyle& a = startStyles.lines[i];
        if (i >= endStyles.lines.size()) {
            table.lines.push_back(a);
            continue;
        }
        const LineStyle& b = endStyles.lines[i];
        LineStyle l = a;
        // The width is rounded to whole twips.
        l.width = static_cast<uint16_t>(std::lround(mix(a.width, b.width, t)));
        l.color = mixColor(a.color, b.color, t);
        // The fill is blended only when the start style uses one; otherwise the start fill is
        // kept.
        if (a.hasFill) l.fill = mixFill(a.fill, b.fill, t);
        table.lines.push_back(l);
    }
    s.styleTables.push_back(std::move(table));

    s.paths.reserve(startPaths.size());
    for (size_t i = 0; i < startPaths.size(); ++i) {
        StyledPath p = startPaths[i];
        // Every path refers to the single style table built above.
        p.styleTable = 0;
        if (i < endPaths.size()) {
            const auto& endEdges = endPaths[i].edges;
            // Edges pair by index up to the shorter list. Start edges beyond that, and whole start
            // paths with no end partner, keep their start geometry.
            for (size_t j = 0; j < p.edges.size() && j < endEdges.size(); ++j) {
                const Edge& a = startPaths[i].edges[j];
                const Edge& b = endEdges[j];
                Edge& e = p.edges[j];
                e.from = mixPoint(a.from, b.from, t);
                e.to = mixPoint(a.to, b.to, t);
                e.curved = a.curved || b.curved;
                // Example: a straight edge from (0,0) to (10,0) paired with a curve whose control
                // point is (5,10) gives, at t = 0.5, a control point of (5,5).
                if (e.curved) e.control = mixPoint(controlOf(a), controlOf(b), t);
            }
        }
        s.paths.push_back(std::move(p));
    }
    return s;
}

}  // namespace swf
