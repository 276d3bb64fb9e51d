// The audio output: without a device (as on CI) it declines, and a movie with
// a sound stream still plays, its picture following the silent clock.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include "player/AudioOutput.h"
#include "player/PlayerWidget.h"
#include "swf/sound/Mixer.h"
#include "tests/support/SwfBuilderSound.h"

namespace {

// Ten frames at 20 fps, each with a block of a quiet 8-bit PCM stream.
swftest::Bytes streamingMovie() {
    using namespace swftest;
    MovieBuilder m;
    m.stageSizePixels(40, 30).frameRate(20);
    const uint8_t format = soundFormatByte(swf::SoundCoding::PcmLittleEndian, 1, false, false);
    m.add(soundStreamHead(format, 551));
    const auto block = pcm8Bytes(sineSamples(300, 11025, 551, 1, 0.1));
    for (int f = 0; f < 10; ++f) m.add(soundStreamBlock(block)).add(showFrame());
    return m.build();
}

}  // namespace

TEST(AudioOutput, DeclinesWhenTheEnvironmentSaysNoAudio) {
    qputenv("QUORVI_NO_AUDIO", "1");
    player::AudioOutput output(std::make_shared<swf::Mixer>());
    EXPECT_FALSE(output.start());
    EXPECT_FALSE(output.running());
    qunsetenv("QUORVI_NO_AUDIO");
}

TEST(AudioOutput, StreamingMoviePlaysOnTheSilentClockWithoutADevice) {
    qputenv("QUORVI_NO_AUDIO", "1");
    QTemporaryDir dir;
    const QString path = dir.filePath("stream.swf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const auto bytes = streamingMovie();
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    player::PlayerWidget widget;
    QString p = path;
    widget.putMovie(p);
    EXPECT_FALSE(widget.audioDeviceOpen());
    widget.play();
    QElapsedTimer clock;
    clock.start();
    // Ten frames at 20 fps: the last one is reached after about half a second.
    size_t furthest = 0;
    while (furthest < 9 && clock.elapsed() < 3000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
        furthest = std::max(furthest, widget.moviePlayer().currentFrame());
    }
    EXPECT_GE(furthest, 8u);
    EXPECT_LT(clock.elapsed(), 1500);
    widget.stopPlay();
    EXPECT_FALSE(widget.frameTimerActive());
    qunsetenv("QUORVI_NO_AUDIO");
}
