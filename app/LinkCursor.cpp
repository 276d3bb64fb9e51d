/*
 * Draws the hand pointer pixel by pixel from a character grid into a transparent 32 x 32 image,
 * then wraps the image in a cursor whose hot spot is the image's centre.
 */
#include "app/LinkCursor.h"

#include <QPixmap>
#include <array>
#include <string_view>

namespace app {
namespace {

// The hand, rows 12 to 31, columns 10 to 26 of the image. B black outline,
// W white, '.' transparent. The fingertip is at row 12, columns 15 and 16.
constexpr int kHandTop = 12;
constexpr int kHandLeft = 10;
constexpr std::array<std::string_view, 20> kHand{{
    ".....BB..........",
    "....BWWB.........",
    "....BWWB.........",
    "....BWWB.........",
    "....BWWB.........",
    "....BWWBBB.......",
    "....BWWBWWBBB....",
    "....BWWBWWBWWBB..",
    "....BWWBWWBWWBWB.",
    ".BB.BWWBWWBWWBWWB",
    "BWWBBWWWWWWWWWWWB",
    "BWWWBWWWWWWWWWWWB",
    ".BWWWWWWWWWWWWWWB",
    ".BWWWWWWWWWWWWWWB",
    "..BWWWWWWWWWWWWWB",
    "..BWWWWWWWWWWWWB.",
    "...BWWWWWWWWWWWB.",
    "...BWWWWWWWWWWB..",
    "....BWWWWWWWWWB..",
    "....BBBBBBBBBBB..",
}};

}  // namespace

QImage linkCursorImage() {
    QImage image(kLinkCursorSize, kLinkCursorSize, QImage::Format_ARGB32);
    // Starting fully transparent keeps every '.' cell and everything outside the grid see-through.
    image.fill(Qt::transparent);
    for (int row = 0; row < static_cast<int>(kHand.size()); ++row) {
        const std::string_view line = kHand[static_cast<size_t>(row)];
        for (int col = 0; col < static_cast<int>(line.size()); ++col) {
            const char c = line[static_cast<size_t>(col)];
            // Every grid row has 17 characters, so x runs from 10 to 26 and y from 12 to 31,
            // inside the image.
            if (c == 'B')
                image.setPixel(kHandLeft + col, kHandTop + row, qRgba(0, 0, 0, 255));
            else if (c == 'W')
                image.setPixel(kHandLeft + col, kHandTop + row, qRgba(255, 255, 255, 255));
        }
    }
    return image;
}

QCursor linkCursor() {
    // The image is redrawn on each call; the panel calls this once and shares the cursor among its
    // link labels.
    return QCursor(QPixmap::fromImage(linkCursorImage()), kLinkCursorHotSpot, kLinkCursorHotSpot);
}

}  // namespace app
