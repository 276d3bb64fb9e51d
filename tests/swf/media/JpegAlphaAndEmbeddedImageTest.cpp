// DefineBitsJPEG3/4 alpha planes, and PNG/GIF files stored in JPEG tags.

#include <gtest/gtest.h>

#include <QBuffer>

#include "swf/media/BitmapCache.h"
#include "tests/swf/media/BitmapTestData.h"

namespace swf {
namespace {

using namespace swf::media::testing;
using Bytes = std::vector<uint8_t>;

// The plane used throughout: scattered values (so a cut zlib stream still
// yields its first bytes), zero at the top-left corner.
Bytes alphaPlane(int width, int height)
{
    // One alpha byte per pixel, in row-major order.
    Bytes plane(size_t(width) * size_t(height));
    // Starting at 1 leaves plane[0] at 0, which makes the top-left pixel fully transparent.
    for (size_t i = 1; i < plane.size(); ++i)
        plane[i] = uint8_t((uint32_t(i) * 2654435761u) >> 24);
    return plane;
}

// Runs once for Jpeg3 and once for Jpeg4. The reference colours come from decoding the same JPEG
// as Jpeg2, which has no alpha plane.
class JpegAlphaTest : public ::testing::TestWithParam<BitmapFormat> {
protected:
    BitmapDefinition withAlpha(Bytes compressedAlpha) const
    {
        BitmapDefinition bitmap;
        bitmap.format = GetParam();
        bitmap.data = jpeg;
        bitmap.alphaData = std::move(compressedAlpha);
        bitmap.deblocking = 0x0100;
        return bitmap;
    }
    // Expected: the opaque decode's colours with the plane's alpha, premultiplied.
    QImage expectedWith(const Bytes& plane, size_t covered) const
    {
        QImage expected = opaque.copy();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Row-major index: (x = 4, y = 3) is 3 * 32 + 4 = 100, the first pixel left
                // uncovered when covered is 100.
                const size_t i = size_t(y) * 32 + size_t(x);
                if (i < covered) {
                    const QRgb c = opaque.pixel(x, y);
                    // Premultiplying scales each colour channel by alpha / 255, matching the
                    // decoder's ARGB32_Premultiplied output.
                    expected.setPixel(x, y, qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), plane[i])));
                }
            }
        return expected;
    }

    Bytes jpeg = encodeJpeg(quadrantPicture());
    // This initializer reads jpeg, so jpeg must stay declared above opaque.
    QImage opaque = [this] {
        BitmapDefinition bitmap;
        bitmap.format = BitmapFormat::Jpeg2;
        bitmap.data = jpeg;
        return decodeBitmap(bitmap);
    }();
    Bytes plane = alphaPlane(32, 32);
};

TEST_P(JpegAlphaTest, PlaneIsAppliedAndColoursPremultiplied)
{
    const QImage decoded = decodeBitmap(withAlpha(zlibCompress(plane)));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(decoded, expectedWith(plane, plane.size()));
    EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);
    // In premultiplied form, alpha 0 forces every channel to 0.
    EXPECT_EQ(decoded.pixel(0, 0), 0u);  // fully transparent is transparent black
}

TEST_P(JpegAlphaTest, PixelsWithoutAlphaStayOpaque)
{
    const Bytes compressed = zlibCompress(plane);
    const Bytes shortPlane = zlibCompress(Bytes(plane.begin(), plane.begin() + 100));
    // Keeps only the first half of the compressed bytes, so inflation stops part way through the
    // plane.
    const Bytes cutStream(compressed.begin(), compressed.begin() + long(compressed.size() / 2));
    const Bytes badBlockType = {0x78, 0x9C, 0x07, 0x00, 0x00};
    // An empty plane, bytes that are not zlib, and a stream that fails to inflate all give no
    // alpha at all, so the decode equals the opaque reference.
    EXPECT_EQ(decodeBitmap(withAlpha({})), opaque);
    EXPECT_EQ(decodeBitmap(withAlpha({1, 2, 3, 4})), opaque);
    EXPECT_EQ(decodeBitmap(withAlpha(badBlockType)), opaque);
    // The 100-byte plane covers exactly the first 100 pixels; the rest stay opaque.
    EXPECT_EQ(decodeBitmap(withAlpha(shortPlane)), expectedWith(plane, 100));
    // A stream that stops part way: what inflated is used, the rest is opaque.
    const QImage cut = decodeBitmap(withAlpha(cutStream));
    ASSERT_EQ(cut.size(), opaque.size());
    // Only the first two plane bytes are relied on to inflate from half the stream; the last pixel
    // is expected to lie past the cut.
    EXPECT_EQ(cut.pixel(1, 0), expectedWith(plane, 2).pixel(1, 0));
    EXPECT_EQ(cut.pixel(31, 31), opaque.pixel(31, 31));
}

