// Embedded video: pictures drawn by the player in order and after jumps,
// against FFmpeg's own decode of the same file (H.263 in SWF written by
// FFmpeg's muxer), or against the very pictures screen video packets written
// here code.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "swf/format/VideoTags.h"
#include "swf/media/VideoDecoder.h"
#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionAssembler.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/media/ScreenVideoPackets.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 96, kH = 64, kFrames = 30;

class VideoStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
        dir_ = fs::temp_directory_path() / ("quorvi-video-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // FFmpeg's decode of every picture of `file`, as RGB24.
    std::vector<Bytes> ffmpegPictures(const std::string& file) {
        const std::string raw = path("ref.rgb");
        EXPECT_TRUE(runFfmpeg("-i '" + file + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'"));
        std::ifstream in(raw, std::ios::binary);
        Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Bytes> pictures;
        const size_t size = size_t(kW) * kH * 3;
        for (size_t at = 0; at + size <= all.size(); at += size) pictures.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
        return pictures;
    }

    fs::path dir_;
};

double psnr(const QImage& image, const Bytes& rgb) {
    double sum = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const QRgb p = image.pixel(x, y);
            const uint8_t* r = &rgb[(size_t(y) * kW + size_t(x)) * 3];
            const double d[3] = {double(qRed(p)) - r[0], double(qGreen(p)) - r[1], double(qBlue(p)) - r[2]};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    const double mse = sum / (3.0 * kW * kH);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

QImage render(swf::MoviePlayer& player) {
    QImage image(kW, kH, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    return image;
}

// Picture f of the screen video movies: a ramp, and a 20x20 square that moves
// 12 pixels right per picture, so most blocks of an inter frame are unchanged.
screenvideo::Picture movingSquare(int f) {
    screenvideo::Picture p{kW, kH, {}};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool square = x >= 4 + 12 * f && x < 24 + 12 * f && y >= 30 && y < 50;
            p.rgb.push_back(square ? 0xE02060u : uint32_t(x * 2) << 16 | uint32_t(y * 3) << 8 | 0x40u);
        }
    return p;
}

// Largest channel difference between a rendered image and a picture.
int largestScreenVideoDifference(const QImage& image, const screenvideo::Picture& p) {
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const QRgb got = image.pixel(x, y);
            const uint32_t want = p.at(x, y);
            worst = std::max({worst, std::abs(qRed(got) - int(want >> 16 & 0xFF)),
                              std::abs(qGreen(got) - int(want >> 8 & 0xFF)), std::abs(qBlue(got) - int(want & 0xFF))});
        }
    return worst;
}

// Screen video packets of movingSquare(): key frames at 0 and 3, the others
// with their unchanged blocks left empty.
std::vector<Bytes> movingSquarePackets(bool version2, int count) {
    std::vector<Bytes> packets;
    for (int f = 0; f < count; ++f) {
        const screenvideo::Picture before = movingSquare(f - 1);
        packets.push_back(screenvideo::encode(movingSquare(f), version2, 32, 16, f % 3 == 0 ? nullptr : &before));
    }
    return packets;
}

}  // namespace

TEST_F(VideoStream, H263PicturesMatchFfmpegInOrderAndAfterJumps) {
    const std::string movie = path("h263.swf");
    ASSERT_TRUE(runFfmpeg("-f lavfi -i testsrc=size=" + std::to_string(kW) + "x" + std::to_string(kH) +
                          ":rate=12 -frames:v " + std::to_string(kFrames) + " -g 12 -c:v flv1 -q:v 3 -f swf '" + movie + "'"));
    const auto reference = ffmpegPictures(movie);
    ASSERT_EQ(reference.size(), size_t(kFrames));
    swf::MoviePlayer player;
    ASSERT_TRUE(player.loadFile(movie).ok());
    ASSERT_EQ(player.frameCount(), size_t(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        if (f > 0) player.playFrames(1);
        EXPECT_GT(psnr(render(player), reference[size_t(f)]), 30) << "frame " << f;
    }
    // Back to an inter frame, then forward past a key frame: decoded again from the key frame before.
    for (int f : {5, 1, 26, 13, 14, 0}) {
        player.gotoFrame(size_t(f));
        EXPECT_GT(psnr(render(player), reference[size_t(f)]), 30) << "after a jump to frame " << f;
    }
}

// Screen video versions 1 and 2 in VideoFrame tags, blocks 32x16 (three
// columns, four rows), shown in order and after jumps back and forth.
TEST(ScreenVideoMovie, PicturesDrawInOrderAndAfterJumps) {
    constexpr int kPictures = 6;
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "version 2" : "version 1");
        const auto packets = movingSquarePackets(version2, kPictures);
        std::vector<Tag> tags{defineVideoStream(1, kPictures, kW, kH,
                                                version2 ? swf::VideoCodec::ScreenVideo2 : swf::VideoCodec::ScreenVideo)};
        for (uint16_t i = 0; i < packets.size(); ++i) {
            Place p;
            p.depth = 1;
            p.ratio = i;
            if (i == 0) p.characterId = 1;
            else p.move = true;
            tags.push_back(videoFrame(1, i, packets[i]));
            tags.push_back(placeObject2(p));
            tags.push_back(showFrame());
        }
        MovieBuilder mb;
        mb.stageSizePixels(kW, kH).add(tags);
        swf::MoviePlayer player;
        ASSERT_TRUE(player.loadBytes(mb.build()).ok());
        for (int f = 0; f < kPictures; ++f) {
            if (f > 0) player.playFrames(1);
            EXPECT_EQ(largestScreenVideoDifference(render(player), movingSquare(f)), 0) << "frame " << f;
        }
        for (int f : {1, 5, 2, 4, 0}) {
            player.gotoFrame(size_t(f));
            EXPECT_EQ(largestScreenVideoDifference(render(player), movingSquare(f)), 0) << "after a jump to frame " << f;
        }
    }
}

