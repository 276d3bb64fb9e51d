// VP6 and VP6 with alpha, from pictures written by hand (Vp6Packets.h);
// FFmpeg's decode of the same packets in an FLV file is the reference.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "swf/core/Movie.h"
#include "swf/format/MovieLoader.h"
#include "swf/media/VideoDecoder.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/media/Vp6Packets.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

// Two macroblock rows and three columns of 16 pixels give a 48x32 picture; the same counts go into
// every key frame header, so the stream's declared size and the coded size agree.
constexpr int kRows = 2, kCols = 3, kWidth = kCols * 16, kHeight = kRows * 16;

// Every key frame here codes the same 2x3 grid, so each decoded picture has one size and the
// reference can be cut into equal slices.
Bytes keyFrame(int quantizer, uint8_t fill) { return vp6::keyFrame(quantizer, fill, kRows, kCols); }
using vp6::flvOf;
using vp6::interFrame;
using vp6::isKey;
using vp6::withAlpha;

// FFmpeg's decode of every picture, as RGBA with straight alpha.
std::vector<Bytes> ffmpegPictures(const Bytes& flv, const std::string& dir) {
    // Each call overwrites the same two files in `dir`, so calls must run one after another.
    const std::string in = dir + "/vp6.flv", out = dir + "/vp6.rgba";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(flv.data()), std::streamsize(flv.size()));
    // Passthrough keeps one output picture per packet, without FFmpeg adding or dropping pictures
    // to fit a frame rate.
    EXPECT_TRUE(runFfmpeg("-i '" + in + "' -fps_mode passthrough -f rawvideo -pix_fmt rgba '" + out + "'"));
    std::ifstream file(out, std::ios::binary);
    const Bytes all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<Bytes> pictures;
    // 48 * 32 * 4 = 6144 bytes per picture; a trailing partial picture fails the loop test and is
    // dropped.
    const size_t size = size_t(kWidth) * kHeight * 4;
    for (size_t at = 0; at + size <= all.size(); at += size) pictures.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
    return pictures;
}

// PSNR over premultiplied colour and alpha.
double psnrAgainst(const QImage& image, const Bytes& rgba) {
    // A picture of the wrong size scores 0 and so fails the test, rather than being read out of
    // range.
    if (image.width() != kWidth || image.height() != kHeight) return 0;
    double sum = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const QRgb p = image.pixel(x, y);  // premultiplied, as the image holds it
            const uint8_t* r = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
            // The reference has straight alpha; scaling by a/255 in floating point premultiplies
            // it without rounding, e.g. red 200 at alpha 128 is expected as about 100.4.
            const double a = r[3] / 255.0;
            const double d[4] = {qRed(p) - r[0] * a, qGreen(p) - r[1] * a, qBlue(p) - r[2] * a, double(qAlpha(p)) - r[3]};
            for (double v : d) sum += v * v;
        }
    const double mse = sum / (4.0 * kWidth * kHeight);
    // Identical pictures would divide by zero in the logarithm, so they score a fixed 99.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(Vp6Video, HandWrittenPicturesDecodeLikeFfmpegInOrderAndAfterJumps) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    const fs::path dir = fs::temp_directory_path() / ("quorvi-vp6-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* what;
        swf::VideoCodec codec;
        // FLV codec id, 4 for VP6 and 5 for VP6 with alpha; flvOf also picks from it where isKey
        // reads the frame type.
        uint8_t flvCodec;
        std::vector<Bytes> packets;
    };
    const std::vector<Case> cases = {
        {"VP6", swf::VideoCodec::Vp6, 4,
         {keyFrame(20, 0x55), interFrame(20, 0x00), interFrame(20, 0x3C), interFrame(20, 0xA7), keyFrame(30, 0x1F),
          interFrame(30, 0x5A)}},
        {"VP6 with alpha", swf::VideoCodec::Vp6Alpha, 5,
         {withAlpha(keyFrame(20, 0x55), keyFrame(20, 0x33)), withAlpha(interFrame(20, 0x3C), interFrame(20, 0x71)),
          withAlpha(keyFrame(24, 0x2D), keyFrame(24, 0x6B)), withAlpha(interFrame(24, 0x4E), interFrame(24, 0x00))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A key frame starts afresh (the player decodes from the last key frame
        // before a jump's target), so each run from a key frame is decoded apart.
        std::vector<Bytes> reference;
        // Runs are split at each key frame: VP6 keys at 0 and 4 give runs [0, 4) and [4, 6); with
        // alpha, keys at 0 and 2 give [0, 2) and [2, 4).
        for (size_t from = 0; from < c.packets.size();) {
            size_t to = from + 1;
            while (to < c.packets.size() && !isKey(c.packets[to], c.codec)) ++to;
            const auto run = ffmpegPictures(flvOf({c.packets.begin() + long(from), c.packets.begin() + long(to)}, c.flvCodec),
                                            dir.string());
            reference.insert(reference.end(), run.begin(), run.end());
            from = to;
        }
        // One reference per packet, so reference[f] is picture f.
        ASSERT_EQ(reference.size(), c.packets.size());
        std::vector<Tag> tags{defineVideoStream(1, uint16_t(c.packets.size()), kWidth, kHeight, c.codec)};
        // All frames sit in one SWF frame, since the decoder is driven by frameAt() directly
        // rather than by playback.
        for (uint16_t i = 0; i < c.packets.size(); ++i) tags.push_back(videoFrame(1, i, c.packets[i]));
        tags.push_back(showFrame());
        MovieBuilder mb;
        mb.stageSizePixels(kWidth, kHeight).add(tags);
        auto loaded = swf::loadMovie(mb.build());
        ASSERT_TRUE(loaded.ok());
        auto stream = loaded.movie->get<swf::VideoStreamDefinition>(1);
        ASSERT_TRUE(stream);
        swf::VideoDecoder decoder(stream);
        ASSERT_TRUE(decoder.ok());
        for (uint32_t f = 0; f < c.packets.size(); ++f)
            EXPECT_GT(psnrAgainst(decoder.frameAt(f), reference[f]), 35) << "frame " << f;
        // Back to an inter frame, forward past a key frame, back to the start.
        for (uint32_t f : {3u, 1u, 3u, 0u}) EXPECT_GT(psnrAgainst(decoder.frameAt(f), reference[f]), 35) << "after a jump to " << f;
    }
    fs::remove_all(dir);
}
