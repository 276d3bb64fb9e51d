// The bounds-checked reader under the decoders.
#include <gtest/gtest.h>

#include "swf/format/ByteReader.h"
#include "swf/format/Records.h"
#include "tests/support/SwfBuilder.h"

using swf::format::ByteReader;

// The reader is built over three bytes and reads little-endian, so 0x34 then 0x12 give 0x1234. The
// second u16 needs two bytes but only one is left. It is expected to return 0, set the error flag
// and leave the reader at its end. After that, u8 and bytes(1) also come back empty.
TEST(ByteReader, ReadsPastTheEndFailSoftly) {
    const uint8_t data[] = {0x34, 0x12, 0xFF};
    ByteReader r(data);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_FALSE(r.error());
    EXPECT_EQ(r.u16(), 0);  // one byte left: fails, returns 0
    EXPECT_TRUE(r.error());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(r.u8(), 0);
    EXPECT_TRUE(r.bytes(1).empty());
}

// Bit fields are taken most significant bit first. The 3-bit and 5-bit fields use up the first
// byte, and the signed field 10011 is 19 − 32 = −13 in two's complement. sb(2) takes the top two
// bits of the second byte, and the u8 that follows skips that byte's other six bits.
TEST(ByteReader, BitFieldsAndRealignment) {
    const uint8_t data[] = {0b10110011, 0b01000000, 0xAB};
    ByteReader r(data);
    EXPECT_EQ(r.ub(3), 0b101u);
    EXPECT_EQ(r.sb(5), -13);        // 10011
    EXPECT_EQ(r.sb(2), 1);          // 01
    EXPECT_EQ(r.u8(), 0xAB);        // realigned
    // All three bytes are used up by now, so even a one-bit read fails and sets the error.
    EXPECT_EQ(r.ub(1), 0u);
    EXPECT_TRUE(r.error());
    ByteReader big(data);
    EXPECT_EQ(big.ub(33), 0u);      // wider than any field: refused
    EXPECT_TRUE(big.error());
}

// The first cstring stops at the zero and consumes it. The second finds no terminator, takes the
// rest ("c") and does not flag an error.
TEST(ByteReader, StringsWithAndWithoutTerminator) {
    const uint8_t data[] = {'a', 'b', 0, 'c'};
    ByteReader r(data);
    auto s = r.cstring();
    EXPECT_EQ(std::string(s.begin(), s.end()), "ab");
    s = r.cstring();
    EXPECT_EQ(std::string(s.begin(), s.end()), "c");
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.error());
}

// The second argument is the SWF version. Under 6, each byte is widened from Latin-1 to UTF-8, so
// 0xE9 becomes C3 A9 and 0xFF becomes C3 BF. At 6 the bytes pass through unchanged.
TEST(ByteReader, Latin1BeforeVersion6) {
    const uint8_t data[] = {'c', 0xE9, 0xFF};
    EXPECT_EQ(swf::format::decodeText(data, 5), "c\xC3\xA9\xC3\xBF");
    EXPECT_EQ(swf::format::decodeText(data, 6), std::string("c\xE9\xFF"));
}

TEST(ByteReader, RecordsRoundTripThroughTheBuilder) {
    const swf::Matrix m{-1.5, 0.125, 3.25, 0.0078125, -12345, 678};
    auto mb = swftest::encodeMatrix(m);
    ByteReader r(mb);
    EXPECT_EQ(swf::format::readMatrix(r), m);
    const swf::ColorTransform cx{0.5f, -1, 2, 1, 255, -255, 0, 7};
    for (bool alpha : {false, true}) {
        auto cb = swftest::encodeCxform(cx, alpha);
        ByteReader c(cb);
        swf::ColorTransform expected = cx;
        // A colour transform encoded without alpha has no alpha terms, so readCxform is expected
        // to give the neutral aMul 1 and aAdd 0.
        if (!alpha) expected.aMul = 1, expected.aAdd = 0;
        EXPECT_EQ(swf::format::readCxform(c, alpha), expected);
    }
    // The extents run from −2^29 to 2^20, so the encoded rect needs wide signed values.
    const swf::Rect rect{-1, 1 << 20, -(1 << 29), 0};
    auto rb = swftest::encodeRect(rect);
    ByteReader rr(rb);
    EXPECT_EQ(swf::format::readRect(rr), rect);
}