TEST_P(JpegAlphaTest, LongerPlaneIsCutToTheImage)
{
    Bytes longer = plane;
    // The extra bytes, all 7, fall beyond the 1024 pixels and must have no effect.
    longer.resize(plane.size() * 3, 7);
    EXPECT_EQ(decodeBitmap(withAlpha(zlibCompress(longer))), expectedWith(plane, plane.size()));
}

// The name generator gives the instances readable names instead of numbers.
INSTANTIATE_TEST_SUITE_P(Formats, JpegAlphaTest, ::testing::Values(BitmapFormat::Jpeg3, BitmapFormat::Jpeg4),
                         [](const auto& paramInfo) { return paramInfo.param == BitmapFormat::Jpeg3 ? "Jpeg3" : "Jpeg4"; });

// Writes the image into an in-memory buffer with Qt's encoder for the given format and returns the
// file's bytes.
Bytes savedWithQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(bytes.begin(), bytes.end());
}

// 3x2 GIF: red, blue, red / transparent, red, lime.
const Bytes kSmallGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0xf1, 0x00, 0x00,
                         0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0x00, 0x00, 0x21,
                         0xf9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x03,
                         0x00, 0x02, 0x00, 0x00, 0x02, 0x04, 0x84, 0x30, 0x10, 0x05, 0x00, 0x3b};

BitmapDefinition tagWith(BitmapFormat format, Bytes data, Bytes alpha = {})
{
    BitmapDefinition bitmap;
    bitmap.format = format;
    bitmap.data = std::move(data);
    bitmap.alphaData = std::move(alpha);
    return bitmap;
}

TEST(EmbeddedImageTest, PngIsDecodedPremultiplied)
{
    // Alpha is 60y + 50, so the rows are 50, 110 and 170, and green rises by 40 per column; no
    // pixel is fully transparent or opaque.
    QImage source(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.setPixel(x, y, qRgba(200, 40 * x, 100, 60 * y + 50));
    const Bytes png = savedWithQt(source, "PNG");
    // The separate alpha plane is for JPEG data only and is ignored here.
    for (BitmapFormat format : {BitmapFormat::Jpeg2, BitmapFormat::Jpeg3, BitmapFormat::Jpeg4}) {
        // A 5 x 3 plane of zeros would make every pixel transparent if it were applied, so
        // equality with the source proves it was ignored.
        const QImage decoded = decodeBitmap(tagWith(format, png, zlibCompress(Bytes(15, 0))));
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(decoded, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

TEST(EmbeddedImageTest, GifIsDecodedWithTransparency)
{
    const QImage decoded = decodeBitmap(tagWith(BitmapFormat::Jpeg2, kSmallGif));
    ASSERT_EQ(decoded.size(), QSize(3, 2));
    EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
    // The transparent pixel is 0, transparent black in premultiplied form.
    const QRgb expected[6] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(255, 0, 0),
                              0,               qRgb(255, 0, 0), qRgb(0, 255, 0)};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(decoded.pixel(i % 3, i / 3), expected[i]) << i;
}

TEST(EmbeddedImageTest, OversizedOrBrokenFilesReturnNull)
{
    const Bytes png = savedWithQt(QImage(4, 4, QImage::Format_ARGB32), "PNG");
    // The second argument is a pixel limit: the 4 x 4 PNG has 16 pixels, so 15 refuses it and 16
    // accepts it, which shows the limit is inclusive.
    EXPECT_TRUE(decodeBitmap(tagWith(BitmapFormat::Jpeg2, png), 15).isNull());
    EXPECT_FALSE(decodeBitmap(tagWith(BitmapFormat::Jpeg2, png), 16).isNull());
    // The 3 x 2 GIF has 6 pixels, one over the limit of 5.
    EXPECT_TRUE(decodeBitmap(tagWith(BitmapFormat::Jpeg2, kSmallGif), 5).isNull());

    // GIF header claiming 65535 x 65535.
    Bytes hugeGif = kSmallGif;
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = 0xFF;
    // The claimed size alone exceeds the default limit, so the file is refused from its header.
    EXPECT_TRUE(decodeBitmap(tagWith(BitmapFormat::Jpeg2, hugeGif)).isNull());

    // Each file is cut at two points, and every cut must give a null image; streaming the size
    // identifies the failing cut.
    const Bytes truncated[] = {Bytes(png.begin(), png.begin() + 12), Bytes(png.begin(), png.begin() + 40),
                               Bytes(kSmallGif.begin(), kSmallGif.begin() + 8),
                               Bytes(kSmallGif.begin(), kSmallGif.begin() + 30)};
    for (const Bytes& data : truncated)
        EXPECT_TRUE(decodeBitmap(tagWith(BitmapFormat::Jpeg2, data)).isNull()) << data.size();
}

}  // namespace
}  // namespace swf
