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

// Largest image made to extend a clipped bitmap's edges.
constexpr int64_t kMaxPaddedPixels = 16 * 1024 * 1024;

// A copy of `image` grown by the given margins, each new pixel repeating the
// nearest edge pixel: SWF clamps clipped bitmaps at their edges.
QImage clampedCopy(const QImage& image, int padLeft, int padTop, int padRight, int padBottom) {
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    QImage out(w + padLeft + padRight, h + padTop + padBottom, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;
    for (int y = 0; y < out.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(std::clamp(y - padTop, 0, h - 1)));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::fill(line, line + padLeft, in[0]);
        std::copy(in, in + w, line + padLeft);
        std::fill(line + padLeft + w, line + out.width(), in[w - 1]);
    }
    return out;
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
    // Half a bitmap pixel of slack: shapes drawn exactly around the image need no extension.
    const QRectF area = shapeToBitmap.mapRect(path.boundingRect()).adjusted(-1, -1, 1, 1);
    auto margin = [](double outside) { return outside > 1.5 ? int(std::ceil(std::min(outside, 1e6))) : 0; };
    const int padLeft = margin(-area.left()), padTop = margin(-area.top());
    const int padRight = margin(area.right() - image.width());
    const int padBottom = margin(area.bottom() - image.height());
    painter.save();
    painter.setClipPath(path, Qt::IntersectClip);
    painter.setTransform(bitmapToShape, true);
    const int64_t paddedPixels = int64_t(image.width() + padLeft + padRight) *
                                 (image.height() + padTop + padBottom);
    if ((padLeft | padTop | padRight | padBottom) != 0 && paddedPixels <= kMaxPaddedPixels) {
        // The clip gives the shape its (antialiased) edge; the grown image covers it all.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawImage(QPointF(-padLeft, -padTop),
                          clampedCopy(image, padLeft, padTop, padRight, padBottom));
    } else {
        painter.drawImage(QPointF(0, 0), image);
    }
    painter.restore();
}

}  // namespace swf
