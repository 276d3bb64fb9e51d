#pragma once
// A gradient's colours sampled into a lookup table of premultiplied pixels,
// with the colour transform already applied: span fillers only index it.

#include <array>
#include <cstdint>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"

namespace swf {

struct GradientTable {
    static constexpr int kSize = 256;
    std::array<uint32_t, kSize> colours{};  // premultiplied ARGB
    bool opaque = true;
};

// Colours between stops are interpolated in straight (not premultiplied)
// colour, in sRGB or in linear light as the gradient asks. Before the first
// stop and after the last the end colours continue.
GradientTable makeGradientTable(const Gradient& gradient, const ColorTransform& cx);

}  // namespace swf
