#include "swf/render/LineStroke.h"

#include <agg_vcgen_stroke.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "swf/render/ScanConverter.h"

namespace swf {
namespace {

// Curves of the centre line are cut into chords that stray at most 1/64 px,
// as the fills' curves are, so a line and the fill it borders stay together.
void flattenCubic(std::vector<QPointF>& out, QPointF p0, QPointF c1, QPointF c2, QPointF p3) {
    const QPointF d1 = p0 - 2 * c1 + c2, d2 = c1 - 2 * c2 + p3;
    const double dev = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    const int steps = std::isfinite(dev) ? std::clamp(int(std::ceil(std::sqrt(dev * 48))), 1, 256) : 1;
    for (int k = 1; k < steps; ++k) {
        const double t = double(k) / steps, s = 1 - t;
        out.push_back(s * s * s * p0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * p3);
    }
    out.push_back(p3);
}

agg::line_cap_e aggCap(CapStyle cap) {
    switch (cap) {
    case CapStyle::Round: return agg::round_cap;
    case CapStyle::None: return agg::butt_cap;
    case CapStyle::Square: return agg::square_cap;
    }
    return agg::round_cap;
}

// Feeds the stroker's output polygons to the scan converter.
void emitOutline(agg::vcgen_stroke& stroker, ScanConverter& sc) {
    stroker.rewind(0);
    double x = 0, y = 0;
    QPointF start;
    bool open = false;
    for (unsigned cmd; !agg::is_stop(cmd = stroker.vertex(&x, &y));) {
        if (agg::is_move_to(cmd)) {
            if (open) sc.lineTo(start);
            start = QPointF(x, y);
            sc.moveTo(start);
            open = true;
        } else if (agg::is_vertex(cmd)) {
            sc.lineTo(QPointF(x, y));
        } else if (agg::is_end_poly(cmd) && open) {
            sc.lineTo(start);
            open = false;
        }
    }
    if (open) sc.lineTo(start);
}

// The winding of the stroker's outlines (+1 or -1), found once: a cap drawn
// separately winds the same way, so under the non-zero rule it joins the
// outline without cancelling it where they overlap.
int strokerWinding() {
    static const int winding = [] {
        agg::vcgen_stroke stroker;
        stroker.width(2);
        stroker.line_cap(agg::butt_cap);
        stroker.add_vertex(0, 0, agg::path_cmd_move_to);
        stroker.add_vertex(10, 0, agg::path_cmd_line_to);
        stroker.rewind(0);
        double area = 0, x = 0, y = 0, px = 0, py = 0, fx = 0, fy = 0;
        bool first = true;
        for (unsigned cmd; !agg::is_stop(cmd = stroker.vertex(&x, &y));) {
            if (!agg::is_vertex(cmd)) continue;
            if (first) {
                fx = x, fy = y, first = false;
            } else {
                area += px * y - x * py;
            }
            px = x, py = y;
        }
        area += px * fy - fx * py;
        return area < 0 ? -1 : 1;
    }();
    return winding;
}

// A cap at `end` reaching out along the unit vector `out`, as its own polygon.
void addCap(ScanConverter& sc, QPointF end, QPointF out, double radius, CapStyle cap) {
    if (cap == CapStyle::None) return;
    const QPointF side = strokerWinding() > 0 ? QPointF(out.y(), -out.x()) : QPointF(-out.y(), out.x());
    const QPointF a = end + radius * side, c = end - radius * side;
    sc.moveTo(a);
    if (cap == CapStyle::Square) {
        sc.lineTo(a + radius * out);
        sc.lineTo(c + radius * out);
    } else {
        // Half a circle from `a` round the tip to `c`, chords within 1/16 px.
        const double step = 2 * std::acos(std::clamp(1 - 1.0 / (16 * std::max(radius, 1e-3)), -1.0, 1.0));
        const int n = std::clamp(int(std::ceil(M_PI / std::max(step, 1e-3))), 2, 256);
        for (int i = 1; i < n; ++i) {
            const double t = M_PI * i / n;
            sc.lineTo(end + radius * (std::cos(t) * side + std::sin(t) * out));
        }
    }
    sc.lineTo(c);
    sc.lineTo(a);
}

// Hostile matrices give huge or undefined coordinates; the clip cuts
// everything far outside the target anyway.
double bounded(double v) { return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0; }

QPointF unitTowards(QPointF from, QPointF to) {
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    return len > 1e-9 ? d / len : QPointF();
}

}  // namespace

double lineDeviceWidth(const LineStyle& ls, const QTransform& shapeToDevice, const QTransform& stageToDevice) {
    const QTransform& scaling = (ls.noHScale || ls.noVScale) ? stageToDevice : shapeToDevice;
    double width = ls.width * std::sqrt(std::abs(scaling.determinant()));
    if (!(width >= 1)) width = 1;  // hairline (NaN included)
    return std::min(width, 1e6);
}

void addLineStroke(ScanConverter& sc, const LineStyle& ls, const QPainterPath& path, const QTransform& shapeToDevice,
                   const QTransform& stageToDevice) {
    const double width = lineDeviceWidth(ls, shapeToDevice, stageToDevice);
    const bool sameCaps = ls.startCap == ls.endCap;
    agg::vcgen_stroke stroker;
    stroker.width(width);
    stroker.line_cap(sameCaps ? aggCap(ls.startCap) : agg::butt_cap);
    switch (ls.join) {
    case JoinStyle::Round: stroker.line_join(agg::round_join); break;
    case JoinStyle::Bevel: stroker.line_join(agg::bevel_join); break;
    case JoinStyle::Miter:
        stroker.line_join(agg::miter_join);
        stroker.miter_limit(std::max(1.0f, ls.miterLimit));
        break;
    }
    // Round joins within 1/32 px of the true circle, but never more than a
    // few hundred points each (hostile widths).
    stroker.approximation_scale(std::min(4.0, 400.0 / width));

    // Per subpath: its points with curves flattened, and its path points
    // (control points included) that give the tangents at its ends.
    std::vector<QPointF> points, pathPoints;
    auto strokeSubpath = [&](bool closed) {
        if (points.size() < 2) return;
        stroker.remove_all();
        stroker.add_vertex(points[0].x(), points[0].y(), agg::path_cmd_move_to);
        for (size_t i = 1; i < points.size(); ++i) stroker.add_vertex(points[i].x(), points[i].y(), agg::path_cmd_line_to);
        if (closed) stroker.add_vertex(0, 0, unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close));
        emitOutline(stroker, sc);
        if (closed || sameCaps) return;
        QPointF out;
        for (size_t i = 1; i < pathPoints.size() && out.isNull(); ++i) out = unitTowards(pathPoints[i], pathPoints.front());
        if (!out.isNull()) addCap(sc, pathPoints.front(), out, width / 2, ls.startCap);
        out = QPointF();
        for (size_t i = pathPoints.size() - 1; i-- > 0 && out.isNull();) out = unitTowards(pathPoints[i], pathPoints.back());
        if (!out.isNull()) addCap(sc, pathPoints.back(), out, width / 2, ls.endCap);
    };
    auto device = [&](const QPainterPath::Element& e) {
        const QPointF p = shapeToDevice.map(QPointF(e.x, e.y));
        return QPointF(bounded(p.x()), bounded(p.y()));
    };
    auto startIfNeeded = [&] {
        if (points.empty()) {
            points.push_back(device(QPainterPath::Element{0, 0, QPainterPath::MoveToElement}));
            pathPoints.push_back(points.back());
        }
    };

    const int n = path.elementCount();
    QPointF startTwips;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo()) {
            // The previous subpath is closed when it came back to its start.
            if (!points.empty()) {
                const QPainterPath::Element& last = path.elementAt(i - 1);
                strokeSubpath(QPointF(last.x, last.y) == startTwips);
            }
            points.clear();
            pathPoints.clear();
            startTwips = QPointF(e.x, e.y);
            points.push_back(device(e));
            pathPoints.push_back(points.back());
        } else if (e.isLineTo()) {
            startIfNeeded();
            points.push_back(device(e));
            pathPoints.push_back(points.back());
        } else if (e.isCurveTo()) {
            if (i + 2 >= n) break;
            startIfNeeded();
            const QPointF c1 = device(e), c2 = device(path.elementAt(i + 1)), to = device(path.elementAt(i + 2));
            flattenCubic(points, points.back(), c1, c2, to);
            pathPoints.insert(pathPoints.end(), {c1, c2, to});
            i += 2;
        }
    }
    if (!points.empty() && n > 0) {
        const QPainterPath::Element& last = path.elementAt(n - 1);
        strokeSubpath(QPointF(last.x, last.y) == startTwips);
    }
}

}  // namespace swf
