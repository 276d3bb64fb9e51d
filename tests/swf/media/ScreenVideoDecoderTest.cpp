// Screen video (SWF video codecs 3 and 6) through our own decoder: pictures
// whose blocks are written here byte by byte from the format's layout, and
// the pixels expected of them worked out from that layout, not from a writer.
#include <gtest/gtest.h>

#include <QImage>

#include "swf/media/ScreenVideoDecoder.h"
#include "swf/media/ScreenVideoPalette.h"
#include "tests/swf/media/ScreenVideoPackets.h"

using namespace swftest;
using namespace swftest::screenvideo;

namespace {

// The bytes of data-order pixel i of block b in the block-order fixture below.
Bytes svFixturePixel(int b, int i) { return {uint8_t(i), uint8_t(40 * b + 10), uint8_t(255 - i)}; }

// Block b of the fixture: `pixels` pixels in data order.
Bytes svFixtureBlock(int b, int pixels) {
    Bytes bgr;
    for (int i = 0; i < pixels; ++i) {
        const Bytes p = svFixturePixel(b, i);
        bgr.insert(bgr.end(), p.begin(), p.end());
    }
    return bgr;
}

// A block's 24-bit body: the version-2 flags byte (24-bit, nothing else) when asked, then the stream.
Bytes svBody(bool version2, const Bytes& zlib, uint8_t flags = 0) {
    Bytes body;
    if (version2) body.push_back(flags);
    body.insert(body.end(), zlib.begin(), zlib.end());
    return body;
}

Bytes svJoin(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

QRgb svOpaque(uint32_t rgb) { return 0xFF000000u | rgb; }

// A picture of one colour, two 16x16 blocks side by side.
Bytes svSolidPair(bool version2, uint32_t left, uint32_t right) {
    Picture p{32, 16, {}};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) p.rgb.push_back(x < 16 ? left : right);
    return encode(p, version2, 16, 16);
}

}  // namespace

// 40x20 pixels in 16x16 blocks: three columns (16, 16 and 8 wide) and two rows
// (16 high at the bottom, 4 at the top), six blocks in the order bottom-left,
// bottom-middle, bottom-right, top-left, ... Every pixel names its block and
// its place in that block's data, so any slip in the order shows.
TEST(ScreenVideoDecoder, KeyFrameBlocksFillThePictureBottomUpWithCutEdgeBlocks) {
    constexpr int kWidth = 40, kHeight = 20;
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "version 2" : "version 1");
        Bytes packet = {0x00, 0x28, 0x00, 0x14};  // block 16 wide, 40 wide; block 16 high, 20 high
        if (version2) packet.push_back(0x00);
        const int blockPixels[6] = {16 * 16, 16 * 16, 8 * 16, 16 * 4, 16 * 4, 8 * 4};
        for (int b = 0; b < 6; ++b) appendBlock(packet, svBody(version2, zlibOf(svFixtureBlock(b, blockPixels[b]))));

        swf::media::ScreenVideoDecoder decoder(version2);
        EXPECT_EQ(decoder.decode(packet, true), 6);
        const QImage& picture = decoder.picture();
        ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int up = kHeight - 1 - y;  // rows counted from the bottom
                const int b = (up / 16) * 3 + x / 16;
                const int blockWidth = x / 16 == 2 ? 8 : 16;
                const Bytes bgr = svFixturePixel(b, (up % 16) * blockWidth + x % 16);
                ASSERT_EQ(picture.pixel(x, y), qRgb(bgr[2], bgr[1], bgr[0])) << x << "," << y;
            }
    }
}

// A decoder that keeps only part of the picture holds the top-left of the
// whole picture, and keeps its size, not the coded one, in memory.
TEST(ScreenVideoDecoder, KeptPartIsTheTopLeftOfTheWholePicture) {
    Picture whole{40, 20, {}};
    for (int i = 0; i < 40 * 20; ++i) whole.rgb.push_back(uint32_t(i) * 0x030507u & 0xFFFFFFu);
    const Bytes packet = encode(whole, true, 16, 16);
    const struct {
        QSize keep, kept;
    } cases[] = {{{20, 10}, {20, 10}}, {{0, 10}, {40, 10}}, {{17, 0}, {17, 20}}, {{50, 30}, {40, 20}}, {{1, 1}, {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.keep.width()) + "x" + std::to_string(c.keep.height()));
        swf::media::ScreenVideoDecoder decoder(true, c.keep);
        EXPECT_EQ(decoder.decode(packet, true), 6);
        EXPECT_EQ(decoder.codedSize(), QSize(40, 20));
        ASSERT_EQ(decoder.picture().size(), c.kept);
        for (int y = 0; y < c.kept.height(); ++y)
            for (int x = 0; x < c.kept.width(); ++x) ASSERT_EQ(decoder.picture().pixel(x, y), svOpaque(whole.at(x, y)));
    }
}

