#pragma once
// Draws a video item: the stream's current picture over the character's
// width x height pixel rectangle, with its matrix and colour transform.

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "swf/media/VideoCache.h"
#include "swf/render/DrawList.h"

namespace swf {

// `smoothingAllowed`: the quality lets bitmaps be smoothed; the stream's own flag decides.
void drawVideo(QPainter& painter, const DrawItem& item, VideoCache& videos, const QTransform& toDevice,
               bool smoothingAllowed);
// The video's rectangle in device space (for masks).
QPainterPath videoOutline(const VideoStreamDefinition& video, const QTransform& toDevice);

}  // namespace swf
