#pragma once
// Turns a shape's edge list into Qt paths: one closed path per fill style and
// one stroke path per line style, grouped by style table (SWF draws the fills
// of a group, then its lines, group by group).

#include <QPainterPath>
#include <cstdint>
#include <vector>

#include "swf/core/Shape.h"

namespace swf {

struct FillPath {
    uint32_t style = 0;  // 1-based index into the group's StyleTable::fills
    QPainterPath path;   // closed contours, in shape twips
    // Edges this fill shares with an opaque fill drawn after it. Antialiased
    // fills drawn one by one let the background show through such an edge
    // (each covers the edge pixels only partly); stroking them thinly with
    // this fill first hides that seam under the later fill.
    QPainterPath seams;
};

struct LinePath {
    uint32_t style = 0;  // 1-based index into the group's StyleTable::lines
    QPainterPath path;   // open or closed polylines/curves, in shape twips
};

struct StyleGroup {
    uint32_t table = 0;  // index into ShapeDefinition::styleTables
    std::vector<FillPath> fills;  // in fill style order
    std::vector<LinePath> lines;  // in line style order
};

struct ShapeGeometry {
    std::vector<StyleGroup> groups;  // in style table order
};

// A directed edge with its filled side on the right.
struct DirectedEdge {
    Point from, control, to;
    bool curved = false;
};

// Chains edges end-to-start into closed contours (exact endpoint matching).
// Edges that do not close a loop still end in a closed subpath.
QPainterPath chainContours(const std::vector<DirectedEdge>& edges, Qt::FillRule rule);

// Without `withFills` only the line paths are built.
ShapeGeometry buildShapeGeometry(const ShapeDefinition& shape, bool withFills = true);

}  // namespace swf
