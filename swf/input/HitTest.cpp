#include "swf/input/HitTest.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace swf {
namespace {

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Point quadAt(Point p0, Point c, Point p1, double t) {
    const double u = 1 - t;
    return {u * u * p0.x + 2 * u * t * c.x + t * t * p1.x, u * u * p0.y + 2 * u * t * c.y + t * t * p1.y};
}

// Signed crossing of the ray from `p` towards +x by a curve monotone in y.
// Half-open in y, so a ray through a shared end point counts once.
int crossing(Point p0, Point c, Point p1, bool curved, Point p) {
    if ((p0.y <= p.y) == (p1.y <= p.y)) return 0;
    double x;
    if (!curved) {
        x = p0.x + (p.y - p0.y) * (p1.x - p0.x) / (p1.y - p0.y);
    } else {
        // y(t) = a t^2 + b t + y0 = p.y, with exactly one root in [0, 1].
        const double a = p0.y - 2 * c.y + p1.y, b = 2 * (c.y - p0.y), k = p0.y - p.y;
        double t;
        if (std::abs(a) < 1e-12) {
            t = -k / b;
        } else {
            const double root = std::sqrt(std::max(0.0, b * b - 4 * a * k));
            t = (-b + root) / (2 * a);
            if (t < -1e-9 || t > 1 + 1e-9) t = (-b - root) / (2 * a);
        }
        x = quadAt(p0, c, p1, std::clamp(t, 0.0, 1.0)).x;
    }
    if (x <= p.x) return 0;
    return p1.y > p0.y ? 1 : -1;
}

// Winding of one edge around `p`, the edge reversed when `reverse`.
int edgeWinding(const Edge& e, bool reverse, Point p) {
    const Point from = reverse ? e.to : e.from, to = reverse ? e.from : e.to;
    if (!e.curved) return crossing(from, from, to, false, p);
    // Split at the turning point in y so both halves are monotone.
    const double denom = from.y - 2 * e.control.y + to.y;
    const double t = denom != 0 ? (from.y - e.control.y) / denom : -1;
    if (t <= 0 || t >= 1) return crossing(from, e.control, to, true, p);
    const Point c0 = lerp(from, e.control, t), c1 = lerp(e.control, to, t), mid = lerp(c0, c1, t);
    return crossing(from, c0, mid, true, p) + crossing(mid, c1, to, true, p);
}

double distanceToSegment(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToEdge(const Edge& e, Point p) {
    if (!e.curved) return distanceToSegment(p, e.from, e.to);
    // Flattened into chords: a chord strays from the curve by under a
    // hundredth of its length's square root, far less than a stroke's width.
    const double size = std::hypot(e.control.x - e.from.x, e.control.y - e.from.y) +
                        std::hypot(e.to.x - e.control.x, e.to.y - e.control.y);
    const int steps = std::clamp(static_cast<int>(std::sqrt(size)), 4, 64);
    double best = INFINITY;
    Point prev = e.from;
    for (int i = 1; i <= steps; ++i) {
        const Point next = quadAt(e.from, e.control, e.to, double(i) / steps);
        best = std::min(best, distanceToSegment(p, prev, next));
        prev = next;
    }
    return best;
}

// The declared bounds, widened by `margin`, as a quick rejection; glyphs and
// degenerate shapes declare none.
bool nearBounds(const Rect& r, Point p, double margin) {
    if (r.empty()) return true;
    return p.x >= r.xMin - margin && p.x <= r.xMax + margin && p.y >= r.yMin - margin && p.y <= r.yMax + margin;
}

}  // namespace

bool fillContains(const ShapeDefinition& shape, Point local) {
    if (!nearBounds(shape.bounds, local, 0)) return false;
    const bool nonZero = shape.usesFillWindingRule || shape.tagVersion == 0;
    // Winding per (style table, fill style).
    std::unordered_map<uint64_t, int> winding;
    for (const StyledPath& path : shape.paths) {
        if (path.fill0 == path.fill1) continue;  // the same fill on both sides bounds nothing
        for (const Edge& e : path.edges) {
            // Fill 1 lies on the right of the edge as stored, fill 0 on the left.
            if (path.fill1) {
                if (const int w = edgeWinding(e, false, local))
                    winding[(uint64_t(path.styleTable) << 32) | path.fill1] += w;
            }
            if (path.fill0) {
                if (const int w = edgeWinding(e, true, local))
                    winding[(uint64_t(path.styleTable) << 32) | path.fill0] += w;
            }
        }
    }
    for (const auto& [style, w] : winding)
        if (nonZero ? w != 0 : (w & 1) != 0) return true;
    return false;
}

bool strokeContains(const ShapeDefinition& shape, Point local, double minWidth) {
    for (const StyledPath& path : shape.paths) {
        if (path.line == 0 || path.styleTable >= shape.styleTables.size()) continue;
        const auto& lines = shape.styleTables[path.styleTable].lines;
        if (path.line > lines.size()) continue;
        const double half = std::max<double>(lines[path.line - 1].width, minWidth) / 2;
        if (!nearBounds(shape.bounds, local, half)) continue;
        for (const Edge& e : path.edges)
            if (distanceToEdge(e, local) <= half) return true;
    }
    return false;
}

bool shapeContains(const ShapeDefinition& shape, const Matrix& shapeToSpace, Point p, const ShapeHitOptions& options) {
    const auto toShape = inverted(shapeToSpace);
    if (!toShape) return false;
    const Point local = toShape->apply(p);
    if (options.fills && fillContains(shape, local)) return true;
    if (!options.strokes) return false;
    // The thinnest stroke, from the point's space into the shape's.
    const double scale = std::sqrt(std::abs(shapeToSpace.a * shapeToSpace.d - shapeToSpace.b * shapeToSpace.c));
    return strokeContains(shape, local, options.minStrokeWidth / scale);
}

}  // namespace swf
