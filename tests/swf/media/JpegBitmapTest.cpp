// JPEG bitmap tags: decoding, marker repairs, DefineBits tables, bounds.

#include <gtest/gtest.h>

#include <chrono>

#include "swf/media/BitmapCache.h"
#include "swf/media/JpegStream.h"
#include "tests/swf/media/BitmapTestData.h"

namespace swf {
namespace {

using namespace swf::media::testing;

using Bytes = std::vector<uint8_t>;
// An EOI marker followed by an SOI marker. The decoder drops this pair where it sits between
// segments.
const Bytes kStrayPair = {0xFF, 0xD9, 0xFF, 0xD8};

BitmapDefinition jpegBitmap(BitmapFormat format, Bytes data)
{
    BitmapDefinition bitmap;
    bitmap.format = format;
    bitmap.data = std::move(data);
    return bitmap;
}

// plain is the untouched JPEG decoded as Jpeg2. Most tests require an exact match with it, not
// just a close one.
class JpegBitmapTest : public ::testing::Test {
protected:
    QImage picture = quadrantPicture();
    Bytes jpeg = encodeJpeg(picture);
    QImage plain = decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, jpeg));
};

TEST_F(JpegBitmapTest, DecodesToOpaquePremultipliedPixels)
{
    ASSERT_FALSE(plain.isNull());
    EXPECT_EQ(plain.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(plain.size(), QSize(32, 32));
    // The quadrants are flat and block-aligned, so lossy coding moves no channel by more than 4
    // levels.
    EXPECT_LE(maxChannelDifference(plain, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)), 4);
}

struct ColourSpaceCase {
    const char* name;
    JpegKind kind;
};

class JpegColourSpaceTest : public ::testing::TestWithParam<ColourSpaceCase> {};

TEST_P(JpegColourSpaceTest, MatchesThePicture)
{
    const QImage picture = quadrantPicture();
    QImage expected = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The Gray encoder stores only the red channel, so the expected grey level of each pixel is
    // its red value.
    if (GetParam().kind == JpegKind::Gray)
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const int r = qRed(expected.pixel(x, y));
                expected.setPixel(x, y, qRgb(r, r, r));
            }
    const QImage decoded =
        decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, encodeJpeg(picture, {.kind = GetParam().kind})));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_LE(maxChannelDifference(decoded, expected), 4);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegColourSpaceTest,
                         ::testing::Values(ColourSpaceCase{"Ycc", JpegKind::Ycc},
                                           ColourSpaceCase{"Gray", JpegKind::Gray},
                                           ColourSpaceCase{"MarkedCmyk", JpegKind::MarkedCmyk},
                                           ColourSpaceCase{"Progressive", JpegKind::Progressive}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(JpegBitmapTest, StrayEndStartPairIsRemoved)
{
    const SplitJpeg split = splitTables(jpeg);
    // The tables stream ends in EOI and the image stream begins with SOI, so joining them puts a
    // stray pair in the middle.
    const Bytes backToBack = concat({split.tables, split.image});
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"pair before SOI", concat({kStrayPair, jpeg})},
        {"tables then image in one tag", backToBack},
        {"pair before tables then image", concat({kStrayPair, backToBack})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (BitmapFormat format : {BitmapFormat::Jpeg2, BitmapFormat::Jpeg3})
            EXPECT_EQ(decodeBitmap(jpegBitmap(format, c.data)), plain);
    }
}

TEST_F(JpegBitmapTest, MarkerBytesInsideSegmentsAreLeftAlone)
{
    // A COM segment whose payload looks like EOI + SOI must not be edited:
    // doing so would break its length field.
    const Bytes commented = encodeJpeg(picture, {.comment = std::string("\xFF\xD9\xFF\xD8 x", 6)});
    // repairJpegMarkers must return the stream byte for byte when its only EOI + SOI bytes lie
    // inside a segment.
    EXPECT_EQ(media::repairJpegMarkers(commented), commented);
    EXPECT_EQ(decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, commented)), plain);
}

