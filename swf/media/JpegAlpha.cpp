/*
 * Inflates the alpha plane, capped at one byte per pixel, and sets the alpha of each covered pixel
 * while premultiplying its colour; pixels past the inflated bytes stay untouched.
 */
#include "swf/media/JpegAlpha.h"

#include <algorithm>

#include "swf/media/BitmapInflate.h"

namespace swf::media {

void applyJpegAlphaPlane(QImage& image, std::span<const uint8_t> compressedAlpha)
{
    if (image.isNull() || compressedAlpha.empty())
        return;
    const size_t width = size_t(image.width());
    const size_t height = size_t(image.height());
    const std::vector<uint8_t> alpha = inflateCapped(compressedAlpha, width * height);
    if (alpha.empty())
        return;

    // Rounding up keeps a short last row: width 10 with 25 bytes covers 3 rows, the third only 5
    // pixels.
    const size_t coveredRows = (alpha.size() + width - 1) / width;
    for (size_t y = 0; y < coveredRows; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        const uint8_t* a = alpha.data() + y * width;
        const size_t count = std::min(width, alpha.size() - y * width);
        for (size_t x = 0; x < count; ++x) {
            if (a[x] != 255)
                line[x] = qPremultiply(qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), a[x]));
        }
    }
}

}  // namespace swf::media
