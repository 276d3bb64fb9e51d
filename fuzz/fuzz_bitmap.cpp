// libFuzzer target for bitmap decoding.
//
// Byte 0 picks the tag:  bits 0-2  format (0..5 = Jpeg1..Lossless2, 6/7 = Lossless/Lossless2)
//                        bits 3-4  lossless format (3, 4, 5, or the invalid 1)
//                        bit  5    zlib-compress the payload here (lossless data, JPEG alpha
//                                  plane), so the fuzzer reaches pixel unpacking easily
//                        bits 6-7  lossless size: 1x1, 3x2, 7x5 or 33x9
// Byte 1: the lossless colour table size minus one, or the split point between
//         the two parts of JPEG tags (tables | image for Jpeg1, image | alpha for Jpeg3/4).
// The rest is the data.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/media/BitmapCache.h"

namespace {

std::vector<uint8_t> compressed(const uint8_t* data, size_t size)
{
    uLongf length = compressBound(uLong(size));
    std::vector<uint8_t> out(length);
    if (compress(out.data(), &length, data, uLong(size)) != Z_OK)
        return {};
    out.resize(length);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    if (size < 2)
        return 0;
    static constexpr swf::BitmapFormat kFormats[8] = {
        swf::BitmapFormat::Jpeg1,    swf::BitmapFormat::Jpeg2,     swf::BitmapFormat::Jpeg3,
        swf::BitmapFormat::Jpeg4,    swf::BitmapFormat::Lossless,  swf::BitmapFormat::Lossless2,
        swf::BitmapFormat::Lossless, swf::BitmapFormat::Lossless2,
    };
    static constexpr uint8_t kLosslessFormats[4] = {3, 4, 5, 1};
    static constexpr uint16_t kSizes[4][2] = {{1, 1}, {3, 2}, {7, 5}, {33, 9}};

    const uint8_t selector = input[0];
    const uint8_t extra = input[1];
    const uint8_t* data = input + 2;
    const size_t dataSize = size - 2;
    const bool compressHere = selector & 0x20;

    swf::BitmapDefinition bitmap;
    bitmap.format = kFormats[selector & 7];
    const size_t split = dataSize == 0 ? 0 : size_t(extra) * dataSize / 255;
    switch (bitmap.format) {
    case swf::BitmapFormat::Jpeg1:
        bitmap.jpegTables = std::make_shared<const std::vector<uint8_t>>(data, data + split);
        bitmap.data.assign(data + split, data + dataSize);
        break;
    case swf::BitmapFormat::Jpeg2:
        bitmap.data.assign(data, data + dataSize);
        break;
    case swf::BitmapFormat::Jpeg3:
    case swf::BitmapFormat::Jpeg4:
        bitmap.data.assign(data, data + split);
        if (compressHere)
            bitmap.alphaData = compressed(data + split, dataSize - split);
        else
            bitmap.alphaData.assign(data + split, data + dataSize);
        break;
    case swf::BitmapFormat::Lossless:
    case swf::BitmapFormat::Lossless2:
        bitmap.losslessFormat = kLosslessFormats[(selector >> 3) & 3];
        bitmap.width = kSizes[selector >> 6][0];
        bitmap.height = kSizes[selector >> 6][1];
        bitmap.colorTableSize = uint16_t(extra + 1);
        if (compressHere)
            bitmap.data = compressed(data, dataSize);
        else
            bitmap.data.assign(data, data + dataSize);
        break;
    }
    const QImage image = swf::decodeBitmap(bitmap, 128 * 128);
    if (image.isNull())
        return 0;
    // Every decoded image must be valid premultiplied ARGB within the limit.
    if (image.format() != QImage::Format_ARGB32_Premultiplied || uint64_t(image.width()) * image.height() > 128 * 128)
        __builtin_trap();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            if (qRed(line[x]) > a || qGreen(line[x]) > a || qBlue(line[x]) > a)
                __builtin_trap();
        }
    }
    return 0;
}
