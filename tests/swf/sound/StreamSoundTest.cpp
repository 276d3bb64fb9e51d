// Streaming sound in movies written by FFmpeg's SWF muxer (an independent
// producer): what is heard against FFmpeg's own decode, and the picture
// following the sound's clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "swf/sound/MovieSound.h"
#include "tests/support/SwfBuilderSound.h"
#include "tests/swf/sound/AudioAnalysis.h"
#include "tests/swf/sound/PlayerSoundHelpers.h"

using namespace swftest;
using namespace soundtest;
namespace fs = std::filesystem;

namespace {

class FfmpegStream : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
        dir_ = fs::temp_directory_path() / ("quorvi-stream-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A movie with a sine stream (MP3) and H.263 video; the sound may end before the picture.
    std::string makeMovie(double seconds, int fps, int audioRate, const std::string& size = "64x48",
                          double soundSeconds = 0) {
        const std::string path = (dir_ / "movie.swf").string();
        const std::string t = std::to_string(seconds);
        const std::string sound = std::to_string(soundSeconds > 0 ? soundSeconds : seconds);
        EXPECT_TRUE(runFfmpeg("-t " + t + " -f lavfi -i testsrc=size=" + size + ":rate=" + std::to_string(fps) +
                              " -t " + sound + " -f lavfi -i sine=frequency=440 -c:v flv1 -c:a libmp3lame -ar " +
                              std::to_string(audioRate) + " -f swf '" + path + "'"));
        return path;
    }

    // FFmpeg's decode of the movie's sound: mono, 44.1 kHz.
    std::vector<double> ffmpegSound(const std::string& movie) {
        const std::string raw = (dir_ / "ref.raw").string();
        EXPECT_TRUE(runFfmpeg("-i '" + movie + "' -vn -ac 1 -ar 44100 -f s16le '" + raw + "'"));
        std::ifstream in(raw, std::ios::binary);
        Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<double> out;
        for (size_t i = 0; i + 1 < b.size(); i += 2) out.push_back(int16_t(b[i] | (b[i + 1] << 8)) / 32768.0);
        return out;
    }

    fs::path dir_;
};

// The last sample above a whisper: where the sound really ends.
size_t soundLength(const std::vector<double>& x) {
    size_t end = x.size();
    while (end > 0 && std::abs(x[end - 1]) < 0.01) --end;
    return end;
}

}  // namespace

TEST_F(FfmpegStream, HeardSoundMatchesFfmpegsDecode) {
    const std::string movie = makeMovie(3, 12, 22050, "64x48", 2);  // silent in the last second
    swf::MoviePlayer player;
    ASSERT_TRUE(player.loadFile(movie).ok());
    ASSERT_TRUE(player.movie()->timeline.soundStream);
    PulledPlayer run(player);
    std::vector<int16_t> out;
    run.run(uint64_t(2.5 * swf::kMixRate), out);
    const auto ours = channel(out, 0);
    const auto ref = ffmpegSound(movie);
    ASSERT_GT(ref.size(), 80000u);

    EXPECT_NEAR(pitchHz(ours, swf::kMixRate, 4000, 80000), 440, 1);
    const double level = 20 * std::log10(rms(ours, 4000, 80000) / rms(ref, 4000, 80000));
    EXPECT_NEAR(level, 0, 0.5) << "dB against FFmpeg";
    EXPECT_NEAR(double(soundLength(ours)), double(soundLength(ref)), swf::kMixRate / 12.0);  // within a frame
    const Alignment a = bestAlignment(ref, ours, 1500, 40000);
    EXPECT_GT(a.correlation, 0.98);
    EXPECT_LT(std::abs(a.lag), 1200) << "samples of delay against FFmpeg";
    EXPECT_EQ(channel(out, 1), ours);  // mono on both sides
}

TEST_F(FfmpegStream, PictureFollowsTheSoundClockWithinOneFrame) {
    constexpr int kFps = 12;
    constexpr double kSeconds = 40;
    const std::string movie = makeMovie(kSeconds, kFps, 22050, "32x24");
    swf::MoviePlayer player;
    ASSERT_TRUE(player.loadFile(movie).ok());
    ASSERT_EQ(player.frameCount(), size_t(kSeconds * kFps));

    // An audio device with a 100 ms buffer pulls in 1024-frame periods; the
    // drawing side wakes every 20 ms, but stalls for 300 ms every few seconds.
    using Clock = swf::MoviePlayer::Clock;
    const Clock::time_point t0{};
    auto at = [&](double s) { return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); };
    auto mixer = player.mixer();
    constexpr size_t kLatency = 4410;
    player.setAudioPulled(true);
    mixer->setOutputLatency(kLatency);
    player.play(t0);
    std::vector<int16_t> buf(2048);
    uint64_t pulled = 0;
    size_t worst = 0, biggestJump = 0, checks = 0;
    size_t lastFrame = player.currentFrame();
    for (double t = 0; t < kSeconds - 1; t += 0.02) {
        while (pulled < uint64_t(t * swf::kMixRate) + kLatency) {
            mixer->mix(buf.data(), 1024);
            pulled += 1024;
        }
        if (std::fmod(t, 3.0) < 0.3 && t > 1) continue;  // drawing stalled
        player.advance(at(t));
        // The frame whose sound is at the loudspeaker now.
        const double heard = double(pulled - kLatency) / swf::kMixRate;
        const size_t frame = player.currentFrame();
        const size_t expected = size_t(heard * kFps);
        worst = std::max(worst, size_t(std::abs(long(frame) - long(expected))));
        biggestJump = std::max(biggestJump, frame - std::min(frame, lastFrame));
        lastFrame = frame;
        ++checks;
    }
    EXPECT_GT(checks, 1500u);
    EXPECT_LE(worst, 1u) << "frames between picture and sound";
    EXPECT_GE(biggestJump, 3u) << "frames are dropped after a stall, not delayed";
}