// An inter frame writes only some blocks; the empty ones keep the pixels of the picture before.
TEST(ScreenVideoDecoder, EmptyBlocksOfAnInterFrameKeepThePictureBefore) {
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "version 2" : "version 1");
        swf::media::ScreenVideoDecoder decoder(version2);
        ASSERT_EQ(decoder.decode(svSolidPair(version2, 0x102030, 0x405060), true), 2);
        // Left block unchanged (size 0), right block a new colour.
        Bytes inter = header(16, 32, 16, 16);
        if (version2) inter.push_back(0);
        appendBlock(inter, {});
        Bytes blue;
        for (int i = 0; i < 256; ++i) blue.insert(blue.end(), {0xFF, 0x00, 0x00});
        appendBlock(inter, svBody(version2, zlibOf(blue)));
        EXPECT_EQ(decoder.decode(inter, false), 1);
        EXPECT_EQ(decoder.picture().pixel(3, 5), svOpaque(0x102030));
        EXPECT_EQ(decoder.picture().pixel(20, 5), qRgb(0, 0, 255));
    }
}

// Version 2 blocks in 24-bit mode: whole, as a run of rows (diff), and primed
// with the same block of the last key frame as zlib's preset dictionary.
TEST(ScreenVideoDecoder, Version2DiffRowsAndBlocksPrimedFromTheKeyFrame) {
    swf::media::ScreenVideoDecoder decoder(true);
    ASSERT_EQ(decoder.decode(svSolidPair(true, 0x000000, 0x000000), true), 2);
    const Bytes keyLeft = svFixtureBlock(0, 256);
    {
        Bytes key = header(16, 32, 16, 16);
        key.push_back(0);
        appendBlock(key, svBody(true, zlibOf(keyLeft)));
        appendBlock(key, svBody(true, zlibOf(svFixtureBlock(1, 256))));
        ASSERT_EQ(decoder.decode(key, true), 2);
    }
    // Left: rows 2, 3 and 4 from the bottom only (flags 0x04, start 2, three rows).
    // Right: the whole block, its stream needing the key frame's right block as dictionary.
    Bytes rows;
    for (int i = 0; i < 3 * 16; ++i) rows.insert(rows.end(), {0x11, 0x22, 0x33});
    Bytes diffBody = {0x04, 2, 3};
    const Bytes diffZ = zlibOf(rows);
    diffBody.insert(diffBody.end(), diffZ.begin(), diffZ.end());
    const Bytes primed = svFixtureBlock(3, 256);
    const Bytes primedZ = zlibOf(primed, svFixtureBlock(1, 256));
    Bytes inter = header(16, 32, 16, 16);
    inter.push_back(0);
    appendBlock(inter, diffBody);
    appendBlock(inter, svBody(true, primedZ, 0x01));
    EXPECT_EQ(decoder.decode(inter, false), 2);
    const QImage& picture = decoder.picture();
    for (int y = 0; y < 16; ++y) {
        const int up = 15 - y;
        const Bytes before = svFixturePixel(0, up * 16 + 7);
        const QRgb expected = up >= 2 && up <= 4 ? qRgb(0x33, 0x22, 0x11) : qRgb(before[2], before[1], before[0]);
        EXPECT_EQ(picture.pixel(7, y), expected) << "row " << up << " from the bottom";
        const Bytes now = svFixturePixel(3, up * 16 + 9);
        EXPECT_EQ(picture.pixel(16 + 9, y), qRgb(now[2], now[1], now[0]));
    }
}

