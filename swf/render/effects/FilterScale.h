#pragma once
// Filter amounts are in pixels of the object; drawn, they scale with the
// object's matrix and the stage scale. Directions (shadow angles) stay
// aligned with the stage: a rotated object keeps its shadow where it was.

#include "swf/core/Geometry.h"

namespace swf::effects {

// Device pixels per object pixel along x and y.
struct FilterScale {
    double x = 1, y = 1;
};

// From the matrix that maps the object's twips to device pixels.
FilterScale filterScaleFor(const Matrix& objectTwipsToPixels);

// Widest box a blur pass uses, in device pixels: blur 255 at 4x zoom.
constexpr int kMaxBoxWidth = 1024;

// Box widths of one blur pass (1 means no blur on that axis) and the pass count.
struct BoxBlurSize {
    int width = 1, height = 1;
    int passes = 0;
    bool none() const { return passes <= 0 || (width <= 1 && height <= 1); }
    // How far the blur reaches beyond a pixel on each side.
    int reachX() const { return none() ? 0 : passes * (width / 2); }
    int reachY() const { return none() ? 0 : passes * (height / 2); }
};

// The player's box: as wide as the blur amount, rounded to whole pixels.
BoxBlurSize boxBlurSize(double blurX, double blurY, int passes, FilterScale scale);

struct PixelOffset {
    int x = 0, y = 0;
    friend bool operator==(const PixelOffset&, const PixelOffset&) = default;
};

// Where a shadow at `angle` (radians, clockwise from +x) and `distance` lands.
PixelOffset shadowOffset(double angle, double distance, FilterScale scale);

}  // namespace swf::effects
