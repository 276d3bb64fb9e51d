#include "swf/render/LineStroke.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "swf/render/ScanConverter.h"

namespace swf {
namespace {

// How far a join or cap may stray from the exact outline, in device pixels.
constexpr double kTolerance = 1.0 / 32;
// Points of one round join or cap at most (hostile widths).
constexpr int kMaxArcSteps = 128;

// Hostile matrices give huge or undefined coordinates; the clip cuts
// everything far outside the target anyway.
double bounded(double v) { return std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0.0; }

double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }
double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
QPointF leftNormal(QPointF d) { return QPointF(-d.y(), d.x()); }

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

QPointF unitTowards(QPointF from, QPointF to) {
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    return len > 1e-9 ? d / len : QPointF();
}

// Outlines one subpath: the offset on each side of the centre line, joined
// at the corners, capped at the ends (or closed into two rings). Both sides
// run so that the area between them winds once: the non-zero rule fills it,
// and the loops that inner corners leave fill the same way without holes.
class Outliner {
public:
    Outliner(const LineStyle& ls, double halfWidth, std::vector<QPointF> (&scratch)[5])
        : ls_(ls), h_(halfWidth), pts_(scratch[0]), dirs_(scratch[1]), left_(scratch[2]), right_(scratch[3]),
          capArc_(scratch[4]) {
        const double ratio = std::clamp(1 - kTolerance / h_, -1.0, 1.0);
        arcStep_ = std::max(2 * std::acos(ratio), M_PI / kMaxArcSteps);
        // A corner whose miter strays from the true join by less than the
        // tolerance is drawn as its miter, whatever the join style: the
        // corners between the chords of a curve are all of this kind.
        const double c = h_ / (h_ + kTolerance);  // cos of half the largest smooth turn
        smoothDot_ = 2 * c * c - 1;
    }

    void stroke(ScanConverter& sc, const std::vector<QPointF>& points, bool closed, QPointF startOut,
                QPointF endOut) {
        // Segment directions, dropping points that repeat.
        pts_.clear();
        for (const QPointF& p : points)
            if (pts_.empty() || std::hypot(p.x() - pts_.back().x(), p.y() - pts_.back().y()) > 1e-9) pts_.push_back(p);
        if (closed && pts_.size() > 2 && std::hypot(pts_.front().x() - pts_.back().x(),
                                                    pts_.front().y() - pts_.back().y()) <= 1e-9)
            pts_.pop_back();
        const size_t n = pts_.size();
        if (n < 2) return;  // no length: nothing to draw
        if (closed && n < 3) closed = false;
        dirs_.resize(n);
        const size_t segments = closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) dirs_[i] = unitTowards(pts_[i], pts_[(i + 1) % n]);

        left_.clear();
        right_.clear();
        if (closed) {
            for (size_t i = 0; i < n; ++i) join(pts_[i], dirs_[(i + n - 1) % n], dirs_[i]);
            emitRing(sc, left_, false);
            emitRing(sc, right_, true);
            return;
        }
        const QPointF n0 = leftNormal(dirs_[0]);
        left_.push_back(pts_[0] + h_ * n0);
        right_.push_back(pts_[0] - h_ * n0);
        for (size_t i = 1; i + 1 < n; ++i) join(pts_[i], dirs_[i - 1], dirs_[i]);
        const QPointF nl = leftNormal(dirs_[n - 2]);
        left_.push_back(pts_[n - 1] + h_ * nl);
        right_.push_back(pts_[n - 1] - h_ * nl);

        // Left side forward, the end cap, the right side back, the start cap.
        sc.moveTo(left_.front());
        for (size_t i = 1; i < left_.size(); ++i) sc.lineTo(left_[i]);
        cap(sc, pts_[n - 1], endOut.isNull() ? dirs_[n - 2] : endOut, ls_.endCap);
        for (size_t i = right_.size(); i-- > 0;) sc.lineTo(right_[i]);
        cap(sc, pts_[0], startOut.isNull() ? -dirs_[0] : startOut, ls_.startCap);
        sc.lineTo(left_.front());
    }

private:
    // The corner at `p` between directions `a` and `b`: a point on each side
    // for a smooth one; otherwise the join style on the outer side and a way
    // through the centre on the inner one.
    void join(QPointF p, QPointF a, QPointF b) {
        const QPointF na = leftNormal(a), nb = leftNormal(b);
        const double d = dot(a, b);
        if (d >= smoothDot_) {
            const QPointF m = h_ * (na + nb) / (1 + d);
            left_.push_back(p + m);
            right_.push_back(p - m);
            return;
        }
        // Turning towards the left normal puts the left side inside.
        const bool leftInside = cross(a, b) > 0;
        std::vector<QPointF>& inner = leftInside ? left_ : right_;
        std::vector<QPointF>& outer = leftInside ? right_ : left_;
        const double s = leftInside ? -1 : 1;  // the outer side's normal sign
        inner.push_back(p - s * h_ * na);
        inner.push_back(p);
        inner.push_back(p - s * h_ * nb);
        const QPointF from = s * na, to = s * nb;
        switch (ls_.join) {
        case JoinStyle::Bevel:
            outer.push_back(p + h_ * from);
            outer.push_back(p + h_ * to);
            break;
        case JoinStyle::Round: arc(outer, p, from, std::atan2(cross(from, to), dot(from, to))); break;
        case JoinStyle::Miter: {
            // The tip lies h / cos(turn / 2) from the corner; past the limit
            // (in half widths) it is cut square to the corner's bisector.
            const double limit = std::max(1.0f, ls_.miterLimit);
            const double halfCos = std::sqrt(std::max(0.0, (1 + d) / 2));
            if (halfCos * limit >= 1) {
                outer.push_back(p + h_ * (from + to) / (1 + d));
                break;
            }
            const QPointF bis = unitTowards(QPointF(), from + to);
            const QPointF q1 = p + h_ * from, q2 = p + h_ * to;
            const double reach = limit * h_;
            const double alongA = dot(a, bis), alongB = dot(-b, bis);
            if (bis.isNull() || std::abs(alongA) < 1e-12 || std::abs(alongB) < 1e-12) {
                outer.push_back(q1);
                outer.push_back(q2);
                break;
            }
            outer.push_back(q1 + (reach - h_ * dot(from, bis)) / alongA * a);
            outer.push_back(q2 - (reach - h_ * dot(to, bis)) / alongB * b);
            break;
        }
        }
    }

