#pragma once
// Layers: items between BeginLayer and EndLayer are drawn into a buffer of
// their own, which is then handed to a compositor that puts it onto what lies
// below (opacity, blend modes and filters live there).

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>

#include "swf/render/DrawList.h"
#include "swf/render/Surface.h"
#include "swf/render/effects/FilterScale.h"

namespace swf {

// A finished layer: premultiplied pixels whose top-left pixel lands on
// `origin` on the device.
struct LayerBuffer {
    QImage image;
    QPoint origin;
    bool filtered = false;             // the filters already ran (layers drawn whole ahead of the bands)
    bool enclosed = false;             // composited into another layer: Alpha and Erase act only there
    effects::FilterScale filterScale;  // device pixels per pixel of the object
};

// Composites `layer` onto `target` (the pixels below, premultiplied) within
// `clip`; `mask` (may be null) scales the result. Called on drawing threads:
// it must only touch the pixels inside `clip`.
using LayerCompositor = std::function<void(const LayerParams& params, const LayerBuffer& layer,
                                           const Surface& target, const QRect& clip,
                                           const CoverageMask* mask)>;

// Normal blending with the layer's opacity; blend modes and filters ignored.
void compositeLayerNormal(const LayerParams& params, const LayerBuffer& layer, const Surface& target,
                          const QRect& clip, const CoverageMask* mask);

}  // namespace swf
