#pragma once
// Is a point on a shape? Tested against the shape's real geometry, not its
// bounds: the filled regions (edges with a fill on either side, curves
// included, holes left out) and the strokes (within half the line width).
//
// A point is on the fill when the region of some fill style holds it. Each
// fill style's region is bounded by the edges that carry it on one side;
// its winding number is counted along a ray, with every edge turned so that
// the style lies on its right. The shape's fill rule decides: non-zero for
// DefineShape4 shapes that ask for it (and glyphs), even-odd otherwise.

#include "swf/core/Geometry.h"
#include "swf/core/MatrixInverse.h"
#include "swf/core/Shape.h"

namespace swf {

// Point in the shape's own twips.
bool fillContains(const ShapeDefinition& shape, Point local);
// Within half the line width of a stroked edge; no stroke is thinner than
// `minWidth` (twips of the shape's space), so hairlines can be hit.
bool strokeContains(const ShapeDefinition& shape, Point local, double minWidth = 0);

struct ShapeHitOptions {
    bool fills = true;
    bool strokes = true;
    // Thinnest stroke that can be hit, in twips of the point's space (one pixel).
    double minStrokeWidth = kTwipsPerPixel;
};

// `p` is in the space `shapeToSpace` maps the shape into (e.g. the stage).
bool shapeContains(const ShapeDefinition& shape, const Matrix& shapeToSpace, Point p,
                   const ShapeHitOptions& options = {});

}  // namespace swf
