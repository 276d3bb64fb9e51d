#pragma once
// Bitmap fills: repeating (tiled brush) and clipped (the image with its edge
// pixels extended outwards), plus colour-transformed copies of bitmaps.

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <list>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"

namespace swf {

// True when the transform only scales alpha (drawn with QPainter::setOpacity).
inline bool isAlphaOnly(const ColorTransform& cx) {
    return cx.rMul == 1 && cx.gMul == 1 && cx.bMul == 1 && cx.rAdd == 0 && cx.gAdd == 0 &&
           cx.bAdd == 0 && cx.aAdd == 0;
}

// A copy of a premultiplied image with `cx` applied to every pixel.
QImage applyColorTransform(const QImage& image, const ColorTransform& cx);

// Recently used colour-transformed bitmaps, keyed by image and transform.
class TintedBitmapCache {
public:
    // At most `capacity` images and `pixelBudget` pixels (the newest is always kept).
    explicit TintedBitmapCache(size_t capacity = 16, int64_t pixelBudget = 32ll * 1024 * 1024)
        : capacity_(capacity), pixelBudget_(pixelBudget) {}
    const QImage& get(const QImage& source, const ColorTransform& cx);
    void clear() {
        entries_.clear();
        pixels_ = 0;
    }

private:
    struct Entry {
        qint64 sourceKey;
        ColorTransform cx;
        QImage image;
    };
    size_t capacity_;
    int64_t pixelBudget_;
    int64_t pixels_ = 0;
    std::list<Entry> entries_;  // most recently used first
};

// Fills `path` (shape twips, painter already set to shape-to-device) with the
// bitmap. `fill.matrix` maps bitmap pixels to shape twips.
void drawBitmapFill(QPainter& painter, const QPainterPath& path, const FillStyle& fill,
                    const QImage& image);

}  // namespace swf
