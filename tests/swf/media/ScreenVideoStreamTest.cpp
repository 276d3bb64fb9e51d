// Screen video streams through VideoDecoder: which pictures are key frames,
// decoding again from the last key frame on a jump, and the picture cut or
// padded to the stream's declared size.
#include <gtest/gtest.h>

#include <QImage>

#include "swf/format/VideoTags.h"
#include "swf/media/VideoDecoder.h"
#include "tests/swf/media/ScreenVideoPackets.h"

using namespace swftest;
using namespace swftest::screenvideo;

namespace {

// Picture f of a 32x32 stream in 16x16 blocks: grey, with block f % 4 (bottom
// row first) painted a colour of its own in each picture since.
Picture svStreamPicture(int f) {
    Picture p{32, 32, std::vector<uint32_t>(32 * 32, 0x808080)};
    for (int g = 0; g <= f; ++g) {
        const int block = g % 4, x0 = block % 2 * 16, top = 16 - block / 2 * 16;
        for (int y = top; y < top + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x) p.rgb[size_t(y) * 32 + size_t(x)] = uint32_t(0x200000 * (g + 1) + g * 7);
    }
    return p;
}

bool svSamePixels(const QImage& image, const Picture& p) {
    if (image.size() != QSize(p.width, p.height)) return false;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (image.pixel(x, y) != (0xFF000000u | p.at(x, y))) return false;
    return true;
}

}  // namespace

// A key frame codes every block and refers to no earlier picture.
TEST(ScreenVideoStream, KeyFramesAreThePicturesThatStandAlone) {
    const Picture first = svStreamPicture(0), second = svStreamPicture(1);
    for (const bool version2 : {false, true}) {
        const swf::VideoCodec codec = version2 ? swf::VideoCodec::ScreenVideo2 : swf::VideoCodec::ScreenVideo;
        EXPECT_TRUE(swf::format::isVideoKeyFrame(codec, encode(second, version2, 16, 16)));
        EXPECT_FALSE(swf::format::isVideoKeyFrame(codec, encode(second, version2, 16, 16, &first)));
        Bytes cut = encode(second, version2, 16, 16);
        cut.resize(cut.size() - 1);
        EXPECT_FALSE(swf::format::isVideoKeyFrame(codec, cut));
    }
    // Version 2: a block of only some rows, or primed from the last key frame, needs
    // the picture before; a palette in the header does not.
    auto oneBlock = [](uint8_t headerFlags, const Bytes& palette, const Bytes& blockHead) {
        Bytes p = header(16, 16, 16, 16);
        p.push_back(headerFlags);
        p.insert(p.end(), palette.begin(), palette.end());
        Bytes body = blockHead;
        const Bytes z = zlibOf(Bytes(16 * 16 * 3, 0x40));
        body.insert(body.end(), z.begin(), z.end());
        appendBlock(p, body);
        return p;
    };
    const auto v2 = swf::VideoCodec::ScreenVideo2;
    EXPECT_TRUE(swf::format::isVideoKeyFrame(v2, oneBlock(0, {}, {0x00})));
    EXPECT_TRUE(swf::format::isVideoKeyFrame(v2, oneBlock(0x01, {1, 9, 9, 9}, {0x00})));
    EXPECT_FALSE(swf::format::isVideoKeyFrame(v2, oneBlock(0, {}, {0x04, 0, 16})));
    EXPECT_FALSE(swf::format::isVideoKeyFrame(v2, oneBlock(0, {}, {0x01})));
    EXPECT_FALSE(swf::format::isVideoKeyFrame(v2, oneBlock(0x02, {}, {0x00})));  // I-frame image
}

// Frames 0 and 3 are key frames. Going forward decodes each picture once;
// a jump past a key frame starts from it, a jump back from the one before.
TEST(ScreenVideoStream, JumpsDecodeAgainFromTheLastKeyFrame) {
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "version 2" : "version 1");
        auto stream = std::make_shared<swf::VideoStreamDefinition>();
        stream->codec = version2 ? swf::VideoCodec::ScreenVideo2 : swf::VideoCodec::ScreenVideo;
        stream->width = stream->height = 32;
        for (uint16_t f = 0; f < 5; ++f) {
            const bool key = f == 0 || f == 3;
            const Picture before = svStreamPicture(f - 1);
            stream->frames.push_back({f, key, encode(svStreamPicture(f), version2, 16, 16, key ? nullptr : &before)});
        }
        swf::VideoDecoder decoder(stream);
        ASSERT_TRUE(decoder.ok());
        const std::pair<uint32_t, uint64_t> steps[] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {1, 7}, {3, 8}, {3, 8}};
        for (const auto& [frame, decodedSoFar] : steps) {
            const QImage picture = decoder.frameAt(frame);
            EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_TRUE(svSamePixels(picture, svStreamPicture(int(frame)))) << "frame " << frame;
            EXPECT_EQ(decoder.decodedCount(), decodedSoFar) << "frame " << frame;
        }
    }
}

// A 24x20 coded picture in streams declaring other sizes: cut to a smaller
// declared size, padded with transparent pixels to a larger one, the coded
// size when the stream declares none.
TEST(ScreenVideoStream, PictureTakesTheDeclaredSize) {
    Picture coded{24, 20, {}};
    for (int i = 0; i < 24 * 20; ++i) coded.rgb.push_back(uint32_t(i * 0x010203) & 0xFFFFFF);
    const struct {
        uint16_t width, height;
        QSize expected;
    } cases[] = {{24, 20, {24, 20}}, {10, 8, {10, 8}}, {30, 25, {30, 25}}, {30, 8, {30, 8}}, {0, 0, {24, 20}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        auto stream = std::make_shared<swf::VideoStreamDefinition>();
        stream->codec = swf::VideoCodec::ScreenVideo;
        stream->width = c.width;
        stream->height = c.height;
        stream->frames.push_back({0, true, encode(coded, false, 16, 16)});
        swf::VideoDecoder decoder(stream);
        const QImage picture = decoder.frameAt(0);
        ASSERT_EQ(picture.size(), c.expected);
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb expected = x < 24 && y < 20 ? 0xFF000000u | coded.at(x, y) : 0u;
                ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
            }
    }
}

// A stream whose pictures all fail to decode shows nothing, and a stream
// whose first picture fails shows the first one that decodes.
TEST(ScreenVideoStream, UndecodablePicturesShowNothingUntilOneDecodes) {
    auto stream = std::make_shared<swf::VideoStreamDefinition>();
    stream->codec = swf::VideoCodec::ScreenVideo2;
    stream->width = stream->height = 32;
    stream->frames.push_back({0, true, {0x00, 0x20}});
    stream->frames.push_back({1, false, encode(svStreamPicture(1), true, 16, 16)});
    swf::VideoDecoder decoder(stream);
    EXPECT_TRUE(decoder.frameAt(0).isNull());
    EXPECT_TRUE(svSamePixels(decoder.frameAt(1), svStreamPicture(1)));
    EXPECT_TRUE(decoder.frameAt(0).isNull());
}
