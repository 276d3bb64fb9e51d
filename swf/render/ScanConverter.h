#pragma once
// Scan conversion of shapes in one pass: every edge is added once with the
// styles on its two sides, and the coverage of each style is resolved per
// pixel in one sweep (AGG's compound rasterizer). Where fills meet, their
// coverages add up to exactly the pixel's coverage, so no seam shows at any
// alpha. Painting and blending are ours (Paint, PixelOps).

#include <QPainterPath>
#include <QPointF>
#include <QTransform>
#include <memory>

#include "swf/render/Paint.h"
#include "swf/render/Surface.h"

namespace swf {

class ScanConverter {
public:
    ScanConverter();
    ~ScanConverter();
    ScanConverter(const ScanConverter&) = delete;
    ScanConverter& operator=(const ScanConverter&) = delete;

    // Starts a new shape clipped to `clip` (device pixels).
    void begin(const QRect& clip, bool evenOdd);
    // Styles of the edges added next; -1 is no fill. Ids are small (< 65536).
    void setStyles(int left, int right);
    // Device coordinates. Curves are flattened finely enough to stay within
    // 1/64 of a pixel.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void quadTo(QPointF control, QPointF to);
    // Adds every subpath of `path` (closed implicitly by the fill) with the
    // current styles.
    void addPath(const QPainterPath& path);
    // The same with every point mapped by `xf` first, curves flattened in
    // device space (glyph outlines placed without copying them).
    void addPath(const QPainterPath& path, const QTransform& xf);

    // Paints the shape: style i with paints[i]. Without antialiasing a pixel is
    // covered or not at half coverage.
    void render(const Surface& surface, const Paint* paints, int paintCount, bool antialias);
    // Adds the coverage of all styles together into `mask` (as a union with
    // what is there), within `clip`.
    void renderCoverage(CoverageMask& mask, const QRect& clip, bool antialias);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace swf
