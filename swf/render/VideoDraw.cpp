/*
 * Paints a video item's current frame with QPainter and gives the rectangle it covers, for masks.
 * drawVideo takes the decoded frame from the cache. A colour transform that changes more than
 * alpha is baked into the image, while an alpha-only one becomes painter opacity. The frame is
 * then stretched over the stream's width x height pixels, expressed in twips.
 */
#include "swf/render/VideoDraw.h"

#include <algorithm>

#include "swf/render/BitmapFill.h"

namespace swf {

void drawVideo(QPainter& painter, const DrawItem& item, VideoCache& videos, const QTransform& toDevice,
               bool smoothingAllowed) {
    QImage picture = videos.frame(item.video, item.videoFrame);
    if (picture.isNull()) return;
    if (!isAlphaOnly(item.colorTransform)) picture = applyColorTransform(picture, item.colorTransform);
    const VideoStreamDefinition& v = *item.video;
    painter.save();
    painter.setTransform(toDevice);
    if (isAlphaOnly(item.colorTransform)) painter.setOpacity(std::clamp(double(item.colorTransform.aMul), 0.0, 1.0));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smoothingAllowed && item.videoSmoothing.value_or(v.smoothing));
    // A width or height of 0 in the definition falls back to the decoded picture's own size in
    // that direction.
    const QRectF target(0, 0, (v.width ? v.width : picture.width()) * kTwipsPerPixel,
                        (v.height ? v.height : picture.height()) * kTwipsPerPixel);
    painter.drawImage(target, picture);
    painter.restore();
}

QPainterPath videoOutline(const VideoStreamDefinition& video, const QTransform& toDevice) {
    QPainterPath r;
    r.addRect(QRectF(0, 0, video.width * kTwipsPerPixel, video.height * kTwipsPerPixel));
    return toDevice.map(r);
}

}  // namespace swf
