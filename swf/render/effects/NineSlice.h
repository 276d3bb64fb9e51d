#pragma once
// Nine-slice scaling (DefineScalingGrid). The grid's centre rectangle cuts a
// character into nine cells. Drawn at some scale, the corner cells keep their
// authored size, the edge cells stretch along one axis and the centre along
// both, while the outer bounds scale as usual. Expressed here as a change of
// the character's own coordinates: map the shape, then draw it with the
// object's full matrix.

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"

namespace swf::effects {

class ScalingGridMap {
public:
    // `bounds` and `grid` in the character's twips; `scaleX`, `scaleY` the
    // lengths of the object's matrix axes (how much it is stretched when drawn).
    // When the corners do not fit in the drawn size they shrink together and
    // the centre vanishes. A grid that misses the bounds, or a scale that is
    // not positive, gives the identity.
    ScalingGridMap(const Rect& bounds, const Rect& grid, double scaleX, double scaleY);

    Point apply(Point p) const { return {x_.apply(p.x), y_.apply(p.y)}; }
    bool identity() const { return x_.identity && y_.identity; }

    // One axis: three cells, each mapped by v' = v * mul + add.
    struct Axis {
        double cut0 = 0, cut1 = 0;  // grid lines
        double mul[3] = {1, 1, 1}, add[3] = {0, 0, 0};
        bool identity = true;
        int cellOf(double v) const { return v < cut0 ? 0 : v <= cut1 ? 1 : 2; }
        double apply(double v) const { return applyIn(cellOf(v), v); }
        double applyIn(int cell, double v) const { return v * mul[cell] + add[cell]; }
    };
    const Axis& x() const { return x_; }
    const Axis& y() const { return y_; }

private:
    Axis x_, y_;
};

// The shape with every edge mapped. Edges are first taken into the grid's
// space by `shapeToGrid` (a shape inside a sliced sprite: its matrix within
// the sprite); the result lives in the grid's space. Edges that cross a grid
// line are split there, so each piece is mapped exactly, curves included.
// Fill matrices follow `shapeToGrid` and are not sliced.
ShapeDefinition applyScalingGrid(const ShapeDefinition& shape, const ScalingGridMap& map,
                                 const Matrix& shapeToGrid = {});

}  // namespace swf::effects
