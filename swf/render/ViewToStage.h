#pragma once
// The way back from the view to the stage, for the pointer: the inverse of
// stageToView (StageMapping.h) under the same scale mode and zoom.

#include <optional>

#include "swf/render/StageMapping.h"

namespace swf {

// A point of a view of viewWidth x viewHeight logical pixels, in stage twips.
// Points outside the drawn stage map outside the stage rectangle.
Point viewToStage(const Rect& stage, double viewWidth, double viewHeight, ScaleMode mode, double zoom,
                  Point zoomCenter, Point viewPoint);

}  // namespace swf
