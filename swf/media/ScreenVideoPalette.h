#pragma once
// The colours a version-2 screen video block in the 15/7-bit mode names by
// index before any picture of the stream has given its own palette.

#include <QRgb>
#include <array>

#include "swf/format/ScreenVideoPacket.h"

namespace swf::media {

using ScreenVideoPalette = std::array<QRgb, format::kScreenVideoPaletteSize>;

// Opaque colours: greys, then ramps and mixtures of the steps 0x33 apart, then
// the greys between those steps.
const ScreenVideoPalette& defaultScreenVideoPalette();

}  // namespace swf::media
