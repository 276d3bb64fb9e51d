// decodeBitmap: picks the decoder for a bitmap character's stored format.

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <climits>
#include <cstring>

#include "swf/media/BitmapCache.h"
#include "swf/media/JpegAlpha.h"
#include "swf/media/JpegDecoder.h"
#include "swf/media/LosslessDecoder.h"

namespace swf {

namespace {

bool startsWith(std::span<const uint8_t> data, const char* magic)
{
    const size_t n = std::strlen(magic);
    return data.size() >= n && std::memcmp(data.data(), magic, n) == 0;
}

// The JPEG bitmap tags may hold a PNG or GIF file instead of a JPEG; Qt reads
// those. The size is checked from the file header before any pixels are read.
QImage decodeWithQt(std::span<const uint8_t> data, const char* format, uint64_t maxPixels)
{
    if (data.size() > size_t(INT_MAX))
        return {};
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    const uint64_t limitMb = (maxPixels * 4 >> 20) + 1;
    reader.setAllocationLimit(int(std::min<uint64_t>(limitMb, INT_MAX)));
    const QSize size = reader.size();
    if (size.isValid() && (size.isEmpty() || uint64_t(size.width()) * uint64_t(size.height()) > maxPixels))
        return {};
    QImage image = reader.read();
    if (image.isNull() || uint64_t(image.width()) * uint64_t(image.height()) > maxPixels)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage decodeJpegTagData(const BitmapDefinition& bitmap, uint64_t maxPixels)
{
    const std::span<const uint8_t> data = bitmap.data;
    if (startsWith(data, "\x89PNG\r\n\x1a\n"))
        return decodeWithQt(data, "png", maxPixels);
    if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a"))
        return decodeWithQt(data, "gif", maxPixels);

    std::span<const uint8_t> tables;
    if (bitmap.format == BitmapFormat::Jpeg1 && bitmap.jpegTables)
        tables = *bitmap.jpegTables;
    QImage image = media::decodeJpegBitmap(data, tables, maxPixels);
    // The alpha plane belongs to JPEG data only; PNG and GIF carry their own.
    if (bitmap.format == BitmapFormat::Jpeg3 || bitmap.format == BitmapFormat::Jpeg4)
        media::applyJpegAlphaPlane(image, bitmap.alphaData);
    return image;
}

}  // namespace

QImage decodeBitmap(const BitmapDefinition& bitmap, uint64_t maxPixels)
{
    switch (bitmap.format) {
    case BitmapFormat::Jpeg1:
    case BitmapFormat::Jpeg2:
    case BitmapFormat::Jpeg3:
    case BitmapFormat::Jpeg4:
        // JPEG4's deblocking strength is not applied: the image is shown as decoded.
        return decodeJpegTagData(bitmap, maxPixels);
    case BitmapFormat::Lossless:
    case BitmapFormat::Lossless2:
        return media::decodeLossless(bitmap, maxPixels);
    }
    return {};
}

}  // namespace swf
