// Bitmap characters are kept undecoded, with their header fields read.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;
using swf::BitmapFormat;

namespace {

// Not a real JPEG: the loader never decodes, it only keeps the bytes.
const Bytes kJpeg{0xFF, 0xD8, 0xFF, 0xDB, 1, 2, 3, 4, 5, 0xFF, 0xD9};

}  // namespace

// JPEG3 and JPEG4 keep their alpha as the compressed stream, compared against zlibCompress of the
// raw alpha bytes. JPEG2 has no alpha.
TEST(BitmapTags, Jpeg2Jpeg3Jpeg4) {
    const Bytes alpha{0, 64, 128, 255};
    auto m = formattest::loadTags({defineBitsJpeg2(1, kJpeg), defineBitsJpeg3(2, kJpeg, alpha),
                                   defineBitsJpeg4(3, kJpeg, alpha, 0.5)});
    EXPECT_TRUE(m->diagnostics.empty());
    auto b2 = m->get<swf::BitmapDefinition>(1);
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->format, BitmapFormat::Jpeg2);
    EXPECT_EQ(b2->data, kJpeg);
    EXPECT_TRUE(b2->alphaData.empty());
    for (uint16_t id : {2, 3}) {
        auto b = m->get<swf::BitmapDefinition>(id);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->data, kJpeg);
        EXPECT_EQ(b->alphaData, zlibCompress(alpha));
    }
    EXPECT_EQ(m->get<swf::BitmapDefinition>(2)->format, BitmapFormat::Jpeg3);
    EXPECT_EQ(m->get<swf::BitmapDefinition>(3)->format, BitmapFormat::Jpeg4);
    // A deblocking of 0.5 is stored in 8.8 fixed point: 0.5 × 256 = 128.
    EXPECT_EQ(m->get<swf::BitmapDefinition>(3)->deblocking, 128);
}

// Overwrites bytes 2 and 3, the low half of the 32-bit alpha offset after the 2-byte id, with
// 0xFF, pointing it past the body. The loader then keeps everything after the 6-byte header as
// image data, drops the alpha and records a diagnostic.
TEST(BitmapTags, Jpeg3AlphaOffsetPastTheEnd) {
    Bytes body = defineBitsJpeg3(2, kJpeg, {1, 2}).body;
    body[2] = 0xFF;
    body[3] = 0xFF;
    auto m = formattest::loadTags({rawTag(tagcode::DefineBitsJPEG3, body)});
    auto b = m->get<swf::BitmapDefinition>(2);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->alphaData.empty());
    EXPECT_EQ(b->data.size(), body.size() - 6);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineBitsJPEG3));
}

// Both images end up with the movie's tables, including the one defined before the JPEGTables tag.
TEST(BitmapTags, DefineBitsShareTheMovieTables) {
    const Bytes tables{0xFF, 0xD8, 0xFF, 0xC4, 0, 3, 0, 0xFF, 0xD9};
    // One image before the tables (seen in some files), one after.
    auto m = formattest::loadTags({defineBits(1, kJpeg), jpegTables(tables), defineBits(2, kJpeg)});
    ASSERT_TRUE(m->jpegTables);
    EXPECT_EQ(*m->jpegTables, tables);
    for (uint16_t id : {1, 2}) {
        auto b = m->get<swf::BitmapDefinition>(id);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->format, BitmapFormat::Jpeg1);
        EXPECT_EQ(b->data, kJpeg);
        EXPECT_EQ(b->jpegTables, m->jpegTables);
    }
}

TEST(BitmapTags, DefineBitsWithoutTables) {
    auto m = formattest::loadTags({defineBits(1, kJpeg)});
    // Without a JPEGTables tag, a DefineBits image gets no tables.
    EXPECT_FALSE(m->get<swf::BitmapDefinition>(1)->jpegTables);
}

TEST(BitmapTags, LosslessHeaderFieldsAndPayload) {
    std::vector<uint32_t> px(6 * 3, 0x80FF0000);
    // The second argument picks DefineBitsLossless or DefineBitsLossless2, as the formats of ids 1
    // and 2 show. Id 3 is the colour-mapped form with a two-entry table.
    auto m = formattest::loadTags({defineBitsLossless(1, 1, 6, 3, px), defineBitsLossless(2, 2, 6, 3, px),
                                   defineBitsLosslessMapped(3, 2, 3, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}},
                                                            {0, 1, 0, 0, 1, 0, 1, 1})});
    auto a = m->get<swf::BitmapDefinition>(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->format, BitmapFormat::Lossless);
    EXPECT_EQ(a->losslessFormat, 5);
    EXPECT_EQ(a->width, 6);
    EXPECT_EQ(a->height, 3);
    // The payload is the zlib stream itself.
    Bytes raw(6 * 3 * 4);
    uLongf n = raw.size();
    // Inflating the kept bytes into a buffer of 6 × 3 × 4 = 72 bytes succeeds, showing the payload
    // is stored still compressed.
    ASSERT_EQ(uncompress(raw.data(), &n, a->data.data(), a->data.size()), Z_OK);
    EXPECT_EQ(raw[1], 0xFF);
    auto b = m->get<swf::BitmapDefinition>(2);
    EXPECT_EQ(b->format, BitmapFormat::Lossless2);
    auto c = m->get<swf::BitmapDefinition>(3);
    EXPECT_EQ(c->losslessFormat, 3);
    EXPECT_EQ(c->colorTableSize, 2);
    EXPECT_EQ(c->width, 3);
}

TEST(BitmapTags, LosslessTooShortIsSkipped) {
    // A four-byte body ends before the lossless header is complete. No character 1 is registered,
    // and a diagnostic names the tag.
    auto m = formattest::loadTags({rawTag(tagcode::DefineBitsLossless, {1, 0, 5, 4})});
    EXPECT_EQ(m->find(1), nullptr);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineBitsLossless));
}