TEST_F(JpegBitmapTest, DefineBitsUsesTheMovieTables)
{
    const SplitJpeg split = splitTables(jpeg);
    // Drops the trailing two bytes, the tables stream's EOI.
    Bytes tablesWithoutEoi(split.tables.begin(), split.tables.end() - 2);
    const struct {
        const char* name;
        Bytes tables;
    } cases[] = {
        {"tables stream", split.tables},
        {"tables without EOI", tablesWithoutEoi},
        {"padding after tables' EOI", concat({split.tables, Bytes{0, 0, 0}})},
        {"stray pair before tables", concat({kStrayPair, split.tables})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Jpeg1 image data carries no tables of its own; the decoder must take them from
        // jpegTables in each of these layouts.
        BitmapDefinition bitmap = jpegBitmap(BitmapFormat::Jpeg1, split.image);
        bitmap.jpegTables = std::make_shared<const Bytes>(c.tables);
        EXPECT_EQ(decodeBitmap(bitmap), plain);
    }
}

TEST_F(JpegBitmapTest, DefineBitsWithOwnTablesIgnoresUselessMovieTables)
{
    // The data here is a complete stream with its own tables. Both an empty tables stream (SOI
    // then EOI) and bytes that are not JPEG must leave the decode unchanged.
    for (const Bytes& tables : {Bytes{0xFF, 0xD8, 0xFF, 0xD9}, Bytes{1, 2, 3}}) {
        BitmapDefinition bitmap = jpegBitmap(BitmapFormat::Jpeg1, jpeg);
        bitmap.jpegTables = std::make_shared<const Bytes>(tables);
        EXPECT_EQ(decodeBitmap(bitmap), plain);
    }
}

TEST_F(JpegBitmapTest, DefineBitsWithoutAnyTablesFails)
{
    const SplitJpeg split = splitTables(jpeg);
    BitmapDefinition bitmap = jpegBitmap(BitmapFormat::Jpeg1, split.image);
    EXPECT_TRUE(decodeBitmap(bitmap).isNull());
    // An empty tables vector fails the same way as having none.
    bitmap.jpegTables = std::make_shared<const Bytes>();
    EXPECT_TRUE(decodeBitmap(bitmap).isNull());
}

TEST_F(JpegBitmapTest, DamagedStreamsReturnNull)
{
    // findMarker returns 0 when the marker is absent, so this guards the offsets computed from
    // sos.
    const size_t sos = findMarker(jpeg, 0xDA);
    ASSERT_GT(sos, 0u);
    Bytes flippedMarker = jpeg;
    flippedMarker[findMarker(jpeg, 0xC0) + 1] = 0xCF;  // SOF0 -> unsupported coding
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"SOI only", {0xFF, 0xD8}},
        {"not a JPEG", Bytes(200, 0x5A)},
        {"cut inside the header", Bytes(jpeg.begin(), jpeg.begin() + long(sos) - 10)},
        {"cut before the scan", Bytes(jpeg.begin(), jpeg.begin() + long(sos))},
        {"stray pairs only", concat({kStrayPair, kStrayPair})},
        {"unknown frame type", flippedMarker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All three formats must return null for every damaged input.
        for (BitmapFormat format : {BitmapFormat::Jpeg1, BitmapFormat::Jpeg2, BitmapFormat::Jpeg3})
            EXPECT_TRUE(decodeBitmap(jpegBitmap(format, c.data)).isNull());
    }
}

TEST_F(JpegBitmapTest, StreamCutInsideTheScanKeepsWhatDecoded)
{
    const size_t sos = findMarker(jpeg, 0xDA);
    // Cuts halfway through the entropy-coded data that follows the SOS segment.
    const size_t cut = sos + (jpeg.size() - sos) / 2;
    const QImage partial = decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, Bytes(jpeg.begin(), jpeg.begin() + long(cut))));
    ASSERT_EQ(partial.size(), plain.size());
    // Sampling factors are 1, so blocks are 8 x 8 and the first band of rows is complete well
    // before the cut.
    EXPECT_EQ(partial.copy(0, 0, 32, 8), plain.copy(0, 0, 32, 8));
}

TEST_F(JpegBitmapTest, PixelLimitIsCheckedBeforeDecoding)
{
    // The limit is inclusive: exactly 32 * 32 pixels decodes, and one fewer is refused.
    EXPECT_FALSE(decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, jpeg), 32 * 32).isNull());
    EXPECT_TRUE(decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, jpeg), 32 * 32 - 1).isNull());

    // A frame header claiming 65000 x 65000 over the small image's data.
    Bytes huge = jpeg;
    const size_t sof = findMarker(huge, 0xC0);
    // In the frame header, bytes 5 and 6 after the marker start hold the height and bytes 7 and 8
    // hold the width, big-endian.
    huge[sof + 5] = huge[sof + 7] = 0xFD;
    huge[sof + 6] = huge[sof + 8] = 0xE8;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, huge)).isNull());
    // The one-second bound shows the refusal comes from the header, before any pixel buffer is
    // allocated or scan decoded.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(JpegBitmapTest, RepeatedScansAreBounded)
{
    // Each progressive scan is a pass over the image; a stream repeating one
    // scan without end is refused past a fixed number of scans.
    const Bytes progressive = encodeJpeg(picture, {.kind = JpegKind::Progressive});
    size_t lastScan = 0;
    // Keeps the offset of the last match, the final scan.
    for (size_t i = 0; i + 1 < progressive.size(); ++i)
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xDA)
            lastScan = i;
    // The copied scan runs from its SOS marker up to, but not including, the closing EOI.
    const Bytes scan(progressive.begin() + long(lastScan), progressive.end() - 2);
    const auto withCopies = [&](int copies) {
        // Copies are inserted before a fresh EOI, so the stream stays well-formed apart from the
        // repeats.
        Bytes stream(progressive.begin(), progressive.end() - 2);
        for (int i = 0; i < copies; ++i)
            stream.insert(stream.end(), scan.begin(), scan.end());
        stream.insert(stream.end(), {0xFF, 0xD9});
        return decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, stream));
    };
    // 50 repeats still decode to within 4 levels of the reference, while 1000 repeats pass the
    // scan limit and give null.
    EXPECT_LE(maxChannelDifference(withCopies(50), plain), 4);
    EXPECT_TRUE(withCopies(1000).isNull());
}

TEST_F(JpegBitmapTest, ZeroHeightFrameReturnsNull)
{
    Bytes flat = jpeg;
    const size_t sof = findMarker(flat, 0xC0);
    // Zeroes both height bytes of the frame header.
    flat[sof + 5] = flat[sof + 6] = 0;
    EXPECT_TRUE(decodeBitmap(jpegBitmap(BitmapFormat::Jpeg2, flat)).isNull());
}

}  // namespace
}  // namespace swf
