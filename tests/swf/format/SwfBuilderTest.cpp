// Checks the test builder's own encodings against hand-computed bytes and
// decompresses its compressed output with the libraries directly.
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include "tests/support/SwfBuilder.h"

using namespace swftest;

// Bits fill each byte from its top bit: 101, then -1 as the two bits 11, give 10111, and align()
// pads three zeros to 0b10111000 before 0xAB starts a fresh byte.
TEST(SwfBuilder, BitWriterPacksMsbFirstAndAligns) {
    BitWriter w;
    w.ub(0b101, 3);
    w.sb(-1, 2);
    w.align();
    w.ub(0xAB, 8);
    EXPECT_EQ(w.take(), (Bytes{0b10111000, 0xAB}));
    // Signed widths count the sign bit: 1 is 01 and -2 is 10, two bits each, while 0 and -1 fit in
    // one; unsigned 4 is 100, three bits.
    EXPECT_EQ(BitWriter::bitsForSigned(0), 1);
    EXPECT_EQ(BitWriter::bitsForSigned(-1), 1);
    EXPECT_EQ(BitWriter::bitsForSigned(1), 2);
    EXPECT_EQ(BitWriter::bitsForSigned(-2), 2);
    EXPECT_EQ(BitWriter::bitsForUnsigned(4), 3);
}

// 11000 twips is below 2^14, so with its sign bit it needs 15 bits; the 5-bit field holding 15
// opens 0x78, and 5 + 4*15 = 65 bits round up to 9 bytes.
TEST(SwfBuilder, RectOfCommonStageSize) {
    // 550x400 px stage: the classic header bytes.
    EXPECT_EQ(encodeRect({0, 11000, 0, 8000}), (Bytes{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}));
}

// The header word is code << 6 | length, low byte first: ShowFrame gives 0x0040, and the length
// 0x3F marks the long form, so code 9 gives 0x027F followed by a 32-bit length of 3.
TEST(SwfBuilder, ShortAndLongTagHeaders) {
    EXPECT_EQ(encodeTag(showFrame()), (Bytes{0x40, 0x00}));
    EXPECT_EQ(encodeTag(rawTag(9, {1, 2, 3}, true)), (Bytes{0x7F, 0x02, 3, 0, 0, 0, 1, 2, 3}));
    // 63 does not fit, since 0x3F is the long-form marker, so the header grows to 6 bytes.
    EXPECT_EQ(encodeTag(rawTag(9, Bytes(63, 0))).size(), 6u + 63u);
}

// uncompress sets n to the bytes actually written, so the buffer shrinks to the inflated size;
// anything larger than outSize fails the Z_OK check.
static Bytes inflateAll(std::span<const uint8_t> in, size_t outSize) {
    Bytes out(outSize);
    uLongf n = outSize;
    EXPECT_EQ(uncompress(out.data(), &n, in.data(), in.size()), Z_OK);
    out.resize(n);
    return out;
}

TEST(SwfBuilder, CompressedMoviesRoundTrip) {
    MovieBuilder mb;
    mb.version(8).stageSizePixels(100, 50).frameRate(12.5).background({1, 2, 3, 255}).add(showFrame());
    const Bytes plain = mb.build(swf::Compression::None);
    ASSERT_EQ(plain[0], 'F');
    EXPECT_EQ(plain[3], 8);
    EXPECT_EQ(plain[4] | plain[5] << 8, static_cast<int>(plain.size()));
    const Bytes body(plain.begin() + 8, plain.end());

    const Bytes cws = mb.build(swf::Compression::Zlib);
    EXPECT_EQ(cws[0], 'C');
    EXPECT_EQ(inflateAll(std::span(cws).subspan(8), 4096), body);

    const Bytes zws = mb.build(swf::Compression::Lzma);
    ASSERT_EQ(zws[0], 'Z');
    // Bytes 8 to 11 give the compressed length, 12 to 16 the five LZMA property bytes, and the
    // stream itself starts at 17.
    const uint32_t compressedLen = zws[8] | zws[9] << 8 | zws[10] << 16 | zws[11] << 24;
    EXPECT_EQ(zws.size(), 17u + compressedLen);
    // Rebuild the lzma_alone layout (properties, unknown size, stream) and decode.
    Bytes alone(zws.begin() + 12, zws.begin() + 17);
    // Eight 0xFF bytes mark the uncompressed size as unknown, so LZMA_STREAM_END comes only from
    // the stream's end marker.
    alone.insert(alone.end(), 8, 0xFF);
    alone.insert(alone.end(), zws.begin() + 17, zws.end());
    lzma_stream s = LZMA_STREAM_INIT;
    ASSERT_EQ(lzma_alone_decoder(&s, UINT64_MAX), LZMA_OK);
    Bytes out(4096);
    s.next_in = alone.data();
    s.avail_in = alone.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    // avail_out is the unused tail, so this trims out to the decoded length.
    out.resize(out.size() - s.avail_out);
    lzma_end(&s);
    EXPECT_EQ(out, body);
}
