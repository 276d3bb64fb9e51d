/*
 * Turns SWF solid and gradient fill styles into Qt brushes, running every colour through the
 * colour transform first. gradientStops maps stop ratios 0–255 to Qt positions 0–1 that strictly
 * increase, and adds extra stops to approximate linear-RGB blending. makeFillBrush builds its
 * gradient in the fixed SWF gradient square, ±16384 units, and sets the fill matrix as the brush
 * transform. Bitmap fills get no brush here.
 */
#include "swf/render/FillBrush.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace swf {
namespace {

// Half the side of the SWF gradient square, in gradient units.
constexpr double kGradientHalf = 16384.0;
// Intermediate stops inserted between two stops for linear-RGB interpolation.
constexpr int kLinearRgbSteps = 4;

double srgbToLinear(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double linearToSrgb(double v) {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Colour channels are blended in linear light and alpha plainly; e.g. 0 and 255 at t=0.5 give
// linear 0.5, back to sRGB about 0.735, so 188.
QColor mixLinear(Rgba a, Rgba b, double t) {
    auto ch = [t](uint8_t x, uint8_t y) {
        const double lx = srgbToLinear(x / 255.0), ly = srgbToLinear(y / 255.0);
        return int(std::lround(std::clamp(linearToSrgb(lx + (ly - lx) * t), 0.0, 1.0) * 255));
    };
    return QColor(ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), int(std::lround(a.a + (b.a - a.a) * t)));
}

QGradient::Spread toSpread(SpreadMode mode) {
    switch (mode) {
    case SpreadMode::Reflect: return QGradient::ReflectSpread;
    case SpreadMode::Repeat: return QGradient::RepeatSpread;
    default: return QGradient::PadSpread;
    }
}

}  // namespace

QGradientStops gradientStops(const Gradient& gradient, const ColorTransform& cx) {
    QGradientStops stops;
    const bool linearRgb = gradient.interpolation == InterpolationMode::LinearRgb;
    stops.reserve(qsizetype(gradient.stops.size()) * (linearRgb ? kLinearRgbSteps + 1 : 1));
    // Qt replaces a stop at an equal position, so hard steps (two stops with the
    // same ratio) are kept apart by a tiny offset; out-of-order ratios are clamped.
    constexpr double kStep = 1e-5;
    double last = -1;
    auto push = [&](double pos, const QColor& color) {
        // Two stops at ratio 128 land at 0.50196 and 0.50197.
        pos = std::clamp(std::max(pos, last + kStep), 0.0, 1.0);
        // Once `last` reaches 1.0 a later stop clamps to 1.0 and is dropped.
        if (pos <= last) return;  // no room left at the end
        stops.append({pos, color});
        last = pos;
    };
    Rgba prev;
    double prevPos = 0;
    for (size_t i = 0; i < gradient.stops.size(); ++i) {
        const Rgba c = cx.apply(gradient.stops[i].color);
        const double pos = gradient.stops[i].ratio / 255.0;
        // Hard steps and out-of-order ratios get no inserted stops; with four steps they fall at t
        // = 0.2, 0.4, 0.6, 0.8.
        if (linearRgb && i > 0 && pos > prevPos) {
            for (int s = 1; s <= kLinearRgbSteps; ++s) {
                const double t = double(s) / (kLinearRgbSteps + 1);
                push(prevPos + (pos - prevPos) * t, mixLinear(prev, c, t));
            }
        }
        push(pos, toQColor(c));
        prev = c;
        // Keeping the maximum stops an out-of-order ratio from moving later interpolation
        // backwards.
        prevPos = std::max(pos, prevPos);
    }
    // An empty gradient yields one transparent stop, so the caller's stops.first() always has an
    // element.
    if (stops.isEmpty()) stops.append({0.0, QColor(0, 0, 0, 0)});
    return stops;
}

QBrush makeFillBrush(const FillStyle& fill, const ColorTransform& cx) {
    if (fill.kind == FillKind::Solid) return QBrush(toQColor(cx.apply(fill.color)));
    if (!isGradientFill(fill.kind)) return QBrush(Qt::NoBrush);

    const Matrix& m = fill.matrix;
    const QGradientStops stops = gradientStops(fill.gradient, cx);
    // A matrix with zero determinant cannot be inverted, so the brush falls back to the first
    // stop's colour.
    if (std::abs(m.a * m.d - m.b * m.c) < 1e-12) {
        // A collapsed gradient square: every point sits at the gradient's start.
        return QBrush(stops.first().second);
    }
    QBrush brush;
    if (fill.kind == FillKind::LinearGradient) {
        QLinearGradient g(-kGradientHalf, 0, kGradientHalf, 0);
        g.setStops(stops);
        g.setSpread(toSpread(fill.gradient.spread));
        brush = QBrush(g);
    } else {
        // The clamp keeps the focal point strictly inside the circle.
        const double focal = fill.kind == FillKind::FocalGradient
                                 ? std::clamp(double(fill.gradient.focalPoint), -0.999, 0.999)
                                 : 0.0;
        QRadialGradient g(QPointF(0, 0), kGradientHalf, QPointF(focal * kGradientHalf, 0));
        g.setStops(stops);
        g.setSpread(toSpread(fill.gradient.spread));
        brush = QBrush(g);
    }
    brush.setTransform(toQTransform(m));
    return brush;
}

}  // namespace swf
