#include "swf/render/LinePen.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

#include "swf/media/BitmapCache.h"
#include "swf/render/FillBrush.h"

namespace swf {
namespace {

Qt::PenCapStyle toQtCap(CapStyle cap) {
    switch (cap) {
    case CapStyle::Round: return Qt::RoundCap;
    case CapStyle::None: return Qt::FlatCap;
    case CapStyle::Square: return Qt::SquareCap;
    }
    return Qt::RoundCap;
}

// Twice the signed area of a polygon (positive: clockwise on a y-down screen).
double signedArea2(const QPolygonF& poly) {
    double a = 0;
    for (qsizetype i = 0, n = poly.size(); i < n; ++i) {
        const QPointF& p = poly[i];
        const QPointF& q = poly[(i + 1) % n];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return a;
}

// The winding direction of QPainterPathStroker's outlines (+1 or -1), found
// once. Caps are added to the outline with the same winding, so that under the
// winding fill rule they join it without a seam where they meet.
int strokerWinding() {
    static const int winding = [] {
        QPainterPath segment;
        segment.moveTo(0, 0);
        segment.lineTo(10, 0);
        QPainterPathStroker stroker;
        stroker.setWidth(2);
        stroker.setCapStyle(Qt::FlatCap);
        const QList<QPolygonF> polys = stroker.createStroke(segment).toSubpathPolygons();
        return !polys.isEmpty() && signedArea2(polys.front()) < 0 ? -1 : 1;
    }();
    return winding;
}

// Adds the cap shape at `end`, reaching out along the unit vector `out`.
void addCap(QPainterPath& outline, QPointF end, QPointF out, double radius, CapStyle cap) {
    if (cap == CapStyle::None) return;
    // `side` is the normal that makes the cap wind like the stroker's outline.
    const QPointF side = strokerWinding() > 0 ? QPointF(out.y(), -out.x()) : QPointF(-out.y(), out.x());
    const QPointF a = end + radius * side, c = end - radius * side, reach = radius * out;
    outline.moveTo(a);
    if (cap == CapStyle::Square) {
        outline.lineTo(a + reach);
        outline.lineTo(c + reach);
        outline.lineTo(c);
    } else {
        constexpr double k = 0.5522847498;  // quarter circle as a cubic
        const QPointF b = end + reach;
        outline.cubicTo(a + k * reach, b + k * radius * side, b);
        outline.cubicTo(b - k * radius * side, c + k * reach, c);
    }
    outline.closeSubpath();
}

// Unit vector from `from` to `to`, or a null point when they (nearly) meet.
QPointF direction(QPointF from, QPointF to) {
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    return len > 1e-9 ? d / len : QPointF();
}

// Caps for each open subpath of `path` (device pixels). Curve control points
// count as points: the first one apart from an end gives the tangent there.
void addCaps(QPainterPath& outline, const QPainterPath& path, double radius, CapStyle startCap,
             CapStyle endCap) {
    const int n = path.elementCount();
    for (int first = 0; first < n;) {
        int last = first + 1;
        while (last < n && !path.elementAt(last).isMoveTo()) ++last;
        --last;  // the subpath is elements first..last
        const QPointF start = path.elementAt(first), end = path.elementAt(last);
        // The stroker joins a subpath that ends where it starts (fuzzy, like
        // this comparison), and draws nothing for one of zero length.
        if (last > first && start != end) {
            QPointF out;
            for (int i = first + 1; i <= last && out.isNull(); ++i) out = direction(path.elementAt(i), start);
            addCap(outline, start, out, radius, startCap);
            out = QPointF();
            for (int i = last - 1; i >= first && out.isNull(); --i) out = direction(path.elementAt(i), end);
            addCap(outline, end, out, radius, endCap);
        }
        first = last + 1;
    }
}

}  // namespace

QPen makeLinePen(const LineStyle& ls, const QTransform& shapeToDevice, const QTransform& stageToDevice,
                 const ColorTransform& cx, BitmapCache* bitmaps, const Movie* movie) {
    // Width in device pixels: scaled by the object's matrix unless the style
    // keeps it in stage units. Cosmetic pens stroke in device space, which keeps
    // the width uniform under non-uniform scaling.
    const QTransform& scaling = (ls.noHScale || ls.noVScale) ? stageToDevice : shapeToDevice;
    const double width = ls.width * std::sqrt(std::abs(scaling.determinant()));
    QBrush brush;
    if (ls.hasFill) {
        if (isBitmapFill(ls.fill.kind)) {
            const QImage* image = bitmaps ? bitmaps->get(movie, ls.fill.bitmapId) : nullptr;
            if (image && !image->isNull()) {
                brush = QBrush(*image);
                brush.setTransform(toQTransform(ls.fill.matrix));
            }
        } else {
            brush = makeFillBrush(ls.fill, cx);
        }
    } else {
        brush = QBrush(toQColor(cx.apply(ls.color)));
    }
    QPen pen(brush, width < 1 ? 0 : width);
    pen.setCosmetic(true);
    pen.setCapStyle(toQtCap(ls.startCap));
    switch (ls.join) {
    case JoinStyle::Round: pen.setJoinStyle(Qt::RoundJoin); break;
    case JoinStyle::Bevel: pen.setJoinStyle(Qt::BevelJoin); break;
    case JoinStyle::Miter:
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setMiterLimit(std::max(1.0f, ls.miterLimit));
        break;
    }
    return pen;
}

void strokeLine(QPainter& painter, const QPainterPath& path, const QPen& pen, CapStyle startCap,
                CapStyle endCap) {
    if (startCap == endCap) {
        painter.strokePath(path, pen);
        return;
    }
    // Stroke flat-ended in device pixels, as the cosmetic pen would, then add
    // each end's cap to the same outline so one fill draws it all.
    const QTransform world = painter.worldTransform();
    const QPainterPath device = world.map(path);
    const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;  // hairlines are one pixel
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(pen.joinStyle());
    stroker.setMiterLimit(pen.miterLimit());
    QPainterPath outline = stroker.createStroke(device);
    outline.setFillRule(Qt::WindingFill);
    addCaps(outline, device, width / 2, startCap, endCap);

    QBrush brush = pen.brush();
    if (brush.style() != Qt::SolidPattern) brush.setTransform(brush.transform() * world);
    painter.setWorldTransform(QTransform());
    painter.fillPath(outline, brush);
    painter.setWorldTransform(world);
}

QPainterPath lineOutline(const LineStyle& ls, const QPainterPath& path, const QTransform& shapeToDevice,
                         const QTransform& stageToDevice) {
    const QTransform& scaling = (ls.noHScale || ls.noVScale) ? stageToDevice : shapeToDevice;
    double width = ls.width * std::sqrt(std::abs(scaling.determinant()));
    if (!(width >= 1)) width = 1;  // hairline (NaN included)
    width = std::min(width, 1e6);
    const QPainterPath device = shapeToDevice.map(path);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(ls.startCap == ls.endCap ? toQtCap(ls.startCap) : Qt::FlatCap);
    switch (ls.join) {
    case JoinStyle::Round: stroker.setJoinStyle(Qt::RoundJoin); break;
    case JoinStyle::Bevel: stroker.setJoinStyle(Qt::BevelJoin); break;
    case JoinStyle::Miter:
        stroker.setJoinStyle(Qt::MiterJoin);
        stroker.setMiterLimit(std::max(1.0f, ls.miterLimit));
        break;
    }
    QPainterPath outline = stroker.createStroke(device);
    outline.setFillRule(Qt::WindingFill);
    if (ls.startCap != ls.endCap) addCaps(outline, device, width / 2, ls.startCap, ls.endCap);
    return outline;
}

}  // namespace swf
