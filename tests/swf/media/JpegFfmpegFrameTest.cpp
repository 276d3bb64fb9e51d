// A JPEG frame written by the ffmpeg command-line tool (the kind of stream its
// SWF muxer stores in DefineBitsJPEG2), compared with ffmpeg's own decode.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "swf/media/BitmapCache.h"

namespace swf {
namespace {

// Runs ffmpeg with "-v error -nostdin -y" put before the given arguments, so only errors are
// printed, stdin is not read and existing outputs are overwritten. It returns true only when the
// process finishes within 30 seconds, exits normally and returns code 0. A timeout, crash or
// missing input gives false.
bool runFfmpeg(const QString& ffmpeg, const QStringList& arguments)
{
    QProcess process;
    process.start(ffmpeg, QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Compares a decoded image with a tightly packed rgb24 buffer of the same width, row by row. It
// sums the squared per-channel differences and divides by width*height*3 samples. For example,
// every channel off by 5 gives an mse of 25 and 10*log10(65025/25) ≈ 34.2 dB. Identical pictures
// give 99 instead of an infinite value.
double psnr(const QImage& image, const QByteArray& rgb24)
{
    double squared = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The offset assumes no row padding in the reference; the size check in the test
            // guarantees 64*48*3 bytes.
            const auto* q = reinterpret_cast<const uint8_t*>(rgb24.constData()) + (y * image.width() + x) * 3;
            for (const double d : {double(qRed(p) - q[0]), double(qGreen(p) - q[1]), double(qBlue(p) - q[2])})
                squared += d * d;
        }
    const double mse = squared / (double(image.width()) * image.height() * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(JpegFfmpegFrameTest, MatchesFfmpegsDecode)
{
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString jpegPath = dir.filePath("frame.jpg");
    const QString rawPath = dir.filePath("frame.rgb");
    // Encodes one 64x48 frame of the lavfi test pattern as a bare MJPEG stream, with no container
    // around the JPEG bytes.
    ASSERT_TRUE(runFfmpeg(ffmpeg, {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", "-c:v", "mjpeg",
                                   "-f", "mjpeg", jpegPath}));
    // Has ffmpeg decode the same file back to packed rgb24, which serves as the reference picture.
    ASSERT_TRUE(runFfmpeg(ffmpeg, {"-i", jpegPath, "-f", "rawvideo", "-pix_fmt", "rgb24", rawPath}));
    QFile jpegFile(jpegPath), rawFile(rawPath);
    ASSERT_TRUE(jpegFile.open(QIODevice::ReadOnly) && rawFile.open(QIODevice::ReadOnly));
    const QByteArray jpeg = jpegFile.readAll();
    const QByteArray reference = rawFile.readAll();
    ASSERT_EQ(reference.size(), 64 * 48 * 3);

    BitmapDefinition bitmap;
    bitmap.format = BitmapFormat::Jpeg2;
    bitmap.data.assign(jpeg.begin(), jpeg.end());
    const QImage decoded = decodeBitmap(bitmap);
    ASSERT_EQ(decoded.size(), QSize(64, 48));
    // Chroma upsampling differs between the two decoders; the pictures agree closely.
    EXPECT_GT(psnr(decoded, reference), 30.0);

    // The same frame behind a stray EOI/SOI pair decodes identically.
    bitmap.data.insert(bitmap.data.begin(), {0xFF, 0xD9, 0xFF, 0xD8});
    EXPECT_EQ(decodeBitmap(bitmap), decoded);
}

}  // namespace
}  // namespace swf
