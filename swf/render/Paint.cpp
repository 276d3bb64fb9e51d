#include "swf/render/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "swf/render/PixelOps.h"

namespace swf {
namespace {

// Half the side of the gradient square, in gradient units.
constexpr double kGradientHalf = 16384.0;
constexpr int kTable = GradientTable::kSize;
// Fill-space coordinates are kept within this so that they convert to int safely.
constexpr float kCoordLimit = 1e8f;

// Spans are filled in chunks: table indices first, in a loop the compiler
// vectorises (branch-free, the spread mode a template argument), then the
// table look-ups.
constexpr int kChunk = 256;

inline float minf(float a, float b) { return b < a ? b : a; }
inline float maxf(float a, float b) { return a < b ? b : a; }

// Table index for a gradient position scaled to table units.
template <SpreadMode spread>
inline int spreadIndex(float x) {
    x = minf(kCoordLimit, maxf(-kCoordLimit, x));  // NaN goes to the low end
    int k = int(x);
    if constexpr (spread == SpreadMode::Pad) {
        k = k < 0 ? 0 : k;
        return k > kTable - 1 ? kTable - 1 : k;
    } else {
        k -= float(k) > x ? 1 : 0;  // floor: |x| <= 1e8, and floats beyond 2^24 are whole
        if constexpr (spread == SpreadMode::Repeat) return k & (kTable - 1);
        const int back = (k & kTable) ? -1 : 0;  // odd periods run backwards
        return (k ^ back) & (kTable - 1);
    }
}

inline void lookUp(uint32_t* __restrict out, const uint32_t* __restrict lut, const int* __restrict index, int n) {
    for (int i = 0; i < n; ++i) out[i] = lut[index[i]];
}

template <SpreadMode spread>
QUORVI_VECTOR_CLONES void linearIndices(int* __restrict index, float t0, float dt, int first, int n) {
    for (int i = 0; i < n; ++i) index[i] = spreadIndex<spread>(t0 + float(first + i) * dt);
}

template <SpreadMode spread>
QUORVI_VECTOR_CLONES void radialIndices(int* __restrict index, float u, float v, float du, float dv, int first, int n) {
    for (int i = 0; i < n; ++i) {
        const float x = u + float(first + i) * du, y = v + float(first + i) * dv;
        index[i] = spreadIndex<spread>(std::sqrt(x * x + y * y) * kTable);
    }
}

// The focal point sits at (f, 0) inside the unit circle; a point's position is
// how far it lies along the ray from the focal point to the circle.
template <SpreadMode spread>
QUORVI_VECTOR_CLONES void focalIndices(int* __restrict index, float f, float u, float v, float du, float dv,
                                       int first, int n) {
    const float k = 1 - f * f;
    for (int i = 0; i < n; ++i) {
        const float dx = u + float(first + i) * du - f, dy = v + float(first + i) * dv;
        const float dd = dx * dx + dy * dy;
        const float fd = f * dx;
        const float root = -fd + std::sqrt(maxf(0.0f, fd * fd + dd * k));
        const float t = root > 1e-12f ? dd / root : 0.0f;
        index[i] = spreadIndex<spread>(t * kTable);
    }
}

// Calls `f` with the spread mode as a compile-time constant.
template <class F>
void withSpread(SpreadMode spread, F&& f) {
    switch (spread) {
    case SpreadMode::Repeat: f(std::integral_constant<SpreadMode, SpreadMode::Repeat>{}); break;
    case SpreadMode::Reflect: f(std::integral_constant<SpreadMode, SpreadMode::Reflect>{}); break;
    default: f(std::integral_constant<SpreadMode, SpreadMode::Pad>{}); break;
    }
}

// Positions are start + i * step for the whole span (not per chunk), so that
// chunking changes no pixel.
void linearSpan(uint32_t* out, const uint32_t* lut, SpreadMode spread, float t0, float dt, int len) {
    int index[kChunk];
    withSpread(spread, [&](auto m) {
        for (int i = 0; i < len; i += kChunk) {
            const int n = std::min(kChunk, len - i);
            linearIndices<decltype(m)::value>(index, t0, dt, i, n);
            lookUp(out + i, lut, index, n);
        }
    });
}

void radialSpan(uint32_t* out, const uint32_t* lut, SpreadMode spread, float u, float v, float du, float dv,
                int len) {
    int index[kChunk];
    withSpread(spread, [&](auto m) {
        for (int i = 0; i < len; i += kChunk) {
            const int n = std::min(kChunk, len - i);
            radialIndices<decltype(m)::value>(index, u, v, du, dv, i, n);
            lookUp(out + i, lut, index, n);
        }
    });
}

void focalSpan(uint32_t* out, const uint32_t* lut, SpreadMode spread, float f, float u, float v, float du,
               float dv, int len) {
    int index[kChunk];
    withSpread(spread, [&](auto m) {
        for (int i = 0; i < len; i += kChunk) {
            const int n = std::min(kChunk, len - i);
            focalIndices<decltype(m)::value>(index, f, u, v, du, dv, i, n);
            lookUp(out + i, lut, index, n);
        }
    });
}

inline int wrapOrClamp(int i, int size, bool repeat) {
    if (repeat) {
        i %= size;
        return i < 0 ? i + size : i;
    }
    return std::clamp(i, 0, size - 1);
}

void bitmapNearest(uint32_t* out, const PaintSource& s, double u, double v, double du, double dv, int len) {
    const int w = s.bitmap.width(), h = s.bitmap.height();
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(s.bitmap.constBits());
    const qsizetype stride = s.bitmap.bytesPerLine() / 4;
    for (int i = 0; i < len; ++i) {
        const double x = std::clamp(u + i * du, -1e9, 1e9), y = std::clamp(v + i * dv, -1e9, 1e9);
        const int ix = wrapOrClamp(int(std::floor(x)), w, s.repeat);
        const int iy = wrapOrClamp(int(std::floor(y)), h, s.repeat);
        out[i] = bits[iy * stride + ix];
    }
}

// Interpolates between the four texels around each sample point.
void bitmapBilinear(uint32_t* out, const PaintSource& s, double u, double v, double du, double dv, int len) {
    const int w = s.bitmap.width(), h = s.bitmap.height();
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(s.bitmap.constBits());
    const qsizetype stride = s.bitmap.bytesPerLine() / 4;
    for (int i = 0; i < len; ++i) {
        const double x = std::clamp(u + i * du - 0.5, -1e9, 1e9), y = std::clamp(v + i * dv - 0.5, -1e9, 1e9);
        const double fx = std::floor(x), fy = std::floor(y);
        const uint32_t wx = uint32_t((x - fx) * 256), wy = uint32_t((y - fy) * 256);
        const int x0 = wrapOrClamp(int(fx), w, s.repeat), x1 = wrapOrClamp(int(fx) + 1, w, s.repeat);
        const int y0 = wrapOrClamp(int(fy), h, s.repeat), y1 = wrapOrClamp(int(fy) + 1, h, s.repeat);
        const uint32_t p00 = bits[y0 * stride + x0], p01 = bits[y0 * stride + x1];
        const uint32_t p10 = bits[y1 * stride + x0], p11 = bits[y1 * stride + x1];
        // Two lerps per row pair on the red/blue and alpha/green halves.
        auto lerp = [](uint32_t a, uint32_t b, uint32_t t) {
            const uint32_t rb = (((a & 0xFF00FF) * (256 - t) + (b & 0xFF00FF) * t) >> 8) & 0xFF00FF;
            const uint32_t ag = ((((a >> 8) & 0xFF00FF) * (256 - t) + ((b >> 8) & 0xFF00FF) * t)) & 0xFF00FF00;
            return rb | ag;
        };
        out[i] = lerp(lerp(p00, p01, wx), lerp(p10, p11, wx), wy);
    }
}

}  // namespace

int64_t PaintSource::bytes() const {
    int64_t n = int64_t(sizeof(PaintSource));
    if (table) n += int64_t(sizeof(GradientTable));
    if (!bitmap.isNull()) n += bitmap.sizeInBytes();
    return n;
}

Paint placePaint(const PaintSource& source, const QTransform& shapeToDevice) {
    Paint p;
    p.source = &source;
    if (source.kind == PaintSource::Kind::Solid || source.kind == PaintSource::Kind::None) return p;
    const Matrix& m = source.matrix;
    const QTransform fillToDevice = QTransform(m.a, m.b, m.c, m.d, m.tx, m.ty) * shapeToDevice;
    bool invertible = false;
    QTransform inv = fillToDevice.inverted(&invertible);
    if (!invertible || std::abs(fillToDevice.determinant()) < 1e-12) {
        // A collapsed fill: every point sits at the gradient's start; bitmaps draw nothing.
        if (source.kind == PaintSource::Kind::Bitmap) p.source = nullptr;
        p.tx = source.kind == PaintSource::Kind::Linear ? -1 : 0;
        return p;
    }
    if (source.kind != PaintSource::Kind::Bitmap) inv = inv * QTransform::fromScale(1 / kGradientHalf, 1 / kGradientHalf);
    p.a = inv.m11();
    p.b = inv.m12();
    p.c = inv.m21();
    p.d = inv.m22();
    p.tx = inv.dx();
    p.ty = inv.dy();
    return p;
}

void Paint::generate(uint32_t* out, int x, int y, int len) const {
    if (!source) {
        std::memset(out, 0, size_t(len) * 4);
        return;
    }
    const PaintSource& s = *source;
    // Fill-space position of the centre of the first pixel, and its step along the row.
    const double px = x + 0.5, py = y + 0.5;
    const double u = a * px + c * py + tx, v = b * px + d * py + ty;
    switch (s.kind) {
    case PaintSource::Kind::None: std::memset(out, 0, size_t(len) * 4); break;
    case PaintSource::Kind::Solid: std::fill(out, out + len, s.colour); break;
    case PaintSource::Kind::Linear:
        linearSpan(out, s.table->colours.data(), s.spread, float((u + 1) * 0.5 * kTable),
                   float(a * 0.5 * kTable), len);
        break;
    case PaintSource::Kind::Radial:
        radialSpan(out, s.table->colours.data(), s.spread, float(u), float(v), float(a), float(b), len);
        break;
    case PaintSource::Kind::Focal:
        focalSpan(out, s.table->colours.data(), s.spread, s.focal, float(u), float(v), float(a), float(b), len);
        break;
    case PaintSource::Kind::Bitmap:
        if (s.bitmap.isNull()) {
            std::memset(out, 0, size_t(len) * 4);
            break;
        }
        if (s.smooth) bitmapBilinear(out, s, u, v, a, b, len);
        else bitmapNearest(out, s, u, v, a, b, len);
        if (s.alpha != 255) px::scaleSpan(out, s.alpha, len);
        break;
    }
}

}  // namespace swf
