#pragma once
// A shape prepared for the compound scan converter: its edges are fed in as
// they are stored, each with the fill styles on its two sides, so holes,
// styles that change in the middle of a contour and contours that close only
// through other paths all come out right without chaining anything. Only
// contours left open get a closing edge (found once, when the shape is built).

#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <memory>
#include <vector>

#include "swf/core/Shape.h"
#include "swf/render/Paint.h"
#include "swf/render/ScanConverter.h"
#include "swf/render/ShapeGeometry.h"

namespace swf {

enum class Quality : uint8_t;

struct RasterShape {
    struct ClosingEdge {
        Point from, to;
        int style = -1;  // 0-based fill style on its right
    };
    struct Group {
        uint32_t table = 0;          // index into ShapeDefinition::styleTables
        int fillCount = 0;           // fill styles usable as scan converter styles
        bool hasFills = false;
        std::vector<ClosingEdge> closing;
        std::vector<LinePath> lines;  // in line style order, shape twips
    };
    std::shared_ptr<const ShapeDefinition> keep;
    std::vector<Group> groups;       // in style table order
    QRectF bounds;                   // of all edges, shape twips
    // Half the widest line (room for miter joins and square caps included), in
    // shape twips for scaling lines and stage twips for non-scaling ones.
    double linePad = 0, fixedLinePad = 0;
    bool evenOdd = true;
    bool usesBitmaps = false;
    int64_t bytes = 0;               // rough memory held
};

RasterShape buildRasterShape(std::shared_ptr<const ShapeDefinition> shape);

// Adds the fill edges of group `g`, mapped by `shapeToDevice`. For masks
// (`asCoverage`) every fill becomes style 0: only the covered area counts.
void addFillEdges(ScanConverter& sc, const RasterShape& shape, size_t g, const QTransform& shapeToDevice,
                  bool asCoverage);

// The paint sources of every fill and line style of a shape under one colour
// transform. Gradient tables are built here; bitmaps come from `bitmapFor`.
struct ShapePaints {
    std::vector<std::vector<PaintSource>> fills;  // per group, per fill style of its table
    std::vector<std::vector<PaintSource>> lines;  // per group, per line style of its table
    int64_t bytes = 0;
};

// The bitmap for `id`, with `tint` applied to its pixels when not null.
using BitmapLookup = std::function<QImage(uint16_t id, const ColorTransform* tint)>;

PaintSource makePaintSource(const FillStyle& fill, const ColorTransform& cx, Quality quality,
                            const BitmapLookup& bitmapFor);
ShapePaints buildShapePaints(const RasterShape& shape, const ColorTransform& cx, Quality quality,
                             const BitmapLookup& bitmapFor);

}  // namespace swf
