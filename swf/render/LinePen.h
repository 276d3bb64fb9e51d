#pragma once
// Stroking SWF line styles: the pen for a style, and strokes whose start and
// end caps differ (LineStyle2), which a single QPen cannot draw.

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include "swf/core/Shape.h"

namespace swf {

class BitmapCache;
struct Movie;

// A cosmetic pen for `ls`: its width is the style's width under the object's
// matrix (or under the stage mapping alone for non-scaling styles), in device
// pixels; under one pixel it is a hairline. The cap is the style's start cap.
QPen makeLinePen(const LineStyle& ls, const QTransform& shapeToDevice, const QTransform& stageToDevice,
                 const ColorTransform& cx, BitmapCache* bitmaps, const Movie* movie = nullptr);

// Strokes `path` (in the painter's current coordinates) with `pen`, giving each
// open subpath `startCap` at its first point and `endCap` at its last. Subpaths
// that end where they start are stroked as closed and get no caps. Equal caps
// go straight to QPainter::strokePath.
void strokeLine(QPainter& painter, const QPainterPath& path, const QPen& pen, CapStyle startCap,
                CapStyle endCap);

// The area a line of style `ls` along `path` (shape twips) covers on the
// device, caps and joins included, to be filled with the non-zero rule. Width
// as for makeLinePen; hairlines are one pixel wide.
QPainterPath lineOutline(const LineStyle& ls, const QPainterPath& path, const QTransform& shapeToDevice,
                         const QTransform& stageToDevice);

}  // namespace swf
