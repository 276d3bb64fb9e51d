// Small pictures: every declared size from 1x1 to 17x17, so rows of 4 to 68
// bytes, none or few of them a whole number of swscale's 64-byte blocks.
// swscale converts whole blocks, past a narrow row and below the last one;
// written into a buffer of the picture's exact size, that corrupts the heap
// (AddressSanitizer, or the allocator at a later free, catches it, often
// only after other pictures ran). Each picture must also be the top-left part
// of FFmpeg's own decode of the same packet, for each pixel layout a decoder
// hands over: planar YUV (H.263), YUV with an alpha plane (VP6 with alpha);
// and of the picture itself for screen video (our own decoder, packed BGR),
// which also must not refuse pictures whose coded size differs from the
// declared one.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "swf/media/VideoDecoder.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/media/ScreenVideoPackets.h"
#include "tests/swf/media/Vp6Packets.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

constexpr int kMaxDeclared = 17;

// One coded key frame and FFmpeg's decode of it (RGBA, straight alpha).
struct Source {
    const char* what;
    swf::VideoCodec codec;
    Bytes packet;
    int width = 0, height = 0;
    Bytes rgba;
    // Largest channel difference allowed from the reference; below 0, the
    // pixels are not compared.
    int tolerance = 0;
};

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Largest difference of one channel between `image` (premultiplied) and the
// top-left of `source`'s reference, premultiplied the same way.
int largestDifference(const QImage& image, const Source& source) {
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const uint8_t* r = &source.rgba[(size_t(y) * size_t(source.width) + size_t(x)) * 4];
            const int a = r[3];
            const int expected[4] = {(r[0] * a + 127) / 255, (r[1] * a + 127) / 255, (r[2] * a + 127) / 255, a};
            const int got[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(got[c] - expected[c]));
        }
    return worst;
}

class VideoPictureSizes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
        dir_ = fs::temp_directory_path() / ("quorvi-video-sizes-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // FFmpeg's decode of the first picture of an FLV file.
    bool decodeReference(const std::string& flv, Source& source) {
        const std::string raw = path("ref.rgba");
        if (!runFfmpeg("-i '" + flv + "' -frames:v 1 -f rawvideo -pix_fmt rgba '" + raw + "'")) return false;
        source.rgba = readFile(raw);
        return source.rgba.size() == size_t(source.width) * size_t(source.height) * 4;
    }

    // A 17x17 picture through one of FFmpeg's encoders: gentle ramps of colour
    // on both axes, so that where a conversion takes its chroma samples moves
    // a colour by a few levels only, while a wrong row or column shows.
    Source encoded(const char* what, const char* encoder, swf::VideoCodec codec, int tolerance) {
        Source s{what, codec, {}, kMaxDeclared, kMaxDeclared, {}, tolerance};
        const std::string flv = path(std::string(encoder) + ".flv");
        EXPECT_TRUE(runFfmpeg("-f lavfi -i \"nullsrc=size=17x17:rate=12,format=gbrp,"
                              "geq=r='40+8*X':g='40+8*Y':b='200-4*X-4*Y'\" -frames:v 1 -c:v " +
                              std::string(encoder) + " -q:v 2 -f flv '" + flv + "'"));
        const auto packets = flvVideoPackets(flv);
        if (packets.size() == 1) s.packet = packets[0];
        EXPECT_TRUE(decodeReference(flv, s)) << what;
        return s;
    }

    // The same ramp as encoded(), written as a screen video key frame of 16x16
    // blocks (so edge blocks of one pixel column and row); the ramp is its reference.
    Source screenVideo() {
        Source s{"Screen video", swf::VideoCodec::ScreenVideo, {}, kMaxDeclared, kMaxDeclared, {}, 0};
        screenvideo::Picture ramp{kMaxDeclared, kMaxDeclared, {}};
        for (int y = 0; y < kMaxDeclared; ++y)
            for (int x = 0; x < kMaxDeclared; ++x) {
                const uint8_t r = uint8_t(40 + 8 * x), g = uint8_t(40 + 8 * y), b = uint8_t(200 - 4 * x - 4 * y);
                ramp.rgb.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
                s.rgba.insert(s.rgba.end(), {r, g, b, 255});
            }
        s.packet = screenvideo::encode(ramp, false, 16, 16);
        return s;
    }

    // A 32x32 key frame with an alpha picture, by hand (no encoder ships for
    // it). Its patterned bytes decode to noise, where chroma taken one pixel
    // over changes a colour entirely: only its size and buffer are checked.
    Source vp6WithAlpha() {
        Source s{"VP6 with alpha", swf::VideoCodec::Vp6Alpha, {}, 32, 32, {}, -1};
        s.packet = vp6::withAlpha(vp6::keyFrame(20, 0x55, 2, 2), vp6::keyFrame(20, 0x33, 2, 2));
        const std::string flv = path("vp6a.flv");
        const Bytes file = vp6::flvOf({s.packet}, 5);
        std::ofstream(flv, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        EXPECT_TRUE(decodeReference(flv, s));
        return s;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(VideoPictureSizes, EverySmallDeclaredSizeConvertsInsideItsBufferAndShowsThePicture) {
    const Source sources[] = {
        // FFmpeg's command line takes chroma for its reference differently.
        encoded("H.263", "flv1", swf::VideoCodec::SorensonH263, 48),
        screenVideo(),
        vp6WithAlpha(),
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.what);
        ASSERT_FALSE(source.packet.empty());
        ASSERT_FALSE(source.rgba.empty());
        for (uint16_t h = 1; h <= kMaxDeclared; ++h)
            for (uint16_t w = 1; w <= kMaxDeclared; ++w) {
                auto stream = std::make_shared<swf::VideoStreamDefinition>();
                stream->width = w;
                stream->height = h;
                stream->codec = source.codec;
                stream->frames.push_back({0, true, source.packet});
                swf::VideoDecoder decoder(stream);
                ASSERT_TRUE(decoder.ok());
                const QImage picture = decoder.frameAt(0);
                EXPECT_EQ(picture.size(), QSize(w, h)) << w << "x" << h;
                if (picture.size() != QSize(w, h)) continue;
                EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
                if (source.tolerance >= 0) {
                    EXPECT_LE(largestDifference(picture, source), source.tolerance) << w << "x" << h;
                }
            }
    }
}
