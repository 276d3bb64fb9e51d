#pragma once
// Lines filled by the scan converter: the area a line style covers along a
// path, caps and joins included, added as edges for the non-zero rule.

#include <QPainterPath>
#include <QTransform>

#include "swf/core/Shape.h"

namespace swf {

class ScanConverter;

// The device width of a line of style `ls`: scaled by the object's matrix
// unless the style keeps it in stage units; hairlines (and widths under one
// pixel) are one pixel wide.
double lineDeviceWidth(const LineStyle& ls, const QTransform& shapeToDevice, const QTransform& stageToDevice);

// Adds the outline of `ls` along `path` (shape twips) to `sc`, whose styles
// the caller has set. A subpath that ends where it starts is joined all
// round and gets no caps; a subpath of no length draws nothing.
void addLineStroke(ScanConverter& sc, const LineStyle& ls, const QPainterPath& path,
                   const QTransform& shapeToDevice, const QTransform& stageToDevice);

}  // namespace swf
