#pragma once
// Colours as the window toolkit of the original design stores them:
// &H00BBGGRR&, low byte red, then green, then blue.

#include <QColor>
#include <cstdint>

namespace app {

inline QColor colorFromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                           static_cast<int>((bgr >> 16) & 0xFF));
}

inline constexpr std::uint32_t kBackColor = 0x00C0E0FF;  // light peach, RGB 255, 224, 192

}  // namespace app
