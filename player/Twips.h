#pragma once
// The window's unit of place and size: 1/1440 inch, 15 twips to a logical pixel.

#include <cmath>

namespace player {

inline constexpr int kTwipsPerPixel = 15;

inline float pixelsToTwips(int pixels) { return static_cast<float>(pixels * kTwipsPerPixel); }

// Nearest whole logical pixel; sizes never go below zero.
inline int twipsToPixels(float twips) {
    const float pixels = std::round(twips / static_cast<float>(kTwipsPerPixel));
    return pixels > 0 ? static_cast<int>(pixels) : 0;
}

}  // namespace player
