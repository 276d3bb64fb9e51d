/*
 * Decodes lossless bitmap tags. The format and dimensions give how many inflated bytes the colour
 * table and rows need. Exactly that much is inflated, and anything short is rejected. The bytes
 * then go to one of three unpackers, which fill a premultiplied ARGB image row by row.
 */
#include "swf/media/LosslessDecoder.h"

#include <algorithm>
#include <array>

#include "swf/media/BitmapInflate.h"

namespace swf::media {

namespace {

constexpr uint8_t kColorMapped = 3;
constexpr uint8_t kRgb15 = 4;
constexpr uint8_t kRgb32 = 5;

// Rounds a row's byte count up to a multiple of four, as the padded formats store rows: 5 becomes
// 8, and 8 stays 8.
size_t paddedRow(size_t bytes) { return (bytes + 3) & ~size_t(3); }

// A premultiplied colour whose channels do not exceed its alpha.
QRgb clampedPremultiplied(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
{
    // Premultiplied channels cannot exceed alpha, so each one is clamped: alpha 128 with red 200
    // gives red 128.
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

void unpackColorMapped(const uint8_t* table, size_t tableSize, bool hasAlpha, const uint8_t* pixels,
                       size_t rowBytes, QImage& image)
{
    // Every byte value maps to a colour, so the loop below needs no bounds check.
    std::array<QRgb, 256> palette;
    palette.fill(hasAlpha ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0));
    // Indices are single bytes, so table entries past 256 can never be reached and are not read.
    const size_t used = std::min<size_t>(tableSize, palette.size());
    for (size_t i = 0; i < used; ++i) {
        if (hasAlpha) {
            const uint8_t* e = table + i * 4;
            palette[i] = clampedPremultiplied(e[3], e[0], e[1], e[2]);
        } else {
            const uint8_t* e = table + i * 3;
            palette[i] = qRgb(e[0], e[1], e[2]);
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* row = pixels + size_t(y) * rowBytes;
        for (int x = 0; x < image.width(); ++x)
            line[x] = palette[row[x]];
    }
}

void unpackRgb15(const uint8_t* pixels, size_t rowBytes, QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* row = pixels + size_t(y) * rowBytes;
        for (int x = 0; x < image.width(); ++x) {
            // Each pixel is a big-endian byte pair, and the masks drop the pad bit. Bytes 7C 00
            // give red 31, which widens to 255.
            const unsigned v = (unsigned(row[2 * x]) << 8) | row[2 * x + 1];
            const unsigned r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            // Widen 5 bits to 8 by repeating the top bits, so 31 maps to 255.
            line[x] = qRgb(int((r << 3) | (r >> 2)), int((g << 3) | (g >> 2)), int((b << 3) | (b >> 2)));
        }
    }
}

void unpackRgb32(const uint8_t* pixels, bool hasAlpha, QImage& image)
{
    // Rows of four-byte pixels are already aligned, so no padding is added.
    const size_t rowBytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* p = pixels + size_t(y) * rowBytes;
        for (int x = 0; x < image.width(); ++x, p += 4)
            line[x] = hasAlpha ? clampedPremultiplied(p[0], p[1], p[2], p[3]) : qRgb(p[1], p[2], p[3]);
    }
}

}  // namespace

QImage decodeLossless(const BitmapDefinition& bitmap, uint64_t maxPixels)
{
    const bool hasAlpha = bitmap.format == BitmapFormat::Lossless2;
    const size_t width = bitmap.width;
    const size_t height = bitmap.height;
    // A zero height must also be rejected here because the size sum below uses height - 1.
    if (width == 0 || height == 0 || uint64_t(width) * height > maxPixels)
        return {};

    size_t tableBytes = 0;
    size_t pixelBytes = 0;
    switch (bitmap.losslessFormat) {
    case kColorMapped:
        tableBytes = size_t(bitmap.colorTableSize) * (hasAlpha ? 4 : 3);
        pixelBytes = 1;
        break;
    case kRgb15:
        pixelBytes = 2;
        break;
    case kRgb32:
        pixelBytes = 4;
        break;
    default:
        return {};
    }
    // Example: a colour-mapped 5x3 image with a three-entry RGB table has a 9-byte table and rows
    // padded to 8, so needed = 9 + 8*2 + 5 = 30.
    const size_t rowBytes = paddedRow(width * pixelBytes);
    // The last row's padding is never read, so data that omits it is accepted.
    const size_t needed = tableBytes + rowBytes * (height - 1) + width * pixelBytes;
    // Inflation stops at needed, so extra data is ignored and only short output fails.
    const std::vector<uint8_t> bytes = inflateCapped(bitmap.data, needed);
    if (bytes.size() < needed)
        return {};

    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    switch (bitmap.losslessFormat) {
    case kColorMapped:
        unpackColorMapped(bytes.data(), bitmap.colorTableSize, hasAlpha, bytes.data() + tableBytes, rowBytes, image);
        break;
    case kRgb15:
        unpackRgb15(bytes.data(), rowBytes, image);
        break;
    default:
        // Only format 5 reaches here, since every other format returned at the first switch.
        unpackRgb32(bytes.data(), hasAlpha, image);
        break;
    }
    return image;
}

}  // namespace swf::media
