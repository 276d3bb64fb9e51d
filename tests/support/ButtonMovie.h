#pragma once
// A small movie with one push button, shared by the input tests and the
// end-to-end check: a 200 x 100 pixel stage, the button "btn" a 40 pixel
// square at (20, 30) drawn red when up, green when the pointer is over it,
// blue while pressed; its hit area is the red square. Pressing traces
// "press", releasing traces "release" and shows frame 2, where a yellow
// square appears at (120, 20)-(180, 80). Both frames stop.

#include <vector>

#include "tests/support/SwfBuilder.h"

namespace swftest {

namespace buttonmovie {
inline constexpr int kStageWidth = 200, kStageHeight = 100;
inline constexpr int kButtonX = 40, kButtonY = 50;  // the button's centre, pixels
inline constexpr int kMarkerX = 150, kMarkerY = 50;  // inside the yellow square of frame 2
inline constexpr uint16_t kButtonId = 10;
inline const swf::Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kWhite{255, 255, 255, 255};
}  // namespace buttonmovie

// Shapes 1 (red), 2 (green), 3 (blue): 40 x 40 pixel squares at the origin;
// shape 4: the yellow square; button 10 as described above.
std::vector<Tag> buttonMovieDefinitions(bool trackAsMenu = false);
// The whole movie; `frameOneExtras` go into frame 1 after the button is placed.
Bytes buttonMovie(const std::vector<Tag>& frameOneExtras = {}, bool trackAsMenu = false);

}  // namespace swftest
