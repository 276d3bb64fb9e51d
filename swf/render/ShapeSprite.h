#pragma once
// Device-space images of shapes that are drawn the same way frame after frame.
// A shape seen again with the same linear transform, sub-pixel offset, colour
// transform and quality is blitted from its image instead of being filled
// again; moves by whole pixels reuse the image too.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/render/Surface.h"

namespace swf {

// Shapes are placed on a grid of 1/kSubpixelSteps of a device pixel, so that a
// shape moving smoothly meets the same few sub-pixel offsets again and can be
// blitted from an image made for one of them. A quarter pixel is well below
// what the eye notices at the edges of antialiased shapes.
constexpr double kSubpixelSteps = 4;
// An image not drawn for this many frames is dropped at the next sweep; long
// enough for a moving shape to come back to the same sub-pixel offset.
constexpr uint64_t kSpriteKeepFrames = 30;

// Images larger than this are not kept (big shapes are drawn directly).
constexpr int64_t kMaxSpritePixels = 512 * 1024;
// All kept images together (4 bytes per pixel).
constexpr int64_t kSpritePixelBudget = 32 * 1024 * 1024;

struct SpriteKey {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
    double fracX = 0, fracY = 0;  // sub-pixel part of the translation
    ColorTransform cx;
    uint8_t quality = 0;
    uint64_t content = 0;  // the bitmaps its fills showed
    friend bool operator==(const SpriteKey&, const SpriteKey&) = default;
};

// What a row of a shape image holds, so that blitting it skips the empty
// corners and copies the opaque inside: pixels in [begin, end) are not all
// transparent, those in [solidBegin, solidEnd) (the longest such run, inside
// [begin, end); empty when none) are opaque.
struct SpriteRow {
    int begin = 0, end = 0;
    int solidBegin = 0, solidEnd = 0;
    friend bool operator==(const SpriteRow&, const SpriteRow&) = default;
};

struct ShapeSprite {
    SpriteKey key;
    QImage image;   // null until made (at once, or when this way is met again)
    QPoint offset;  // image origin relative to the whole-pixel translation
    uint64_t firstSeen = 0;
    uint64_t lastUsed = 0;
    std::vector<SpriteRow> rows;  // per image row (the compound back end's)
};

// The longest run of opaque pixels of row `p` within [r.begin, r.end), into
// r.solidBegin/solidEnd (empty, at r.begin, when there is none).
inline void findOpaqueRun(const uint32_t* p, SpriteRow& r) {
    r.solidBegin = r.solidEnd = r.begin;
    for (int x = r.begin; x < r.end;) {
        if ((p[x] >> 24) != 255) {
            ++x;
            continue;
        }
        int run = x;
        while (run < r.end && (p[run] >> 24) == 255) ++run;
        if (run - x > r.solidEnd - r.solidBegin) {
            r.solidBegin = x;
            r.solidEnd = run;
        }
        x = run;
    }
}

// The rows of a premultiplied image. Without `findOpaque` no opaque run is
// looked for (every row is blended, which is right whatever the pixels):
// for images whose paints are all translucent.
inline std::vector<SpriteRow> measureSpriteRows(const QImage& image, bool findOpaque = true) {
    std::vector<SpriteRow> rows(size_t(std::max(0, image.height())));
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uint32_t* p = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        SpriteRow& r = rows[size_t(y)];
        int b = 0, e = w;
        while (b < w && p[b] == 0) ++b;
        while (e > b && p[e - 1] == 0) --e;
        r.begin = b;
        r.end = e;
        if (findOpaque) findOpaqueRun(p, r);
        else r.solidBegin = r.solidEnd = b;
    }
    return rows;
}

// The rows of an image painted without clearing it first: each row's
// extent is what the painters reached (outside it the pixels are undefined).
inline std::vector<SpriteRow> extentSpriteRows(const QImage& image, const std::vector<RowExtent>& extents,
                                               bool findOpaque) {
    std::vector<SpriteRow> rows(extents.size());
    for (size_t y = 0; y < extents.size() && int(y) < image.height(); ++y) {
        SpriteRow& r = rows[y];
        r.begin = r.solidBegin = r.solidEnd = std::clamp(extents[y].begin, 0, image.width());
        r.end = std::clamp(extents[y].end, r.begin, image.width());
        if (findOpaque) findOpaqueRun(reinterpret_cast<const uint32_t*>(image.constScanLine(int(y))), r);
    }
    return rows;
}

// The key for a shape-to-device transform, and its whole-pixel translation.
inline SpriteKey spriteKey(const QTransform& xf, const ColorTransform& cx, uint8_t quality,
                           QPoint* wholeTranslation, uint64_t content = 0) {
    const double fx = std::floor(xf.dx()), fy = std::floor(xf.dy());
    *wholeTranslation = QPoint(int(fx), int(fy));
    return {xf.m11(), xf.m12(), xf.m21(), xf.m22(), xf.dx() - fx, xf.dy() - fy, cx, quality, content};
}

// The transform with its translation moved to the sub-pixel grid.
inline QTransform snapTranslation(const QTransform& xf) {
    if (xf.type() > QTransform::TxShear) return xf;
    return QTransform(xf.m11(), xf.m12(), xf.m21(), xf.m22(),
                      std::round(xf.dx() * kSubpixelSteps) / kSubpixelSteps,
                      std::round(xf.dy() * kSubpixelSteps) / kSubpixelSteps);
}

inline int64_t pixelCount(const QImage& image) { return int64_t(image.width()) * image.height(); }

// Memory a kept image holds, its row table included.
inline int64_t spriteBytes(const ShapeSprite& s) {
    return pixelCount(s.image) * 4 + int64_t(s.rows.size() * sizeof(SpriteRow));
}

}  // namespace swf
