#pragma once
// Display-object filters as PlaceObject3 and button records carry them. Values
// are kept in the file's units: blur amounts and distances in pixels of the
// object, angles in radians, strengths as multipliers of the blurred alpha.

#include <array>
#include <cstdint>
#include <numbers>
#include <variant>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"

namespace swf {

// Flags shared by the filters that draw a coloured copy of the object's alpha.
// Bevels and the gradient kinds are inner unless told otherwise (kInnerShadow).
struct ShadowFlags {
    bool inner = false;            // inside the object's shape instead of around it
    bool knockout = false;         // the object itself is cut away; only the effect stays
    bool compositeSource = true;   // false: the object is hidden, the effect is drawn alone
    bool onTop = false;            // bevels: drawn over the whole object (a "full" bevel)
    friend bool operator==(const ShadowFlags&, const ShadowFlags&) = default;
};
constexpr ShadowFlags kInnerShadow{true, false, true, false};

struct BlurFilter {
    double blurX = 4, blurY = 4;
    uint8_t passes = 1;  // quality: 0 draws unblurred, the file allows up to 31
    friend bool operator==(const BlurFilter&, const BlurFilter&) = default;
};

struct DropShadowFilter {
    Rgba color{0, 0, 0, 255};
    double blurX = 4, blurY = 4;
    double angle = std::numbers::pi / 4;  // radians, measured clockwise from +x (y points down)
    double distance = 4;
    float strength = 1;
    ShadowFlags flags;
    uint8_t passes = 1;
    friend bool operator==(const DropShadowFilter&, const DropShadowFilter&) = default;
};

struct GlowFilter {
    Rgba color{255, 0, 0, 255};
    double blurX = 6, blurY = 6;
    float strength = 2;
    ShadowFlags flags;
    uint8_t passes = 1;
    friend bool operator==(const GlowFilter&, const GlowFilter&) = default;
};

struct BevelFilter {
    Rgba shadowColor{0, 0, 0, 255};
    Rgba highlightColor{255, 255, 255, 255};
    double blurX = 4, blurY = 4;
    double angle = std::numbers::pi / 4;
    double distance = 4;
    float strength = 1;
    ShadowFlags flags = kInnerShadow;
    uint8_t passes = 1;
    friend bool operator==(const BevelFilter&, const BevelFilter&) = default;
};

// Gradient glow and gradient bevel: the effect's value (0..255) picks a colour
// from the gradient instead of scaling one colour.
struct GradientGlowFilter {
    std::vector<GradientStop> stops;  // at most kMaxFilterGradientStops
    double blurX = 4, blurY = 4;
    double angle = std::numbers::pi / 4;
    double distance = 4;
    float strength = 1;
    ShadowFlags flags = kInnerShadow;
    uint8_t passes = 1;
    friend bool operator==(const GradientGlowFilter&, const GradientGlowFilter&) = default;
};

struct GradientBevelFilter {
    std::vector<GradientStop> stops;
    double blurX = 4, blurY = 4;
    double angle = std::numbers::pi / 4;
    double distance = 4;
    float strength = 1;
    ShadowFlags flags = kInnerShadow;
    uint8_t passes = 1;
    friend bool operator==(const GradientBevelFilter&, const GradientBevelFilter&) = default;
};

struct ConvolutionFilter {
    uint8_t columns = 0, rows = 0;  // each at most kMaxConvolutionSide
    float divisor = 1;
    float bias = 0;
    std::vector<float> matrix;  // columns * rows weights, row by row
    Rgba defaultColor{0, 0, 0, 0};  // samples outside the image when not clamping
    bool clamp = true;              // outside samples repeat the edge pixel
    bool preserveAlpha = true;      // alpha is copied, only colour is convolved
    friend bool operator==(const ConvolutionFilter&, const ConvolutionFilter&) = default;
};

// Row-major 4x5: each output channel (r, g, b, a) is a weighted sum of the
// unpremultiplied input channels plus an offset in 0..255 units.
struct ColorMatrixFilter {
    std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    friend bool operator==(const ColorMatrixFilter&, const ColorMatrixFilter&) = default;
};

// Alternatives in the order of the file's filter ids (0 = drop shadow ... 7 = gradient bevel).
using Filter = std::variant<DropShadowFilter, BlurFilter, GlowFilter, BevelFilter, GradientGlowFilter,
                            ConvolutionFilter, ColorMatrixFilter, GradientBevelFilter>;

constexpr int kMaxFilterGradientStops = 16;
constexpr int kMaxConvolutionSide = 15;
constexpr int kMaxFilterPasses = 15;

}  // namespace swf
