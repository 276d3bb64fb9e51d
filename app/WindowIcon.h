#pragma once
// The main window's icon, drawn by the program: 32 x 32 pixels.

#include <QIcon>
#include <QImage>

namespace app {

inline constexpr int kWindowIconSize = 32;

QImage windowIconImage();
QIcon windowIcon();

}  // namespace app
