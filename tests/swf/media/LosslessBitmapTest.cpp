// DefineBitsLossless / DefineBitsLossless2 pixel formats and bounds.

#include <gtest/gtest.h>

#include "swf/media/BitmapCache.h"
#include "tests/swf/media/BitmapTestData.h"

namespace swf {
namespace {

using namespace swf::media::testing;
using Bytes = std::vector<uint8_t>;

// Builds a lossless definition whose data is `raw` zlib-compressed. colorTableSize is stored
// exactly as passed.
BitmapDefinition lossless(BitmapFormat format, uint8_t losslessFormat, uint16_t width, uint16_t height,
                          const Bytes& raw, uint16_t colorTableSize = 0)
{
    BitmapDefinition bitmap;
    bitmap.format = format;
    bitmap.losslessFormat = losslessFormat;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.colorTableSize = colorTableSize;
    bitmap.data = zlibCompress(raw);
    return bitmap;
}

// One parameterised case: the raw bytes as stored and the pixels they must give.
struct LosslessCase {
    const char* name;
    BitmapFormat format;
    uint8_t losslessFormat;
    uint16_t width, height, colorTableSize;
    // The pad bytes after the last pixel of the last row. With width 3, an 8-bit row of 3 bytes
    // pads to 4, giving 1. A 16-bit row of 6 bytes pads to 8, giving 2. 32-bit rows need none,
    // giving 0.
    size_t lastRowPadding;
    Bytes raw;                   // uncompressed pixel data as stored
    // An index past the table gives opaque black without alpha and transparent with alpha. A
    // colour above its alpha is cut to the alpha, so 200 with alpha 128 becomes 128. A 5-bit field
    // widens by repeating its top bits: 16 becomes 132, 1 becomes 8.
    std::vector<QRgb> expected;  // premultiplied, row by row
};

// Width 3 everywhere: odd, so 8-bit and 16-bit rows carry padding.
const LosslessCase kCases[] = {
    {"ColourMappedRgb", BitmapFormat::Lossless, 3, 3, 2, 3, 1,
     {10, 20, 30, 40, 50, 60, 70, 80, 90,  // table
      0, 1, 2, 0xEE,                       // row 0 + pad byte
      2, 7, 0, 0xEE},                      // index 7 is past the table
     {qRgb(10, 20, 30), qRgb(40, 50, 60), qRgb(70, 80, 90), qRgb(70, 80, 90), qRgb(0, 0, 0), qRgb(10, 20, 30)}},
    {"ColourMappedRgba", BitmapFormat::Lossless2, 3, 3, 2, 3, 1,
     {10, 20, 30, 255, 40, 50, 60, 128, 200, 100, 50, 128,  // the last entry breaks premultiplication
      0, 1, 2, 0xEE,                                         //
      2, 3, 255, 0xEE},                                      // 3 and 255 are past the table
     {qRgb(10, 20, 30), qRgba(40, 50, 60, 128), qRgba(128, 100, 50, 128), qRgba(128, 100, 50, 128), 0, 0}},
    {"Rgb15", BitmapFormat::Lossless, 4, 3, 2, 0, 2,
     {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0xEE, 0xEE,  // red, green, blue + 2 pad bytes
      0xFF, 0xFF, 0x00, 0x00, 0x42, 0x10, 0xEE, 0xEE},  // white (pad bit set), black, (16,16,16)
     {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255), qRgb(0, 0, 0),
      qRgb(132, 132, 132)}},
    {"Xrgb32", BitmapFormat::Lossless, 5, 3, 2, 0, 0,
     {0, 1, 2, 3, 0xFF, 4, 5, 6, 0x12, 7, 8, 9,  // the pad byte is ignored
      0, 250, 251, 252, 0, 0, 0, 0, 0, 255, 255, 255},
     {qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9), qRgb(250, 251, 252), qRgb(0, 0, 0), qRgb(255, 255, 255)}},
    {"Argb32Premultiplied", BitmapFormat::Lossless2, 5, 3, 2, 0, 0,
     {255, 1, 2, 3, 128, 100, 50, 25, 0, 0, 0, 0,  //
      64, 200, 10, 64, 0, 9, 9, 9, 255, 255, 0, 128},  // two pixels break premultiplication
     {qRgba(1, 2, 3, 255), qRgba(100, 50, 25, 128), 0, qRgba(64, 10, 64, 64), 0, qRgba(255, 0, 128, 255)}},
};

class LosslessFormatTest : public ::testing::TestWithParam<LosslessCase> {};

// Pixel i is checked at (i % width, i / width), matching the row-by-row order of `expected`.
TEST_P(LosslessFormatTest, UnpacksPixels)
{
    const LosslessCase& c = GetParam();
    const QImage decoded = decodeBitmap(lossless(c.format, c.losslessFormat, c.width, c.height, c.raw, c.colorTableSize));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(decoded.size(), QSize(c.width, c.height));
    for (int i = 0; i < c.width * c.height; ++i)
        EXPECT_EQ(decoded.pixel(i % c.width, i / c.width), c.expected[size_t(i)]) << "pixel " << i;
}

