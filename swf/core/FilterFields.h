#pragma once
// One description per filter kind: its id in files, its class name in scripts,
// and its fields in the order the class's constructor takes them, each with the
// name scripts use, its default and its range. Decoding, the script classes
// (construction, reading, cloning, turning a display list filter back into an
// object) and the layer hash all walk these descriptions, so a kind and its
// fields are written down once.
//
// forEachFilterField(filter, visitor) calls, in constructor order, one of:
//   number(name, member, fallback, range)        a double or float member
//   angle(name, radians, fallbackDegrees)         scripts give degrees
//   rgb(name, rgba, fallbackRgb)                  0xRRGGBB, the colour's alpha untouched
//   alpha(name, rgba, fallback)                   0..1 for the colour's alpha
//   quality(name, passes)                         0..kMaxFilterPasses, 1 by default
//   flag(name, member, fallback)
//   hideObject(name, compositeSource)             scripts say true to hide: the member's opposite
//   bevelType(name, flags)                        "inner" (default), "outer" or "full"
//   gradientStops(colors, alphas, ratios, stops)  three script lists that make the stops
//   convolutionMatrix(columns, rows, matrix, f)   the matrix's size and weights
//   colorMatrix(name, matrix)                     20 weights
//   internal(member)                              a value files carry that no script field names
// `filter` may be const; the visitor then gets const members.

#include <cstdint>
#include <type_traits>

#include "swf/core/Filter.h"