TEST_F(FfmpegStream, StopPlayPausesTheStreamAndPlayResumesIt) {
    const std::string movie = makeMovie(4, 12, 22050);
    swf::MoviePlayer player;
    ASSERT_TRUE(player.loadFile(movie).ok());
    PulledPlayer run(player);
    std::vector<int16_t> out;
    run.run(swf::kMixRate, out);  // one second
    const size_t frameAtStop = player.currentFrame();
    EXPECT_NEAR(double(frameAtStop), 12, 1);
    player.stop();
    std::vector<int16_t> silent(2 * 4410);
    player.mixer()->mix(silent.data(), 4410);
    EXPECT_EQ(rms(channel(silent, 0)), 0);
    // Play again: the sound goes on from where it was and the frames with it.
    run.start = run.at(run.mixed);
    run.mixed = 0;
    player.play(run.start);
    out.clear();
    run.run(swf::kMixRate / 2, out);
    EXPECT_NEAR(rms(channel(out, 0), 0, 4000), 0.125 / std::sqrt(2.0), 0.01);  // the sine, at its level
    EXPECT_NEAR(double(player.currentFrame()), double(frameAtStop) + 6, 1);
    // Rewind stops all sound.
    player.rewind();
    EXPECT_FALSE(player.mixer()->active());
}

// FFmpeg writes an audio-only movie at 10 frames a second whose head declares
// 4,410 samples a block, while each block holds one 1,152-sample MP3 frame: the
// blocks carry a quarter of their frames' time. Each sample is heard once, back
// to back, and the picture goes on at its own rate once the sound is used up
// (no repeats, no rush to the end and round again).
TEST_F(FfmpegStream, BlocksShorterThanTheirFramesArePlayedOnceEach) {
    const std::string movie = (dir_ / "audio-only.swf").string();
    ASSERT_TRUE(runFfmpeg("-f lavfi -i sine=frequency=440:duration=2 -c:a libmp3lame -ar 44100 -f swf '" + movie + "'"));
    swf::MoviePlayer player;
    ASSERT_TRUE(player.loadFile(movie).ok());
    ASSERT_TRUE(player.movie()->timeline.soundStream);
    ASSERT_EQ(player.movie()->timeline.soundStream->sampleCount, 4410);
    const size_t frames = player.frameCount();
    ASSERT_GT(frames, 60u);
    PulledPlayer run(player);
    std::vector<int16_t> out;
    const double seconds = (double(frames) - 1) / 10;  // the timeline once, short of its loop back
    run.run(uint64_t(seconds * swf::kMixRate), out);
    const auto ours = channel(out, 0);
    const auto ref = ffmpegSound(movie);
    EXPECT_NEAR(double(soundLength(ours)), double(soundLength(ref)), 0.25 * swf::kMixRate);
    EXPECT_NEAR(pitchHz(ours, swf::kMixRate, 4000, 60000), 440, 1);
    EXPECT_NEAR(double(player.currentFrame()), double(frames) - 1, 1) << "the picture keeps the movie's rate";
}

// A clip with a stream of its own (blocks written here, PCM at 44.1 kHz, one
// frame's worth each) is heard while it plays and falls silent when the main
// timeline removes it.
TEST(ClipStream, PlaysWhileTheClipPlaysAndStopsWithIt) {
    constexpr double kFps = 10;
    constexpr size_t kTick = size_t(swf::kMixRate / kFps);
    const uint8_t format = soundFormatByte(swf::SoundCoding::PcmLittleEndian, 3, true, false);
    std::vector<Tag> sprite{soundStreamHead(format, uint16_t(kTick))};
    const auto tone = sineSamples(1000, 44100, kTick * 8, 1, 0.5);
    for (size_t f = 0; f < 8; ++f) {
        const std::vector<int16_t> block(tone.begin() + long(f * kTick), tone.begin() + long((f + 1) * kTick));
        sprite.push_back(soundStreamBlock(pcm16Bytes(block)));
        sprite.push_back(showFrame());
    }
    Place place;
    place.characterId = 5;
    MovieBuilder mb;
    mb.frameRate(kFps).add({defineSprite(5, sprite), placeObject2(place), showFrame(), showFrame(), removeObject2(1),
                            showFrame(), showFrame()});
    swf::MoviePlayer player;
    ASSERT_TRUE(player.loadBytes(mb.build()).ok());
    PulledPlayer run(player);
    std::vector<int16_t> out;
    run.run(kTick * 4, out);
    const auto left = channel(out, 0);
    EXPECT_NEAR(rms(left, 300, 2 * kTick - 300), 0.354, 0.02);
    EXPECT_LT(rms(left, 2 * kTick + 300, 4 * kTick), 0.001);
}
