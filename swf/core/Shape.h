#pragma once
// Decoded vector shapes (DefineShape 1-4, morph shapes, font glyphs).

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/core/Geometry.h"

namespace swf {

struct GradientStop {
    uint8_t ratio = 0;  // 0..255 position along the gradient
    Rgba color;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

enum class SpreadMode : uint8_t { Pad = 0, Reflect = 1, Repeat = 2 };
enum class InterpolationMode : uint8_t { Normal = 0, LinearRgb = 1 };

struct Gradient {
    std::vector<GradientStop> stops;  // at most 15 in valid files; never empty after decoding
    SpreadMode spread = SpreadMode::Pad;
    InterpolationMode interpolation = InterpolationMode::Normal;
    float focalPoint = 0;  // -1..1, only for FillKind::FocalGradient
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

enum class FillKind : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
};

struct FillStyle {
    FillKind kind = FillKind::Solid;
    Rgba color;              // Solid
    Matrix matrix;           // gradient square (-16384..16384 twips) or bitmap (1 unit = 1 twip per bitmap pixel / 20)
    Gradient gradient;       // gradients
    uint16_t bitmapId = 0;   // bitmaps; 0xFFFF means "no bitmap"
    friend bool operator==(const FillStyle&, const FillStyle&) = default;
};

enum class CapStyle : uint8_t { Round = 0, None = 1, Square = 2 };
enum class JoinStyle : uint8_t { Round = 0, Bevel = 1, Miter = 2 };

struct LineStyle {
    uint16_t width = 20;  // twips; 0 (or tiny after scaling) draws a one-pixel hairline
    Rgba color;
    CapStyle startCap = CapStyle::Round;
    CapStyle endCap = CapStyle::Round;
    JoinStyle join = JoinStyle::Round;
    float miterLimit = 3;
    bool noHScale = false;
    bool noVScale = false;
    bool pixelHinting = false;
    bool noClose = false;
    bool hasFill = false;  // LineStyle2 with a fill style instead of a colour
    FillStyle fill;
    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

struct StyleTable {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
};

// One edge of a shape, in twips of the shape's own coordinate space.
struct Edge {
    Point from;
    Point control;  // meaningful only when curved
    Point to;
    bool curved = false;
    friend bool operator==(const Edge&, const Edge&) = default;
};

// A run of connected (or moved-to) edges drawn with one set of styles.
// Style indices are 1-based into styleTables[styleTable]; 0 means "none".
// A new run starts at every StyleChangeRecord that changes a style or moves.
struct StyledPath {
    uint32_t styleTable = 0;
    uint32_t fill0 = 0;  // fill on the left of the edge direction
    uint32_t fill1 = 0;  // fill on the right of the edge direction
    uint32_t line = 0;
    std::vector<Edge> edges;
};

struct ShapeDefinition {
    uint16_t id = 0;
    uint8_t tagVersion = 1;  // 1..4 for DefineShape..DefineShape4; 0 for glyphs
    Rect bounds;
    Rect edgeBounds;  // DefineShape4 only; equals bounds otherwise
    bool usesFillWindingRule = false;
    bool usesNonScalingStrokes = false;
    bool usesScalingStrokes = false;
    std::vector<StyleTable> styleTables;  // at least one
    std::vector<StyledPath> paths;
};

// DefineMorphShape / DefineMorphShape2: two shapes with the same edge layout.
// Interpolation at ratio r (0..65535) produces an ordinary ShapeDefinition.
struct MorphShapeDefinition {
    uint16_t id = 0;
    uint8_t tagVersion = 1;
    Rect startBounds, endBounds;
    // Fill and line styles: start and end halves of every morph style.
    StyleTable startStyles, endStyles;
    // Edges with identical structure; endPaths[i].edges[j] pairs with startPaths[i].edges[j].
    std::vector<StyledPath> startPaths;
    std::vector<StyledPath> endPaths;

    ShapeDefinition at(double ratio01) const;  // ratio in 0..1
};

}  // namespace swf
