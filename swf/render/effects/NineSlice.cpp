/*
 * Turns nine-slice scaling into a remapping of shape coordinates, with one piecewise-linear Axis
 * per direction built by makeAxis. applyScalingGrid carries edges and fill matrices into grid
 * space. mapEdge then splits each edge where it crosses a cut line, using crossings and piece, and
 * maps each piece with the affine of the cell that holds its midpoint. Bounds go through
 * transformed and mapRect.
 */
#include "swf/render/effects/NineSlice.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace swf::effects {
namespace {

using Axis = ScalingGridMap::Axis;

// Gives the identity axis when the scale is not a positive finite number, when the bounds are
// empty, or when the clamped cuts leave no centre. Example: lo 0, hi 100, cuts 10 and 90, scale 2
// give k 0.5, c0 5, c1 95, centre mul 1.125 and add -6.25.
Axis makeAxis(double lo, double hi, double cut0, double cut1, double scale) {
    Axis a;
    if (!(scale > 0) || !std::isfinite(scale) || !(hi > lo)) return a;
    cut0 = std::clamp(cut0, lo, hi);
    cut1 = std::clamp(cut1, lo, hi);
    if (!(cut1 > cut0)) return a;
    const double corners = (cut0 - lo) + (hi - cut1);
    double k = 1 / scale;  // corners keep their drawn size
    // Corners too wide for the span shrink to fill it exactly. Scale 0.1 on the case above gives k
    // 10 and corners 200 > 100, so k becomes 5 and c0 = c1 = 50, leaving a centre with mul 0.
    if (corners * k > hi - lo) k = (hi - lo) / corners;
    const double c0 = lo + (cut0 - lo) * k, c1 = hi - (hi - cut1) * k;
    a.cut0 = cut0;
    a.cut1 = cut1;
    a.mul[0] = k;
    a.add[0] = lo - lo * k;
    a.mul[2] = k;
    a.add[2] = hi - hi * k;
    a.mul[1] = (c1 - c0) / (cut1 - cut0);
    // Each cell sends its cut lines to c0 and c1 just as its neighbour does, so the map is
    // continuous and nondecreasing and split pieces still meet.
    a.add[1] = c0 - cut0 * a.mul[1];
    a.identity = false;
    return a;
}

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Parameters in (0, 1) where a line (curved = false) or quadratic crosses v = cut.
void crossings(double p0, double pc, double p1, bool curved, double cut, std::vector<double>& out) {
    constexpr double eps = 1e-9;
    auto keep = [&](double t) {
        if (t > eps && t < 1 - eps) out.push_back(t);
    };
    if (!curved) {
        // This needs a strict sign change, so an endpoint lying exactly on the cut yields no
        // split.
        if ((p0 - cut) * (p1 - cut) < 0) keep((cut - p0) / (p1 - p0));
        return;
    }
    // (p0 - 2pc + p1) t^2 + 2 (pc - p0) t + (p0 - cut) = 0
    const double a = p0 - 2 * pc + p1, b = 2 * (pc - p0), c = p0 - cut;
    // A near-zero leading coefficient makes the crossing linear in t; if the slope is near zero
    // too, there is no crossing.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12) keep(-c / b);
        return;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return;
    const double r = std::sqrt(disc);
    // Both roots are offered and keep drops those outside the open interval, so a curve can be
    // split twice at one cut.
    keep((-b - r) / (2 * a));
    keep((-b + r) / (2 * a));
}

Point evalAt(const Edge& e, double t) {
    if (!e.curved) return lerp(e.from, e.to, t);
    return lerp(lerp(e.from, e.control, t), lerp(e.control, e.to, t), t);
}

// The part of `e` between parameters t0 and t1.
Edge piece(const Edge& e, double t0, double t1) {
    Edge p;
    p.curved = e.curved;
    p.from = evalAt(e, t0);
    p.to = evalAt(e, t1);
    if (e.curved) {
        // Control point of the sub-curve: the tangents at both ends meet there.
        const Point d0{2 * ((e.control.x - e.from.x) * (1 - t0) + (e.to.x - e.control.x) * t0),
                       2 * ((e.control.y - e.from.y) * (1 - t0) + (e.to.y - e.control.y) * t0)};
        const double h = (t1 - t0) / 2;
        // The derivative at t0, times half the sub-interval length, places the sub-curve's control
        // point from its start.
        p.control = {p.from.x + d0.x * h, p.from.y + d0.y * h};
    }
    return p;
}

void mapEdge(const Edge& e, const ScalingGridMap& map, std::vector<Edge>& out) {
    std::vector<double> ts;
    const Axis& ax = map.x();
    const Axis& ay = map.y();
    if (!ax.identity) {
        crossings(e.from.x, e.control.x, e.to.x, e.curved, ax.cut0, ts);
        crossings(e.from.x, e.control.x, e.to.x, e.curved, ax.cut1, ts);
    }
    if (!ay.identity) {
        crossings(e.from.y, e.control.y, e.to.y, e.curved, ay.cut0, ts);
        crossings(e.from.y, e.control.y, e.to.y, e.curved, ay.cut1, ts);
    }
    std::sort(ts.begin(), ts.end());
    // The final 1 closes the last piece. Values less than 1e-9 apart are skipped, so duplicate
    // crossings make no empty pieces.
    ts.push_back(1);
    double t0 = 0;
    for (double t1 : ts) {
        if (t1 - t0 < 1e-9) continue;
        Edge p = ts.size() == 1 ? e : piece(e, t0, t1);
        // Each piece lies in one cell; its middle says which.
        const Point mid = evalAt(e, (t0 + t1) / 2);
        const int cx = ax.cellOf(mid.x), cy = ay.cellOf(mid.y);
        auto apply = [&](Point q) { return Point{ax.applyIn(cx, q.x), ay.applyIn(cy, q.y)}; };
        p.from = apply(p.from);
        p.to = apply(p.to);
        if (p.curved) p.control = apply(p.control);
        out.push_back(p);
        t0 = t1;
    }
}

Rect mapRect(const Rect& r, const ScalingGridMap& map) {
    const Point a = map.apply({double(r.xMin), double(r.yMin)});
    const Point b = map.apply({double(r.xMax), double(r.yMax)});
    // The map is nondecreasing, so the mapped min and max corners bound the result. Floor and ceil
    // round outward, and the clamp keeps the int32_t cast in range.
    auto fit = [](double v) { return int32_t(std::clamp(v, -2e9, 2e9)); };
    return {fit(std::floor(a.x)), fit(std::ceil(b.x)), fit(std::floor(a.y)), fit(std::ceil(b.y))};
}

// The box around `r` moved by `m`.
Rect transformed(const Rect& r, const Matrix& m) {
    const Point corners[4] = {m.apply({double(r.xMin), double(r.yMin)}), m.apply({double(r.xMax), double(r.yMin)}),
                              m.apply({double(r.xMin), double(r.yMax)}), m.apply({double(r.xMax), double(r.yMax)})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Point& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    auto fit = [](double v) { return int32_t(std::clamp(v, -2e9, 2e9)); };
    return {fit(std::floor(x0)), fit(std::ceil(x1)), fit(std::floor(y0)), fit(std::ceil(y1))};
}

}  // namespace

ScalingGridMap::ScalingGridMap(const Rect& bounds, const Rect& grid, double scaleX, double scaleY)
    : x_(makeAxis(bounds.xMin, bounds.xMax, grid.xMin, grid.xMax, scaleX)),
      y_(makeAxis(bounds.yMin, bounds.yMax, grid.yMin, grid.yMax, scaleY)) {}

ShapeDefinition applyScalingGrid(const ShapeDefinition& shape, const ScalingGridMap& map,
                                 const Matrix& shapeToGrid) {
    ShapeDefinition out = shape;
    const bool moved = !(shapeToGrid == Matrix{});
    if (moved)
        for (StyleTable& t : out.styleTables) {
            // Fill matrices are premultiplied by shapeToGrid so fills follow the edges into grid
            // space; they do not pass through the grid map.
            for (FillStyle& f : t.fills) f.matrix = shapeToGrid * f.matrix;
            for (LineStyle& l : t.lines) l.fill.matrix = shapeToGrid * l.fill.matrix;
        }
    for (StyledPath& path : out.paths) {
        std::vector<Edge> mapped;
        mapped.reserve(path.edges.size());
        for (Edge e : path.edges) {
            if (moved) {
                e.from = shapeToGrid.apply(e.from);
                e.control = shapeToGrid.apply(e.control);
                e.to = shapeToGrid.apply(e.to);
            }
            mapEdge(e, map, mapped);
        }
        path.edges = std::move(mapped);
    }
    out.bounds = mapRect(transformed(shape.bounds, shapeToGrid), map);
    out.edgeBounds = mapRect(transformed(shape.edgeBounds, shapeToGrid), map);
    return out;
}

}  // namespace swf::effects
