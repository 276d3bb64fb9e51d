// The primitive encodings of ABC files, read from bytes written by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "swf/avm2/AbcReader.h"

using swf::avm2::AbcReader;

TEST(AbcReader, VariableLengthIntegers) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t u32;
        int32_t s32;
        bool u30Fits;
        size_t length;
    };
    const Case cases[] = {
        {{0x00}, 0, 0, true, 1},
        {{0x7F}, 127, 127, true, 1},                     // one byte: never negative
        {{0x80, 0x01}, 128, 128, true, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x03}, 0x3FFFFFFF, 0x3FFFFFFF, true, 5},
        {{0x80, 0x80, 0x80, 0x80, 0x04}, 0x40000000, 0x40000000, false, 5},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF, -1, false, 5},  // -1 takes five bytes
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, -1, false, 5},  // the fifth byte ends it whatever its top bit
        {{0x80, 0x80, 0x80, 0x80, 0x08}, 0x80000000, INT32_MIN, false, 5},
    };
    for (const Case& c : cases) {
        AbcReader a(c.bytes), b(c.bytes), d(c.bytes);
        EXPECT_EQ(a.u32(), c.u32);
        EXPECT_EQ(a.position(), c.length);
        EXPECT_EQ(b.s32(), c.s32);
        d.u30();
        EXPECT_EQ(!d.failed(), c.u30Fits) << c.u32;
    }
}

TEST(AbcReader, ReadsPastTheEndFailOnceAndKeepTheFirstMessage) {
    const std::vector<uint8_t> cut{0x80, 0x80};  // a u30 whose continuation never ends
    AbcReader r(cut);
    EXPECT_EQ(r.u30(), 0u);
    EXPECT_TRUE(r.failed());
    const std::string first = r.error();
    r.d64();
    r.u8();
    EXPECT_EQ(r.error(), first);
    EXPECT_EQ(r.u8(), 0);
}

TEST(AbcReader, FixedSizeFields) {
    // 1.5 as a little-endian double, then -2 as s24, then 0x1234 as u16.
    const std::vector<uint8_t> bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 0xFE, 0xFF, 0xFF, 0x34, 0x12};
    AbcReader r(bytes);
    EXPECT_EQ(r.d64(), 1.5);
    EXPECT_EQ(r.s24(), -2);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.failed());
}

TEST(AbcReader, CountsAreCheckedAgainstTheBytesLeft) {
    // A count of 2^30 - 1 with four bytes behind it: refused before anything is allocated.
    const std::vector<uint8_t> huge{0xFF, 0xFF, 0xFF, 0xFF, 0x03, 1, 2, 3, 4};
    AbcReader r(huge);
    EXPECT_EQ(r.count("thing"), 0u);
    EXPECT_TRUE(r.failed());
    EXPECT_NE(r.error().find("thing count"), std::string::npos) << r.error();

    const std::vector<uint8_t> fits{0x02, 'a', 'b'};
    AbcReader s(fits);
    EXPECT_EQ(s.count("thing"), 2u);
    AbcReader t(fits);
    EXPECT_EQ(t.count("pair", 2), 0u);  // two records of two bytes need four
    EXPECT_TRUE(t.failed());

    const std::vector<uint8_t> str{0x03, 'a', 'b'};
    AbcReader u(str);
    u.string();
    EXPECT_TRUE(u.failed());
}
