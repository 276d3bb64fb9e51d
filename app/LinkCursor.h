#pragma once
// The pointer shown over the link-styled labels of the intro panel: a white
// hand with a black one-pixel outline and the index finger raised, drawn by
// the program into a 32 x 32 image.

#include <QCursor>
#include <QImage>

namespace app {

inline constexpr int kLinkCursorSize = 32;
inline constexpr int kLinkCursorHotSpot = 16;  // the image's centre, on the raised finger

QImage linkCursorImage();
QCursor linkCursor();

}  // namespace app
