// Movies written by FFmpeg's SWF muxer (an independent producer of real SWF
// files: DefineBitsJPEG2 frames shown through bitmap-filled shapes) must look
// like FFmpeg's own decode of the same file.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns the raw status from std::system, so only zero counts as success; any nonzero status
// fails the assertions.
int sh(const std::string& cmd) { return std::system(cmd.c_str()); }

double psnr(const QImage& ours, const std::vector<uint8_t>& rgb24, int w, int h) {
    double se = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c = ours.pixel(x, y);
            const uint8_t* ref = &rgb24[(size_t(y) * w + x) * 3];
            double dr = qRed(c) - ref[0], dg = qGreen(c) - ref[1], db = qBlue(c) - ref[2];
            se += dr * dr + dg * dg + db * db;
        }
    double mse = se / (3.0 * w * h);
    // Identical images would divide by zero, so they score a fixed 99.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

TEST(FfmpegSwf, FramesMatchFfmpegsOwnDecode) {
    if (sh("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    const fs::path dir = fs::temp_directory_path() / ("quorvi-ffmpeg-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const int w = 160, h = 120, frames = 3;
    const std::string swfPath = (dir / "testsrc.swf").string();
    const std::string rawPath = (dir / "ref.rgb").string();
    ASSERT_EQ(sh("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -frames:v 3 -c:v mjpeg "
                 "-q:v 2 -f swf '" + swfPath + "'"), 0);
    ASSERT_EQ(sh("ffmpeg -v error -y -i '" + swfPath + "' -f rawvideo -pix_fmt rgb24 '" + rawPath + "'"), 0);
    std::ifstream raw(rawPath, std::ios::binary);
    std::vector<uint8_t> all((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // The raw stream holds frames back to back at 160·120·3 = 57,600 bytes each, so 172,800 bytes
    // for three.
    ASSERT_EQ(all.size(), size_t(w) * h * 3 * frames);

    // The tool numbers frames from one, so f starts at 1 while the slice of the reference starts
    // at f - 1.
    for (int f = 1; f <= frames; ++f) {
        SCOPED_TRACE(f);
        const std::string png = (dir / ("f" + std::to_string(f) + ".png")).string();
        ASSERT_EQ(sh(std::string(QUORVI_RENDER_EXE) + " --quality high --frame " + std::to_string(f) + " '" +
                     swfPath + "' '" + png + "'"), 0);
        QImage ours(QString::fromStdString(png));
        ASSERT_EQ(ours.size(), QSize(w, h));
        std::vector<uint8_t> ref(all.begin() + (f - 1) * w * h * 3, all.begin() + f * w * h * 3);
        // Above 30 dB means a mean squared error under about 65, roughly eight levels per channel.
        EXPECT_GT(psnr(ours, ref, w, h), 30.0);
    }
    // Only reached when every ASSERT passed; an early return leaves the folder behind.
    fs::remove_all(dir);
}
