#pragma once
// Basic value types shared by every stage of the engine. All coordinates are
// in twips (1/20 of a pixel) unless a name says otherwise.

#include <algorithm>
#include <cstdint>

namespace swf {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Point {
    double x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    int32_t width() const { return xMax - xMin; }
    int32_t height() const { return yMax - yMin; }
    bool empty() const { return xMax <= xMin || yMax <= yMin; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Affine transform as stored in SWF MATRIX records:
//   x' = a*x + c*y + tx
//   y' = b*x + d*y + ty
// a = ScaleX, b = RotateSkew0, c = RotateSkew1, d = ScaleY; tx/ty in twips.
// Same element order as QTransform(m11=a, m12=b, m21=c, m22=d, dx=tx, dy=ty).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // (this * inner) applies `inner` first, then this.
    Matrix operator*(const Matrix& in) const {
        return {a * in.a + c * in.b,  b * in.a + d * in.b,
                a * in.c + c * in.d,  b * in.c + d * in.d,
                a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
    }

    static Matrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// SWF colour transform: channel' = channel * mul + add, clamped to 0..255.
// Multipliers are fractions (1.0 = unchanged), additions are in 0..255 units.
struct ColorTransform {
    float rMul = 1, gMul = 1, bMul = 1, aMul = 1;
    float rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;

    bool isIdentity() const {
        return rMul == 1 && gMul == 1 && bMul == 1 && aMul == 1 && rAdd == 0 && gAdd == 0 &&
               bAdd == 0 && aAdd == 0;
    }

    Rgba apply(Rgba c) const {
        auto ch = [](uint8_t v, float mul, float add) {
            float r = v * mul + add;
            return static_cast<uint8_t>(std::clamp(r, 0.0f, 255.0f) + 0.5f > 255.0f
                                            ? 255
                                            : std::clamp(r, 0.0f, 255.0f) + 0.5f);
        };
        return {ch(c.r, rMul, rAdd), ch(c.g, gMul, gAdd), ch(c.b, bMul, bAdd), ch(c.a, aMul, aAdd)};
    }

    // (outer * inner): applying the result equals applying inner, then outer.
    ColorTransform operator*(const ColorTransform& in) const {
        return {rMul * in.rMul, gMul * in.gMul, bMul * in.bMul, aMul * in.aMul,
                rMul * in.rAdd + rAdd, gMul * in.gAdd + gAdd, bMul * in.bAdd + bAdd,
                aMul * in.aAdd + aAdd};
    }
    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
};

constexpr int kTwipsPerPixel = 20;

}  // namespace swf
