#pragma once
// Where the stage lands in the view: scale modes and zoom.

#include "swf/core/Geometry.h"

namespace swf {

enum class ScaleMode : int { ShowAll = 0, NoBorder = 1, ExactFit = 2, NoScale = 3 };

// The component's ScaleMode value (anything else counts as ShowAll).
ScaleMode scaleModeFromValue(int value);

// Matrix from stage twips to view pixels for a view of viewWidth x viewHeight
// logical pixels, multiplied by devicePixelRatio for the target image.
// `zoom` >= 1 magnifies around `zoomCenter` (a point in stage twips).
Matrix stageToView(const Rect& stage, double viewWidth, double viewHeight, ScaleMode mode,
                   double zoom, Point zoomCenter, double devicePixelRatio);

}  // namespace swf
