#pragma once
// Premultiplied 32-bit pixels (0xAARRGGBB in a uint32_t, the layout of
// QImage::Format_ARGB32_Premultiplied) and the loops that blend them. The
// loops are written for the compiler to vectorise: no calls, no branches that
// depend on the pixel.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "swf/core/Geometry.h"

// Hot loops get an AVX2 clone picked at load time where the CPU has it.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define QUORVI_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUORVI_VECTOR_CLONES
#endif

namespace swf::px {

inline uint32_t alphaOf(uint32_t p) { return p >> 24; }

// Each byte of `p` times `a` / 255, rounded.
inline uint32_t byteMul(uint32_t p, uint32_t a) {
    uint32_t rb = (p & 0x00FF00FFu) * a;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((p >> 8) & 0x00FF00FFu) * a;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return ag | rb;
}

// x * a / 255 for bytes, rounded.
inline uint32_t mul255(uint32_t x, uint32_t a) {
    const uint32_t t = x * a + 128;
    return (t + (t >> 8)) >> 8;
}

inline uint32_t premultiply(Rgba c) {
    return (uint32_t(c.a) << 24) | (mul255(c.r, c.a) << 16) | (mul255(c.g, c.a) << 8) | mul255(c.b, c.a);
}

// Source over destination.
inline uint32_t over(uint32_t src, uint32_t dst) { return src + byteMul(dst, 255 - alphaOf(src)); }

// dst = src * cover over dst, for `len` pixels.
void blendSpan(uint32_t* dst, const uint32_t* src, const uint8_t* covers, int len);
// dst = src over dst (covers all full).
void blendSpanOpaqueCover(uint32_t* dst, const uint32_t* src, int len);
// The same for the few pixels at the ends of a row, where a call to the
// vectorised loop costs more than the work.
inline void blendShortSpanOpaqueCover(uint32_t* dst, const uint32_t* src, int len) {
    for (int i = 0; i < len; ++i) dst[i] = src[i] + byteMul(dst[i], 255 - (src[i] >> 24));
}
// dst = colour * cover over dst.
void blendSolid(uint32_t* dst, uint32_t colour, const uint8_t* covers, int len);
// Multiplies every channel of `pixels` by `alpha` / 255.
void scaleSpan(uint32_t* pixels, uint32_t alpha, int len);
// covers[i] = covers[i] * mask[i] / 255.
void maskCovers(uint8_t* covers, const uint8_t* mask, int len);
// acc[i] = acc[i] + c * (255 - acc[i]) / 255: union of coverages.
void accumulateCoverage(uint8_t* acc, const uint8_t* covers, int len);

}  // namespace swf::px