namespace swf {

// The variant's alternatives, in the order of the file's filter ids.
enum class FilterKind : uint8_t {
    DropShadow = 0,
    Blur = 1,
    Glow = 2,
    Bevel = 3,
    GradientGlow = 4,
    Convolution = 5,
    ColorMatrix = 6,
    GradientBevel = 7,
};
constexpr int kFilterKindCount = 8;
static_assert(std::variant_size_v<Filter> == kFilterKindCount);

struct FilterRange {
    double lo, hi;
};
// Blur amounts in pixels and strengths as multipliers, as far as files can say them.
constexpr FilterRange kFilterBlurRange{0, 255};
constexpr FilterRange kFilterStrengthRange{0, 255};
// Offsets in pixels; angles in degrees; divisors, biases and weights: kept finite when summed.
constexpr FilterRange kFilterDistanceRange{-32768, 32768};
constexpr FilterRange kFilterAngleRange{-1e6, 1e6};
constexpr FilterRange kFilterFactorRange{-1e6, 1e6};

inline FilterKind filterKindOf(const Filter& f) { return static_cast<FilterKind>(f.index()); }

// The class scripts construct this kind with.
constexpr const char* filterClassName(FilterKind k) {
    switch (k) {
    case FilterKind::DropShadow: return "DropShadowFilter";
    case FilterKind::Blur: return "BlurFilter";
    case FilterKind::Glow: return "GlowFilter";
    case FilterKind::Bevel: return "BevelFilter";
    case FilterKind::GradientGlow: return "GradientGlowFilter";
    case FilterKind::Convolution: return "ConvolutionFilter";
    case FilterKind::ColorMatrix: return "ColorMatrixFilter";
    case FilterKind::GradientBevel: return "GradientBevelFilter";
    }
    return "";
}

// A filter of kind `k` with every field at its default.
inline Filter defaultFilter(FilterKind k) {
    switch (k) {
    case FilterKind::DropShadow: return DropShadowFilter{};
    case FilterKind::Blur: return BlurFilter{};
    case FilterKind::Glow: return GlowFilter{};
    case FilterKind::Bevel: return BevelFilter{};
    case FilterKind::GradientGlow: return GradientGlowFilter{};
    case FilterKind::Convolution: return ConvolutionFilter{};
    case FilterKind::ColorMatrix: return ColorMatrixFilter{};
    case FilterKind::GradientBevel: return GradientBevelFilter{};
    }
    return BlurFilter{};
}

template <class F, class V>
void forEachFilterField(F& f, V& v) {
    using T = std::remove_const_t<F>;
    if constexpr (std::is_same_v<T, BlurFilter>) {
        v.number("blurX", f.blurX, 4, kFilterBlurRange);
        v.number("blurY", f.blurY, 4, kFilterBlurRange);
        v.quality("quality", f.passes);
    } else if constexpr (std::is_same_v<T, DropShadowFilter>) {
        v.number("distance", f.distance, 4, kFilterDistanceRange);
        v.angle("angle", f.angle, 45);
        v.rgb("color", f.color, 0x000000);
        v.alpha("alpha", f.color, 1);
        v.number("blurX", f.blurX, 4, kFilterBlurRange);
        v.number("blurY", f.blurY, 4, kFilterBlurRange);
        v.number("strength", f.strength, 1, kFilterStrengthRange);
        v.quality("quality", f.passes);
        v.flag("inner", f.flags.inner, false);
        v.flag("knockout", f.flags.knockout, false);
        v.hideObject("hideObject", f.flags.compositeSource);
        v.internal(f.flags.onTop);
    } else if constexpr (std::is_same_v<T, GlowFilter>) {
        v.rgb("color", f.color, 0xFF0000);
        v.alpha("alpha", f.color, 1);
        v.number("blurX", f.blurX, 6, kFilterBlurRange);
        v.number("blurY", f.blurY, 6, kFilterBlurRange);
        v.number("strength", f.strength, 2, kFilterStrengthRange);
        v.quality("quality", f.passes);
        v.flag("inner", f.flags.inner, false);
        v.flag("knockout", f.flags.knockout, false);
        v.internal(f.flags.compositeSource);
        v.internal(f.flags.onTop);
    } else if constexpr (std::is_same_v<T, BevelFilter>) {
        v.number("distance", f.distance, 4, kFilterDistanceRange);
        v.angle("angle", f.angle, 45);
        v.rgb("highlightColor", f.highlightColor, 0xFFFFFF);
        v.alpha("highlightAlpha", f.highlightColor, 1);
        v.rgb("shadowColor", f.shadowColor, 0x000000);
        v.alpha("shadowAlpha", f.shadowColor, 1);
        v.number("blurX", f.blurX, 4, kFilterBlurRange);
        v.number("blurY", f.blurY, 4, kFilterBlurRange);
        v.number("strength", f.strength, 1, kFilterStrengthRange);
        v.quality("quality", f.passes);
        v.bevelType("type", f.flags);
        v.flag("knockout", f.flags.knockout, false);
        v.internal(f.flags.compositeSource);
    } else if constexpr (std::is_same_v<T, GradientGlowFilter> || std::is_same_v<T, GradientBevelFilter>) {
        // Both gradient kinds take the same arguments; the lists start empty.
        v.number("distance", f.distance, 4, kFilterDistanceRange);
        v.angle("angle", f.angle, 45);
        v.gradientStops("colors", "alphas", "ratios", f.stops);
        v.number("blurX", f.blurX, 4, kFilterBlurRange);
        v.number("blurY", f.blurY, 4, kFilterBlurRange);
        v.number("strength", f.strength, 1, kFilterStrengthRange);
        v.quality("quality", f.passes);
        v.bevelType("type", f.flags);
        v.flag("knockout", f.flags.knockout, false);
        v.internal(f.flags.compositeSource);
    } else if constexpr (std::is_same_v<T, ConvolutionFilter>) {
        v.convolutionMatrix("matrixX", "matrixY", "matrix", f);
        v.number("divisor", f.divisor, 1, kFilterFactorRange);  // 0 stays 0: drawing divides by 1 then
        v.number("bias", f.bias, 0, kFilterFactorRange);
        v.flag("preserveAlpha", f.preserveAlpha, true);
        v.flag("clamp", f.clamp, true);
        // `color` and `alpha` fill the samples outside the image when `clamp` is false.
        v.rgb("color", f.defaultColor, 0x000000);
        v.alpha("alpha", f.defaultColor, 0);
    } else if constexpr (std::is_same_v<T, ColorMatrixFilter>) {
        v.colorMatrix("matrix", f.matrix);
    } else {
        static_assert(!sizeof(T), "a filter kind without a description");
    }
}

}  // namespace swf
