#pragma once
// Gradient filters pick their colour by the effect's strength at a pixel
// (0..255): a table of 256 premultiplied colours built from the stops.

#include <array>
#include <cstdint>
#include <vector>

#include "swf/core/Shape.h"

namespace swf::effects {

using ColorLut = std::array<uint32_t, 256>;

// Colours between stops are mixed linearly (unpremultiplied); before the first
// and after the last stop the end colours hold. No stops: all transparent.
ColorLut gradientLut(const std::vector<GradientStop>& stops);

// One colour at every strength: entry v is `color` at alpha v.
ColorLut solidLut(Rgba color);

}  // namespace swf::effects