// The 15/7-bit mode: one byte below 0x80 names a palette entry; otherwise two
// bytes carry a marker bit and 5 bits each of red, green and blue. A palette
// in a picture's header replaces the first entries for that picture and later ones.
TEST(ScreenVideoDecoder, Version2HybridPixelsUsePaletteAndFifteenBitColours) {
    const auto& defaults = swf::media::defaultScreenVideoPalette();
    EXPECT_EQ(defaults[0], qRgb(0, 0, 0));
    EXPECT_EQ(defaults[5], qRgb(255, 255, 255));
    EXPECT_EQ(defaults[10], qRgb(255, 0, 0));

    // A 16x1 picture: one block of one row.
    const Bytes pixels = {
        0x00,        // palette 0
        0x05,        // palette 5
        0x0A,        // palette 10
        0xFC, 0x00,  // 11111 00000 00000: red 31
        0x83, 0xE0,  // green 31
        0x80, 0x1F,  // blue 31
        0x84, 0x21,  // 1 of each: 00001 widens to 00001000
        0xC2, 0x10,  // red 16, green 16, blue 16: 10000 widens to 10000100
        0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,  // palette 1
    };
    const QRgb expected[8] = {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(255, 0, 0),
                               qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(8, 8, 8), qRgb(132, 132, 132)};
    Bytes plain = header(16, 16, 16, 1);
    plain.push_back(0);
    appendBlock(plain, svBody(true, zlibOf(pixels), 0x10));  // colour depth 2: 15/7-bit

    swf::media::ScreenVideoDecoder decoder(true);
    ASSERT_EQ(decoder.decode(plain, true), 1);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(decoder.picture().pixel(x, 0), expected[x]) << x;
    EXPECT_EQ(decoder.picture().pixel(8, 0), defaults[1]);

    // The same pixels after a header palette of two entries (blue, green, red each):
    // entry 0 becomes (1, 2, 3), entry 1 (4, 5, 6); entry 5 stays white.
    Bytes withPalette = header(16, 16, 16, 1);
    withPalette.insert(withPalette.end(), {0x01, 2, 3, 2, 1, 6, 5, 4});
    appendBlock(withPalette, svBody(true, zlibOf(pixels), 0x08));  // colour depth 1: 15/7-bit too
    ASSERT_EQ(decoder.decode(withPalette, false), 1);
    EXPECT_EQ(decoder.picture().pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(decoder.picture().pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(decoder.picture().pixel(15, 0), qRgb(4, 5, 6));
    // A later picture without a palette still uses the one given.
    ASSERT_EQ(decoder.decode(plain, false), 1);
    EXPECT_EQ(decoder.picture().pixel(0, 0), qRgb(1, 2, 3));
}

// Only a key frame may change the picture's size; a picture of another size
// between key frames is left out.
TEST(ScreenVideoDecoder, OnlyAKeyFrameChangesThePictureSize) {
    swf::media::ScreenVideoDecoder decoder(false);
    ASSERT_EQ(decoder.decode(svSolidPair(false, 0x0000FF, 0x0000FF), true), 2);
    Picture small{16, 16, std::vector<uint32_t>(256, 0x00FF00)};
    const Bytes smallPacket = encode(small, false, 16, 16);
    EXPECT_EQ(decoder.decode(smallPacket, false), -1);
    EXPECT_EQ(decoder.picture().size(), QSize(32, 16));
    EXPECT_EQ(decoder.decode(smallPacket, true), 1);
    EXPECT_EQ(decoder.picture().size(), QSize(16, 16));
    EXPECT_EQ(decoder.picture().pixel(0, 0), qRgb(0, 255, 0));
}

// Hostile pictures, each decoded over a 32x16 picture of two blue 16x16 blocks.
// When the walk of the blocks can go on past a bad left block, the right
// block is a good grey one: one bad block spoils nothing else.
TEST(ScreenVideoDecoder, HostilePicturesLeaveThePictureAsItWas) {
    const Bytes bgr256 = svFixtureBlock(0, 256);
    const Bytes bgrZ = zlibOf(bgr256);
    Bytes grey;
    for (int i = 0; i < 256; ++i) grey.insert(grey.end(), {0x80, 0x80, 0x80});
    const Bytes greyZ = zlibOf(grey);
    auto withGoodRight = [&](bool version2, const Bytes& leftBody, const Bytes& head = header(16, 32, 16, 16)) {
        Bytes p = head;
        if (version2) p.push_back(0);
        appendBlock(p, leftBody);
        appendBlock(p, svBody(version2, greyZ));
        return p;
    };
    Bytes tooLong = bgr256;
    tooLong.insert(tooLong.end(), 30, 0x01);
    const Bytes tooShort(bgr256.begin(), bgr256.end() - 3);
    const Bytes garbage = {0x78, 0x9C, 0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x11, 0x22};

    struct Case {
        const char* what;
        bool version2;
        Bytes packet;
        int changed;  // what decode() returns; 1 means the right block turned grey
    };
    Bytes pastEnd = header(16, 32, 16, 16);
    pastEnd.insert(pastEnd.end(), {0x10, 0x00, 0x78, 0x9C});
    Bytes paletteTooBig = header(16, 32, 16, 16);
    paletteTooBig.insert(paletteTooBig.end(), {0x01, 129});
    paletteTooBig.insert(paletteTooBig.end(), 129 * 3, 0);
    Bytes paletteCut = header(16, 32, 16, 16);
    paletteCut.insert(paletteCut.end(), {0x01, 4, 1, 2, 3});
    const Case cases[] = {
        {"empty", false, {}, -1},
        {"header cut short", false, {0x00, 0x20, 0x00}, -1},
        {"version 2 header without its flags byte", true, header(16, 32, 16, 16), -1},
        {"zero width", false, withGoodRight(false, svBody(false, zlibOf(bgr256)), header(16, 0, 16, 16)), -1},
        {"zero height", false, withGoodRight(false, svBody(false, zlibOf(bgr256)), header(16, 32, 16, 0)), -1},
        {"no blocks at all", false, header(16, 32, 16, 16), 0},
        {"block size cut short", false, svJoin(header(16, 32, 16, 16), {0x00}), 0},
        {"block size past the end", false, pastEnd, 0},
        {"zlib garbage", false, withGoodRight(false, garbage), 1},
        {"inflates to more than the block", false, withGoodRight(false, zlibOf(tooLong)), 1},
        {"inflates to less than the block", false, withGoodRight(false, zlibOf(tooShort)), 1},
        {"stream cut in the middle", false, withGoodRight(false, Bytes(bgrZ.begin(), bgrZ.begin() + 20)), 1},
        {"diff rows past the block", true, withGoodRight(true, svJoin({0x04, 14, 3}, zlibOf(Bytes(16 * 3 * 3, 1)))), 1},
        {"diff of no rows", true, withGoodRight(true, svJoin({0x04, 0, 0}, zlibOf({}))), 1},
        {"diff position past the block's size", true, withGoodRight(true, Bytes{0x04, 1}), 0},
        {"unknown colour depth", true, withGoodRight(true, svBody(true, zlibOf(bgr256), 0x18)), 1},
        {"primed from the current picture", true, withGoodRight(true, svJoin({0x02, 1, 0}, zlibOf(bgr256))), 1},
        {"primed with a dictionary it does not name", true,
         withGoodRight(true, svBody(true, zlibOf(bgr256, Bytes{1, 2, 3}), 0x01)), 1},
        {"hybrid pixels cut in two", true, withGoodRight(true, svBody(true, zlibOf(svJoin(Bytes(255, 0x01), {0x80})), 0x10)), 1},
        {"hybrid pixels beyond the block", true, withGoodRight(true, svBody(true, zlibOf(Bytes(257, 0x01)), 0x10)), 1},
        {"I-frame image", true, [&] { Bytes p = withGoodRight(true, svBody(true, zlibOf(bgr256))); p[4] = 0x02; return p; }(), -1},
        {"palette of 129 entries", true, paletteTooBig, -1},
        {"palette cut short", true, paletteCut, -1},
        {"huge image, not a key frame", false, svJoin(header(16, 4095, 16, 4095), {0x00, 0x00}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        swf::media::ScreenVideoDecoder decoder(c.version2);
        ASSERT_EQ(decoder.decode(svSolidPair(c.version2, 0x0000FF, 0x0000FF), true), 2);
        EXPECT_EQ(decoder.decode(c.packet, false), c.changed);
        EXPECT_EQ(decoder.picture().size(), QSize(32, 16));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb expected = x >= 16 && c.changed == 1 ? qRgb(0x80, 0x80, 0x80) : qRgb(0, 0, 255);
                ASSERT_EQ(decoder.picture().pixel(x, y), expected) << x << "," << y;
            }
    }
}

// The largest picture the header can describe, as a key frame with one block
// and nothing more: a black picture of that size, the one block drawn, no more
// read than the data holds.
TEST(ScreenVideoDecoder, HugeKeyFrameWithMissingBlocksStaysInsideItsData) {
    Bytes packet = header(256, 4095, 256, 4095);
    appendBlock(packet, zlibOf(Bytes(256 * 256 * 3, 0xFF)));
    swf::media::ScreenVideoDecoder decoder(false);
    EXPECT_EQ(decoder.decode(packet, true), 1);
    ASSERT_EQ(decoder.picture().size(), QSize(4095, 4095));
    EXPECT_EQ(decoder.picture().pixel(0, 4094), qRgb(255, 255, 255));
    EXPECT_EQ(decoder.picture().pixel(0, 4095 - 257), qRgb(0, 0, 0));
    EXPECT_EQ(decoder.picture().pixel(300, 4094), qRgb(0, 0, 0));
}