TEST(VideoTags, KeyFramesAreFoundAndOrderIsRestored) {
    // H.263 picture headers by hand: start code, version 0, reference, size code 2 (CIF), type.
    const Bytes intra = {0x00, 0x00, 0x80, 0x01, 0x00, 0x00};  // picture type 00
    const Bytes inter = {0x00, 0x00, 0x80, 0x01, 0x20, 0x00};  // picture type 01
    EXPECT_TRUE(swf::format::isVideoKeyFrame(swf::VideoCodec::SorensonH263, intra));
    EXPECT_FALSE(swf::format::isVideoKeyFrame(swf::VideoCodec::SorensonH263, inter));
    EXPECT_TRUE(swf::format::isVideoKeyFrame(swf::VideoCodec::Vp6, Bytes{0x00, 0x10}));
    EXPECT_FALSE(swf::format::isVideoKeyFrame(swf::VideoCodec::Vp6, Bytes{0x80, 0x10}));
    EXPECT_FALSE(swf::format::isVideoKeyFrame(swf::VideoCodec::Vp6Alpha, Bytes{0x00, 0x00}));  // too short

    MovieBuilder mb;
    mb.add({defineVideoStream(4, 3, 16, 16, swf::VideoCodec::SorensonH263, 1, true), videoFrame(4, 2, inter),
            videoFrame(4, 0, intra), videoFrame(4, 1, inter), videoFrame(9, 0, intra), showFrame()});
    auto r = swf::loadMovie(mb.build());
    ASSERT_TRUE(r.ok());
    auto v = r.movie->get<swf::VideoStreamDefinition>(4);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->deblocking, 1);
    EXPECT_TRUE(v->smoothing);
    ASSERT_EQ(v->frames.size(), 3u);
    EXPECT_EQ(v->frames[0].number, 0);
    EXPECT_TRUE(v->frames[0].keyFrame);
    EXPECT_FALSE(v->frames[1].keyFrame);
    EXPECT_EQ(v->indexFor(7), 2);
    ASSERT_FALSE(r.movie->diagnostics.empty());  // the frame of the undefined stream 9
}

// A script sees a placed video as a Video object: its size and flags, and
// clear(), which hides the picture until the video moves to another frame.
TEST(ScreenVideoMovie, ScriptsSeeAVideoObject) {
    const auto packets = movingSquarePackets(false, 2);
    ActionAssembler a;
    for (const char* name : {"width", "height", "smoothing"}) a.push("v").getVariable().push(name).getMember().trace();
    a.push("v").getVariable().push("smoothing", true).setMember();
    a.push("v").getVariable().push("smoothing").getMember().trace();
    a.push("v").getVariable().push("Video").getVariable().op(ActionOp::InstanceOf).trace();
    a.push(0, "v").getVariable().push("clear").callMethod().op(ActionOp::Pop);
    a.op(ActionOp::Stop);
    Place first;
    first.depth = 1;
    first.characterId = 1;
    first.name = "v";
    Place second;
    second.depth = 1;
    second.move = true;
    second.ratio = 1;
    MovieBuilder mb;
    mb.version(8).stageSizePixels(kW, kH);
    mb.add({defineVideoStream(1, 2, kW, kH, swf::VideoCodec::ScreenVideo), videoFrame(1, 0, packets[0]),
            placeObject2(first), doAction(a.bytes()), showFrame(), videoFrame(1, 1, packets[1]), placeObject2(second),
            showFrame()});
    swf::MoviePlayer player;
    std::vector<std::string> trace;
    player.setTraceSink([&](std::string_view line) { trace.emplace_back(line); });
    ASSERT_TRUE(player.loadBytes(mb.build()).ok());
    EXPECT_EQ(trace, (std::vector<std::string>{std::to_string(kW), std::to_string(kH), "false", "true", "true"}));
    const QImage cleared = render(player);
    EXPECT_EQ(cleared.pixel(kW / 2, kH / 2), qRgb(255, 255, 255));  // only the stage's background
    player.gotoFrame(1);
    EXPECT_EQ(largestScreenVideoDifference(render(player), movingSquare(1)), 0);
}