// Dropping just the last row's padding must still decode the last pixel. Dropping one byte more
// cuts into that pixel and must give a null image; for the 32-bit cases that means dropping a
// single byte.
TEST_P(LosslessFormatTest, LastRowPaddingIsOptionalButPixelsAreNot)
{
    const LosslessCase& c = GetParam();
    const auto decodeRaw = [&c](size_t dropped) {
        // The count is made signed so it can be subtracted from the iterator.
        const Bytes cut(c.raw.begin(), c.raw.end() - long(dropped));
        return decodeBitmap(lossless(c.format, c.losslessFormat, c.width, c.height, cut, c.colorTableSize));
    };
    const QImage withoutPadding = decodeRaw(c.lastRowPadding);
    ASSERT_FALSE(withoutPadding.isNull());
    EXPECT_EQ(withoutPadding.pixel(c.width - 1, c.height - 1), c.expected.back());
    EXPECT_TRUE(decodeRaw(c.lastRowPadding + 1).isNull());
}

// Fifty filler bytes after the pixels, and a stream without its trailing checksum, must both
// decode to the same image.
TEST_P(LosslessFormatTest, TrailingDataAndMissingChecksumAreAccepted)
{
    const LosslessCase& c = GetParam();
    Bytes longer = c.raw;
    longer.resize(longer.size() + 50, 0xAB);
    BitmapDefinition bitmap = lossless(c.format, c.losslessFormat, c.width, c.height, longer, c.colorTableSize);
    const QImage withTrailing = decodeBitmap(bitmap);
    bitmap = lossless(c.format, c.losslessFormat, c.width, c.height, c.raw, c.colorTableSize);
    // A zlib stream ends in the 4-byte Adler-32, so cutting 4 bytes removes exactly it.
    bitmap.data.resize(bitmap.data.size() - 4);  // drop the Adler-32 checksum
    const QImage withoutChecksum = decodeBitmap(bitmap);
    ASSERT_FALSE(withTrailing.isNull());
    EXPECT_EQ(withTrailing, withoutChecksum);
    EXPECT_EQ(withTrailing.pixel(0, 0), c.expected[0]);
}

// Each case's name becomes the test-name suffix, so the names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Formats, LosslessFormatTest, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(LosslessBitmapTest, LargeImageInflatesAcrossBufferGrowth)
{
    // 300 x 300 x 4 bytes is well past the inflater's first buffer.
    const uint16_t size = 300;
    Bytes raw;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            raw.insert(raw.end(), {0, uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
    const QImage decoded = decodeBitmap(lossless(BitmapFormat::Lossless, 5, size, size, raw));
    ASSERT_EQ(decoded.size(), QSize(size, size));
    EXPECT_EQ(decoded.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(decoded.pixel(299, 299), qRgb(299 & 255, 299 & 255, 0));
    EXPECT_EQ(decoded.pixel(123, 231), qRgb(123, 231, 123 ^ 231));
}

TEST(LosslessBitmapTest, RejectsBadHeadersAndData)
{
    const Bytes raw(4 * 4 * 4, 0x80);
    // maxPixels is the limit passed to decodeBitmap. In the huge cases, 65535² pixels stay under
    // 2^40, so the rejection must come from the data being too short, not from the limit.
    const struct {
        const char* name;
        BitmapDefinition bitmap;
        uint64_t maxPixels;
    } cases[] = {
        {"zero width", lossless(BitmapFormat::Lossless, 5, 0, 4, raw), 1000},
        {"zero height", lossless(BitmapFormat::Lossless2, 5, 4, 0, raw), 1000},
        {"unknown format", lossless(BitmapFormat::Lossless, 6, 4, 4, raw), 1000},
        {"over the pixel limit", lossless(BitmapFormat::Lossless, 5, 4, 4, raw), 15},
        {"huge size, tiny data", lossless(BitmapFormat::Lossless2, 5, 65535, 65535, raw), uint64_t(1) << 40},
        {"empty table, huge size", lossless(BitmapFormat::Lossless, 3, 65535, 65535, {}, 256), uint64_t(1) << 40},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(decodeBitmap(c.bitmap, c.maxPixels).isNull()) << c.name;

    // Raw pixel bytes without any zlib wrapping.
    BitmapDefinition notZlib = lossless(BitmapFormat::Lossless, 5, 4, 4, raw);
    notZlib.data = raw;
    EXPECT_TRUE(decodeBitmap(notZlib).isNull());
    // Byte 2 is the first deflate byte after the two-byte zlib header. 0x07 sets the final-block
    // bit and block type 3.
    BitmapDefinition corrupt = lossless(BitmapFormat::Lossless, 5, 4, 4, raw);
    corrupt.data[2] = 0x07;  // reserved deflate block type
    EXPECT_TRUE(decodeBitmap(corrupt).isNull());
    // 4x4 is 16 pixels, so a limit equal to the pixel count is accepted while 15 is not.
    EXPECT_FALSE(decodeBitmap(lossless(BitmapFormat::Lossless, 5, 4, 4, raw), 16).isNull());
}

}  // namespace
}  // namespace swf
