// quorvi-render --audio: the WAV file a movie's sound makes, and the exit codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "tests/support/SwfBuilderSound.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

int runAudioTool(const std::string& args) {
    const std::string cmd = std::string(QUORVI_RENDER_EXE) + " " + args + " >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class AudioExport : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quorvi-audio-export-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }
    std::string write(const std::string& name, const Bytes& bytes) {
        std::ofstream((dir_ / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path(name);
    }
    Bytes read(const std::string& name) {
        std::ifstream in((dir_ / name).string(), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
};

uint32_t le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// Four frames at 10 fps; a 0.1 s tone (22 kHz, 8-bit stereo PCM) starts on the second.
Bytes toneOnSecondFrame() {
    MovieBuilder m;
    m.frameRate(10);
    m.add(defineSound(1, soundFormatByte(swf::SoundCoding::PcmLittleEndian, 2, false, true), 2205,
                      pcm8Bytes(sineSamples(1000, 22050, 2205, 2, 0.5))));
    m.add(showFrame()).add(startSound(1)).add(showFrame()).add(showFrame()).add(showFrame());
    return m.build();
}

}  // namespace

TEST_F(AudioExport, WritesTheMixAsCanonicalWav) {
    const std::string movie = write("tone.swf", toneOnSecondFrame());
    ASSERT_EQ(runAudioTool("--audio " + path("out.wav") + " " + movie), 0);
    const Bytes wav = read("out.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le16(wav, 20), 1);       // PCM
    EXPECT_EQ(le16(wav, 22), 2);       // stereo
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le16(wav, 34), 16);
    const uint32_t frames = le32(wav, 40) / 4;
    EXPECT_EQ(frames, 4u * 4410);      // four ticks by default (the frame count)
    ASSERT_EQ(wav.size(), 44 + size_t(frames) * 4);
    // Silence on the first tick, the tone on the second, silence after it.
    auto level = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += std::pow(int16_t(le16(wav, 44 + i * 4)) / 32768.0, 2);
        return std::sqrt(sum / double(to - from));
    };
    EXPECT_LT(level(0, 4300), 0.001);
    EXPECT_NEAR(level(4500, 8700), 0.35, 0.03);
    EXPECT_LT(level(9000, 17000), 0.001);

    ASSERT_EQ(runAudioTool("--audio " + path("two.wav") + " --frames 2 " + movie), 0);
    EXPECT_EQ(le32(read("two.wav"), 40), 2u * 4410 * 4);
}

TEST_F(AudioExport, ExitCodes) {
    const std::string movie = write("tone.swf", toneOnSecondFrame());
    EXPECT_EQ(runAudioTool("--audio " + path("a.wav") + " " + path("missing.swf")), 2);
    EXPECT_EQ(runAudioTool("--audio " + path("a.wav") + " " + write("bad.swf", Bytes{'x', 'y', 'z'})), 2);
    for (const std::string& args : {std::string("--audio"), "--audio " + path("a.wav"), "--frames 3 " + movie + " " + path("a.png"),
                                    "--audio " + path("a.wav") + " --frames 0 " + movie,
                                    "--audio " + path("a.wav") + " --info " + movie}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(runAudioTool(args), 1);
    }
}

// The audible length of the export against FFmpeg's own decode of the same
// file, for an audio-only movie from FFmpeg's SWF muxer whose blocks carry less
// sound than their frames last (10 frames a second, 1,152 samples a block).
TEST_F(AudioExport, AudibleLengthMatchesFfmpegsDecode) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    const auto ffmpeg = [](const std::string& args) {
        return std::system(("ffmpeg -hide_banner -loglevel error -y " + args + " >/dev/null 2>&1").c_str()) == 0;
    };
    ASSERT_TRUE(ffmpeg("-f lavfi -i sine=frequency=440:duration=2 -c:a libmp3lame -ar 44100 -f swf " + path("sine.swf")));
    ASSERT_TRUE(ffmpeg("-i " + path("sine.swf") + " -ac 1 -ar 44100 -f s16le " + path("ref.raw")));
    ASSERT_EQ(runAudioTool("--audio " + path("ours.wav") + " " + path("sine.swf")), 0);
    // Seconds to the last sample above a whisper, in 16-bit samples of `stride` channels.
    const auto audible = [](const Bytes& b, size_t offset, size_t stride) {
        size_t last = 0, n = 0;
        for (size_t i = offset; i + 1 < b.size(); i += 2 * stride, ++n)
            if (std::abs(int16_t(b[i] | (b[i + 1] << 8))) > 300) last = n + 1;
        return double(last) / 44100;
    };
    const double theirs = audible(read("ref.raw"), 0, 1);
    const double ours = audible(read("ours.wav"), 44, 2);
    EXPECT_GT(theirs, 1.9);
    EXPECT_NEAR(ours, theirs, 0.25);
}
