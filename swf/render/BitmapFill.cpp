#include "swf/render/BitmapFill.h"

#include <algorithm>
#include <cmath>

#include "swf/render/FillBrush.h"

namespace swf {

QImage applyColorTransform(const QImage& image, const ColorTransform& cx) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32);  // straight alpha
    // Per-channel lookup tables: 4 x 256 entries instead of float math per pixel.
    uint8_t lut[4][256];
    const float mul[4] = {cx.rMul, cx.gMul, cx.bMul, cx.aMul};
    const float add[4] = {cx.rAdd, cx.gAdd, cx.bAdd, cx.aAdd};
    for (int ch = 0; ch < 4; ++ch)
        for (int v = 0; v < 256; ++v)
            lut[ch][v] = uint8_t(std::clamp(std::lround(v * mul[ch] + add[ch]), 0L, 255L));
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(lut[0][qRed(p)], lut[1][qGreen(p)], lut[2][qBlue(p)], lut[3][qAlpha(p)]);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& TintedBitmapCache::get(const QImage& source, const ColorTransform& cx) {
    const qint64 key = source.cacheKey();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->sourceKey == key && it->cx == cx) {
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().image;
        }
    }
    entries_.push_front({key, cx, applyColorTransform(source, cx)});
    auto pixelsOf = [](const QImage& i) { return int64_t(i.width()) * i.height(); };
    pixels_ += pixelsOf(entries_.front().image);
    while (entries_.size() > 1 && (entries_.size() > capacity_ || pixels_ > pixelBudget_)) {
        pixels_ -= pixelsOf(entries_.back().image);
        entries_.pop_back();
    }
    return entries_.front().image;
}

namespace {

bool isRepeating(FillKind kind) {
    return kind == FillKind::RepeatingBitmap || kind == FillKind::NonSmoothedRepeatingBitmap;
}

// Draws the parts of `area` (bitmap pixels) outside the image by stretching its
// edge rows/columns and corner pixels, the way SWF clamps clipped bitmaps.
void drawEdgeExtension(QPainter& painter, const QImage& image, const QRectF& area) {
    const double w = image.width(), h = image.height();
    const double left = area.left(), top = area.top(), right = area.right(), bottom = area.bottom();
    if (left < 0) painter.drawImage(QRectF(left, 0, -left, h), image, QRectF(0, 0, 1, h));
    if (right > w) painter.drawImage(QRectF(w, 0, right - w, h), image, QRectF(w - 1, 0, 1, h));
    if (top < 0) painter.drawImage(QRectF(0, top, w, -top), image, QRectF(0, 0, w, 1));
    if (bottom > h) painter.drawImage(QRectF(0, h, w, bottom - h), image, QRectF(0, h - 1, w, 1));
    auto corner = [&](bool show, double x0, double y0, double x1, double y1, int px, int py) {
        if (show) painter.fillRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)), image.pixelColor(px, py));
    };
    corner(left < 0 && top < 0, left, top, 0, 0, 0, 0);
    corner(right > w && top < 0, w, top, right, 0, int(w) - 1, 0);
    corner(left < 0 && bottom > h, left, h, 0, bottom, 0, int(h) - 1);
    corner(right > w && bottom > h, w, h, right, bottom, int(w) - 1, int(h) - 1);
}

}  // namespace

void drawBitmapFill(QPainter& painter, const QPainterPath& path, const FillStyle& fill,
                    const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return;
    const QTransform bitmapToShape = toQTransform(fill.matrix);
    bool invertible = false;
    const QTransform shapeToBitmap = bitmapToShape.inverted(&invertible);
    if (!invertible) return;

    if (isRepeating(fill.kind)) {
        QBrush brush(image);
        brush.setTransform(bitmapToShape);
        painter.fillPath(path, brush);
        return;
    }
    // Clipped: the image itself, clamped at its edges, inside the fill path.
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setTransform(bitmapToShape, true);
    painter.drawImage(QPointF(0, 0), image);
    // Half a bitmap pixel of slack: shapes drawn exactly around the image need no extension.
    const QRectF area = shapeToBitmap.mapRect(path.boundingRect());
    if (area.left() < -0.5 || area.top() < -0.5 || area.right() > image.width() + 0.5 ||
        area.bottom() > image.height() + 0.5)
        drawEdgeExtension(painter, image, area.adjusted(-1, -1, 1, 1));
    painter.restore();
}

}  // namespace swf
