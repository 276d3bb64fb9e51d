#pragma once
// A frame planned for drawing: every item of the draw list resolved to what
// the drawing threads need (device transform and bounds, shape, paints, a
// cached shape image), all read-only while bands are drawn.

#include <QImage>
#include <QPainterPath>
#include <QRect>
#include <QTransform>
#include <memory>
#include <vector>

#include "swf/render/DrawList.h"
#include "swf/render/Layer.h"
#include "swf/render/ShapeRaster.h"
#include "swf/render/ShapeSprite.h"

namespace swf {

struct PlannedItem {
    const DrawItem* item = nullptr;
    DrawItem::Kind kind = DrawItem::Kind::Shape;
    QTransform xf;                     // item to device
    QRect box;                         // device pixels it may touch (brackets: all they hold)
    QRect area;                        // BeginMask: its shapes' pixels; BeginLayer: the layer's
    QRectF extent;                     // unclipped device rectangle of `box` (leaves) or `area` (layers)
    bool inMaskGeometry = false;       // part of a mask's shape, not drawn itself
    const RasterShape* shape = nullptr;
    std::shared_ptr<const ShapePaints> paints;
    std::shared_ptr<const PaintSource> videoPaint;  // Video: its picture as a bitmap fill of its rectangle
    QRectF videoRect;                  // Video: the rectangle, item twips
    const QImage* sprite = nullptr;    // drawn by copying this image to spriteAt
    const std::vector<SpriteRow>* spriteRows = nullptr;  // its rows, one per image row
    QPoint spriteAt;
    // BeginLayer: index of its EndLayer (the list's size when unclosed).
    size_t layerEnd = 0;
    // BeginLayer drawn whole ahead of the bands (filters read across band
    // edges; cacheAsBitmap keeps the picture): `layerImage` is the finished
    // layer, filters applied, and a null one means nothing shows.
    bool layerWhole = false;
    std::shared_ptr<const LayerBuffer> layerImage;
};

struct FramePlan {
    std::vector<PlannedItem> items;
    QTransform stageToDevice;
    bool antialias = true;
};

}  // namespace swf
