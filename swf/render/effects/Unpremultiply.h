#pragma once
// Premultiplied pixels to straight colour and back, for filters that work on
// colour as it was authored.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

struct Straight {
    unsigned r = 0, g = 0, b = 0, a = 0;
};

inline Straight unpremultiply(uint32_t p) {
    const unsigned a = alphaOf(p);
    if (a == 0) return {};
    if (a == 255) return {redOf(p), greenOf(p), blueOf(p), 255};
    auto un = [a](unsigned c) { return std::min(255u, (c * 255 + a / 2) / a); };
    return {un(redOf(p)), un(greenOf(p)), un(blueOf(p)), a};
}

// Straight channels (any float, NaN as 0) clamped to 0..255 and premultiplied.
inline uint32_t premultiply(float r, float g, float b, float a) {
    auto byte = [](float v) { return v > 0 ? unsigned(std::min(v, 255.0f) + 0.5f) : 0u; };
    const unsigned alpha = byte(a);
    return packArgb(alpha, mul255(byte(r), alpha), mul255(byte(g), alpha), mul255(byte(b), alpha));
}

}  // namespace swf::effects
