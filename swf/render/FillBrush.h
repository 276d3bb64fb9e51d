#pragma once
// QBrush/QColor construction for SWF fill styles (solid colours and gradients)
// with a colour transform applied. Bitmap fills are drawn by BitmapFill.

#include <QBrush>
#include <QColor>
#include <QTransform>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"

namespace swf {

inline QColor toQColor(Rgba c) { return QColor(c.r, c.g, c.b, c.a); }

inline QTransform toQTransform(const Matrix& m) { return QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty); }

inline bool isBitmapFill(FillKind kind) {
    return kind == FillKind::RepeatingBitmap || kind == FillKind::ClippedBitmap ||
           kind == FillKind::NonSmoothedRepeatingBitmap || kind == FillKind::NonSmoothedClippedBitmap;
}

inline bool isGradientFill(FillKind kind) {
    return kind == FillKind::LinearGradient || kind == FillKind::RadialGradient ||
           kind == FillKind::FocalGradient;
}

// The gradient stops as Qt stops: strictly increasing positions, colours
// transformed, linear-RGB interpolation approximated with extra stops.
QGradientStops gradientStops(const Gradient& gradient, const ColorTransform& cx);

// Brush for a solid or gradient fill, in shape twips (gradients carry the fill
// matrix as the brush transform). Bitmap fills give Qt::NoBrush.
QBrush makeFillBrush(const FillStyle& fill, const ColorTransform& cx);

}  // namespace swf
