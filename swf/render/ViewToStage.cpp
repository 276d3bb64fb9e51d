#include "swf/render/ViewToStage.h"

#include "swf/core/MatrixInverse.h"

namespace swf {

Point viewToStage(const Rect& stage, double viewWidth, double viewHeight, ScaleMode mode, double zoom,
                  Point zoomCenter, Point viewPoint) {
    const Matrix forward = stageToView(stage, viewWidth, viewHeight, mode, zoom, zoomCenter, 1.0);
    // The forward mapping only scales and moves by positive amounts, so it
    // always has an inverse; the fallback keeps a broken view from crashing.
    const auto back = inverted(forward);
    return back ? back->apply(viewPoint) : Point{stage.xMin + 0.0, stage.yMin + 0.0};
}

}  // namespace swf
