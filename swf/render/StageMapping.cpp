#include "swf/render/StageMapping.h"

#include <algorithm>

namespace swf {

ScaleMode scaleModeFromValue(int value) {
    switch (value) {
    case 1: return ScaleMode::NoBorder;
    case 2: return ScaleMode::ExactFit;
    case 3: return ScaleMode::NoScale;
    default: return ScaleMode::ShowAll;
    }
}

Matrix stageToView(const Rect& stage, double viewWidth, double viewHeight, ScaleMode mode,
                   double zoom, Point zoomCenter, double devicePixelRatio) {
    // Stage size in pixels; an empty stage still maps (1:1) so nothing divides by zero.
    const double stageW = stage.width() > 0 ? stage.width() / double(kTwipsPerPixel) : 0;
    const double stageH = stage.height() > 0 ? stage.height() / double(kTwipsPerPixel) : 0;
    double sx = 1, sy = 1;
    if (stageW > 0 && stageH > 0 && viewWidth > 0 && viewHeight > 0) {
        const double fitX = viewWidth / stageW, fitY = viewHeight / stageH;
        switch (mode) {
        case ScaleMode::ShowAll: sx = sy = std::min(fitX, fitY); break;
        case ScaleMode::NoBorder: sx = sy = std::max(fitX, fitY); break;
        case ScaleMode::ExactFit: sx = fitX; sy = fitY; break;
        case ScaleMode::NoScale: break;
        }
    }
    // Twips to view pixels, with the scaled stage centred in the view.
    const double px = 1.0 / kTwipsPerPixel;
    Matrix m = Matrix::translate((viewWidth - stageW * sx) / 2, (viewHeight - stageH * sy) / 2) *
               Matrix::scale(sx * px, sy * px) * Matrix::translate(-stage.xMin, -stage.yMin);

    if (zoom > 1) {
        // Magnify so that zoomCenter lands on the middle of the view.
        const Point c = m.apply(zoomCenter);
        m = Matrix::translate(viewWidth / 2, viewHeight / 2) * Matrix::scale(zoom, zoom) *
            Matrix::translate(-c.x, -c.y) * m;
    }
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return Matrix::scale(dpr, dpr) * m;
}

}  // namespace swf