    // Points at `p` + h * `from` turned by `angle` in steps (ends included).
    void arc(std::vector<QPointF>& out, QPointF p, QPointF from, double angle) {
        const int steps = std::clamp(int(std::ceil(std::abs(angle) / arcStep_)), 1, kMaxArcSteps);
        const double c = std::cos(angle / steps), sn = std::sin(angle / steps);
        QPointF v = from;
        out.push_back(p + h_ * v);
        for (int i = 0; i < steps; ++i) {
            v = QPointF(v.x() * c - v.y() * sn, v.x() * sn + v.y() * c);
            out.push_back(p + h_ * v);
        }
    }

    // The cap at `end`, from the left side round to the right one, reaching
    // out along the unit vector `out`.
    void cap(ScanConverter& sc, QPointF end, QPointF out, CapStyle style) {
        const QPointF side = leftNormal(out);  // where the outline is: left of the way out
        switch (style) {
        case CapStyle::None: break;
        case CapStyle::Square:
            sc.lineTo(end + h_ * (side + out));
            sc.lineTo(end + h_ * (out - side));
            break;
        case CapStyle::Round: {
            capArc_.clear();
            arc(capArc_, end, side, -M_PI);
            for (const QPointF& q : capArc_) sc.lineTo(q);
            break;
        }
        }
    }

    static void emitRing(ScanConverter& sc, const std::vector<QPointF>& ring, bool backwards) {
        if (ring.empty()) return;
        const QPointF first = backwards ? ring.back() : ring.front();
        sc.moveTo(first);
        if (backwards)
            for (size_t i = ring.size() - 1; i-- > 0;) sc.lineTo(ring[i]);
        else
            for (size_t i = 1; i < ring.size(); ++i) sc.lineTo(ring[i]);
        sc.lineTo(first);
    }

    const LineStyle& ls_;
    double h_;
    double arcStep_;
    double smoothDot_;
    std::vector<QPointF>&pts_, &dirs_, &left_, &right_, &capArc_;
};

// Working memory kept per thread: bands stroke thousands of lines a frame.
struct StrokeScratch {
    std::vector<QPointF> points, pathPoints;
    std::vector<QPointF> outliner[5];
};

}  // namespace

double lineDeviceWidth(const LineStyle& ls, const QTransform& shapeToDevice, const QTransform& stageToDevice) {
    const QTransform& scaling = (ls.noHScale || ls.noVScale) ? stageToDevice : shapeToDevice;
    double width = ls.width * std::sqrt(std::abs(scaling.determinant()));
    if (!(width >= 1)) width = 1;  // hairline (NaN included)
    return std::min(width, 1e6);
}

void addLineStroke(ScanConverter& sc, const LineStyle& ls, const QPainterPath& path, const QTransform& shapeToDevice,
                   const QTransform& stageToDevice) {
    thread_local StrokeScratch scratch;
    Outliner outliner(ls, lineDeviceWidth(ls, shapeToDevice, stageToDevice) / 2, scratch.outliner);
    // Per subpath: its points with curves flattened, and its path points
    // (control points included), whose first and last distinct ones give
    // the exact tangents for the caps.
    std::vector<QPointF>& points = scratch.points;
    std::vector<QPointF>& pathPoints = scratch.pathPoints;
    points.clear();
    pathPoints.clear();
    auto strokeSubpath = [&](bool closed) {
        if (points.size() < 2) return;
        QPointF startOut, endOut;
        for (size_t i = 1; i < pathPoints.size() && startOut.isNull(); ++i)
            startOut = unitTowards(pathPoints[i], pathPoints.front());
        for (size_t i = pathPoints.size() - 1; i-- > 0 && endOut.isNull();)
            endOut = unitTowards(pathPoints[i], pathPoints.back());
        outliner.stroke(sc, points, closed, startOut, endOut);
    };
    auto device = [&](const QPainterPath::Element& e) {
        const QPointF p = shapeToDevice.map(QPointF(e.x, e.y));
        return QPointF(bounded(p.x()), bounded(p.y()));
    };

    const int n = path.elementCount();
    QPointF startTwips;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        if (e.isMoveTo() || points.empty()) {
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
            if (e.isMoveTo()) continue;
        }
        if (e.isLineTo()) {
            points.push_back(device(e));
            pathPoints.push_back(points.back());
        } else if (e.isCurveTo()) {
            if (i + 2 >= n) break;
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
    // A huge path does not keep its memory for the rest of the thread's life.
    constexpr size_t kKeptPoints = 1 << 16;
    for (std::vector<QPointF>* v : {&scratch.points, &scratch.pathPoints, &scratch.outliner[0], &scratch.outliner[1],
                                    &scratch.outliner[2], &scratch.outliner[3], &scratch.outliner[4]})
        if (v->capacity() > kKeptPoints) std::vector<QPointF>().swap(*v);
}

}  // namespace swf
