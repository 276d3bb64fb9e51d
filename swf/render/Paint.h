#pragma once
// Span fillers: the colour of every pixel of a span for a fill style (solid,
// linear, radial and focal gradients, bitmaps). A PaintSource is what does not
// depend on where the shape lands (gradient table, bitmap, spread); a Paint
// places it on the device. One switch per span, tight loops inside.

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <memory>

#include "swf/core/Shape.h"
#include "swf/render/GradientTable.h"

namespace swf {

struct PaintSource {
    enum class Kind : uint8_t { None, Solid, Linear, Radial, Focal, Bitmap };
    Kind kind = Kind::None;
    uint32_t colour = 0;  // Solid: premultiplied
    std::shared_ptr<const GradientTable> table;
    SpreadMode spread = SpreadMode::Pad;
    float focal = 0;
    QImage bitmap;        // Bitmap: Format_ARGB32_Premultiplied, colour transform applied
    uint32_t alpha = 255; // Bitmap: alpha scale applied while filling
    bool repeat = false;
    bool smooth = false;
    Matrix matrix;        // fill space (gradient square or bitmap pixels) to shape space
    bool opaque = false;  // covers what lies below wherever it is drawn

    bool isSolid() const { return kind == Kind::Solid; }
    int64_t bytes() const;
};

struct Paint {
    const PaintSource* source = nullptr;
    // Device pixel to fill space.
    double a = 0, b = 0, c = 0, d = 0, tx = 0, ty = 0;

    // Writes `len` premultiplied pixels for device row `y` from column `x`.
    void generate(uint32_t* out, int x, int y, int len) const;
};

// The paint for `source` on a shape drawn with `shapeToDevice`. A fill whose
// matrix collapses paints its first colour (gradients) or nothing (bitmaps).
Paint placePaint(const PaintSource& source, const QTransform& shapeToDevice);

}  // namespace swf
