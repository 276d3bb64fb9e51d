// quorvi-render --video, run as the real executable; the files it writes are
// read back with FFmpeg's own tools (ffprobe, ffmpeg).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/ActionAssembler.h"
#include "tests/support/SwfBuilderSound.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

// Runs cmd through the shell with stderr merged into stdout and returns everything printed.
// status, when given, gets the exit code, or -1 if the process did not exit normally; it stays
// untouched if popen fails.
std::string videoCommandOutput(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// args must already be quoted. The merged log holds both progress lines and error messages, and
// the tests search it for both.
int runVideoTool(const std::string& args, std::string* output = nullptr) {
    int status = -1;
    const std::string out = videoCommandOutput(std::string(QUORVI_RENDER_EXE) + " " + args, &status);
    if (output) *output = out;
    return status;
}

// Single quotes keep spaces in temporary paths from splitting the shell argument.
std::string videoQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

// ffprobe's key=value lines for the first stream of a kind ("v" or "a").
std::map<std::string, std::string> probeStream(const fs::path& file, const char* kind) {
    std::map<std::string, std::string> fields;
    // -of default=nw=1 prints one key=value line per entry without section headers, which the loop
    // below splits at the first '='.
    const std::string out = videoCommandOutput("ffprobe -v error -select_streams " + std::string(kind) +
                                               ":0 -show_entries stream=codec_name,duration,nb_frames -of default=nw=1 " +
                                               videoQuoted(file));
    size_t at = 0;
    while (at < out.size()) {
        const size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        const size_t eq = line.find('=');
        // Lines without '=' are skipped. If ffprobe fails the map stays empty, and a lookup yields
        // an empty string that atof turns into 0, so the checks fail rather than crash.
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return fields;
}

// MKV and WebM carry no stream duration; the container's is the longer stream's.
double probeDuration(const fs::path& file) {
    // csv=p=0 prints the bare number; atof gives 0 when nothing usable is printed.
    return std::atof(videoCommandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 " + videoQuoted(file)).c_str());
}

std::vector<uint8_t> readVideoFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool ffmpegTo(const std::string& args) {
    // -nostdin keeps ffmpeg off the test's stdin, and -y overwrites existing outputs; the result
    // is true only on exit status 0.
    return std::system(("ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " >/dev/null 2>&1").c_str()) == 0;
}

double rgbPsnr(const uint8_t* a, const uint8_t* b, size_t bytes) {
    double se = 0;
    for (size_t i = 0; i < bytes; ++i) se += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = se / double(bytes);
    // Peak signal-to-noise ratio over byte channels. A mean squared error of 65.025 gives
    // 10·log10(65025 / 65.025) = 30 dB, the threshold used below; identical buffers give 99 in
    // place of an infinite value.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// 32 x 32, black, 30 frames a second for 12 s. On frame 331 (11 s in) a white
// square covers the stage and a 1 kHz tone starts.
Bytes squareAndToneMovie() {
    ShapeBuilder s;
    s.setStyles(0, s.addFill(solidFill({255, 255, 255, 255})), 0);
    // 640 twips a side is the full 32-pixel stage at 20 twips per pixel.
    s.rect(0, 0, 640, 640);
    MovieBuilder m;
    m.version(8).stageSizePixels(32, 32).frameRate(30).background({0, 0, 0, 255});
    m.add(defineShape(1, 1, {0, 640, 0, 640}, s));
    m.add(defineSound(2, soundFormatByte(swf::SoundCoding::PcmLittleEndian, 3, true, false), 22050,
                      pcm16Bytes(sineSamples(1000, 44100, 22050, 1, 0.5))));
    // 360 frames at 30 a second make the 12 s.
    for (int f = 0; f < 360; ++f) {
        // f is zero-based, so index 330 is frame 331, 330 / 30 = 11 s in; the square and the sound
        // start are added ahead of that frame's ShowFrame.
        if (f == 330) {
            Place p;
            p.depth = 1;
            p.characterId = 1;
            m.add(placeObject2(p)).add(startSound(2));
        }
        m.add(showFrame());
    }
    return m.build();
}

// Two frames; the second's script goes back to the first: it plays for ever.
Bytes loopsByScriptMovie() {
    ActionAssembler back;
    back.gotoFrame(0).op(ActionOp::Play);
    MovieBuilder m;
    m.version(8).stageSizePixels(32, 32).frameRate(12);
    // The script sits in the second frame, so playback shows frame 1, then frame 2, then jumps
    // back; the movie never reaches a last frame, so an export of it needs a length.
    m.add(showFrame()).add(doAction(back.bytes())).add(showFrame());
    return m.build();
}

class VideoTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests are skipped when ffmpeg or ffprobe cannot run, since every check reads its results
        // back with them.
        if (!haveFfmpeg() || std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg";
        dir_ = fs::temp_directory_path() / ("quorvi-video-test-" + std::to_string(::getpid()));
        // Clears leftovers from an earlier run that had the same process id.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // dir_ is still empty when SetUp skipped before setting it.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    fs::path put(const std::string& name, const Bytes& bytes) {
        std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return dir_ / name;
    }
    // The files in the folder other than `except`.
    std::vector<std::string> filesBesides(const std::vector<std::string>& except) const {
        std::vector<std::string> out;
        // Every entry counts, folders included, so a stray output or partial file makes the
        // comparison fail.
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (std::find(except.begin(), except.end(), name) == except.end()) out.push_back(name);
        }
        return out;
    }
    fs::path dir_;
};

}  // namespace

// A movie from FFmpeg's SWF muxer (Sorenson H.263 video, MP3 sound stream),
// exported to MP4 and compared with FFmpeg's own decode of the movie.
TEST_F(VideoTool, Mp4ExportMatchesFfmpegsDecodeOfTheMovie) {
    const fs::path movie = dir_ / "testsrc.swf";
    // FFmpeg makes the input: a 160 by 120 test pattern at 10 frames a second and a 440 Hz sine,
    // cut to 2 s, which is 20 frames.
    ASSERT_TRUE(ffmpegTo("-f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440:sample_rate=44100 "
                         "-t 2 -c:v flv1 -q:v 2 -c:a libmp3lame -ar 44100 -f swf " + videoQuoted(movie)));
    const fs::path out = dir_ / "out.mp4";
    std::string log;
    // On failure the log is printed to show the tool's message.
    ASSERT_EQ(runVideoTool("--video " + videoQuoted(out) + " " + videoQuoted(movie), &log), 0) << log;
    EXPECT_NE(log.find("100% (20/20 frames"), std::string::npos) << log;  // a line per tenth off a terminal

    auto video = probeStream(out, "v");
    auto audio = probeStream(out, "a");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_EQ(video["nb_frames"], "20");
    // One frame at 10 a second is 0.1 s, the tolerance.
    EXPECT_NEAR(std::atof(video["duration"].c_str()), 2.0, 0.1);  // within a frame
    EXPECT_NEAR(std::atof(audio["duration"].c_str()), 2.0, 0.1);

    // Frame 13 of both, as FFmpeg decodes them to RGB.
    ASSERT_TRUE(ffmpegTo("-i " + videoQuoted(out) + " -f rawvideo -pix_fmt rgb24 " + videoQuoted(dir_ / "ours.rgb")));
    ASSERT_TRUE(ffmpegTo("-i " + videoQuoted(movie) + " -f rawvideo -pix_fmt rgb24 " + videoQuoted(dir_ / "ref.rgb")));
    const auto ours = readVideoFile(dir_ / "ours.rgb");
    const auto ref = readVideoFile(dir_ / "ref.rgb");
    const size_t frameBytes = 160 * 120 * 3;
    // Reading frame 13 needs 14 whole frames in each file.
    ASSERT_GE(ours.size(), 14 * frameBytes);
    ASSERT_GE(ref.size(), 14 * frameBytes);
    EXPECT_GT(rgbPsnr(ours.data() + 13 * frameBytes, ref.data() + 13 * frameBytes, frameBytes), 30.0);

    // The pitch: rising zero crossings over the middle second.
    ASSERT_TRUE(ffmpegTo("-i " + videoQuoted(out) + " -ac 1 -ar 44100 -f s16le " + videoQuoted(dir_ / "ours.pcm")));
    const auto pcm = readVideoFile(dir_ / "ours.pcm");
    // 66150 samples at 44100 a second is 1.5 s; samples 22050 to 66150 span the middle second,
    // from 0.5 s to 1.5 s.
    ASSERT_GE(pcm.size(), 2u * 66150);
    // Sample i as little-endian signed 16-bit: the high byte is shifted after promotion to int,
    // and the cast restores the sign.
    auto sample = [&](size_t i) { return int16_t(pcm[2 * i] | pcm[2 * i + 1] << 8); };
    int rising = 0;
    // A 440 Hz sine crosses zero upward once per period, so one second gives about 440; ±3 allows
    // for the edges of the window and for encoding.
    for (size_t i = 22050; i < 66150; ++i) rising += sample(i - 1) < 0 && sample(i) >= 0;
    EXPECT_NEAR(rising, 440, 3);
}

TEST_F(VideoTool, SoundAndPictureStartTogether) {
    const fs::path movie = put("onset.swf", squareAndToneMovie());
    const fs::path out = dir_ / "onset.mp4";
    std::string log;
    ASSERT_EQ(runVideoTool("--video " + videoQuoted(out) + " " + videoQuoted(movie), &log), 0) << log;
    // Both streams as long as the timeline, to a frame.
    EXPECT_NEAR(std::atof(probeStream(out, "v")["duration"].c_str()), 12.0, 1.0 / 30);
    EXPECT_NEAR(std::atof(probeStream(out, "a")["duration"].c_str()), 12.0, 1.0 / 30);

    // Gray output has one byte per pixel, so each frame is 32 * 32 = 1024 bytes, and the exact
    // size also shows there are 360 frames.
    ASSERT_TRUE(ffmpegTo("-i " + videoQuoted(out) + " -f rawvideo -pix_fmt gray " + videoQuoted(dir_ / "onset.gray")));
    const auto gray = readVideoFile(dir_ / "onset.gray");
    ASSERT_EQ(gray.size(), 360u * 32 * 32);
    size_t firstWhite = 0;
    while (firstWhite < 360 && gray[firstWhite * 1024 + 16 * 32 + 16] < 128) ++firstWhite;
    EXPECT_EQ(firstWhite, 330u);

    ASSERT_TRUE(ffmpegTo("-i " + videoQuoted(out) + " -ac 1 -ar 44100 -f s16le " + videoQuoted(dir_ / "onset.pcm")));
    const auto pcm = readVideoFile(dir_ / "onset.pcm");
    size_t firstLoud = 0;
    // First sample whose magnitude reaches 4000; the bound keeps both bytes of the sample inside
    // the buffer.
    while (2 * firstLoud + 1 < pcm.size() && std::abs(int16_t(pcm[2 * firstLoud] | pcm[2 * firstLoud + 1] << 8)) < 4000)
        ++firstLoud;
    // In seconds, the sound onset must match the white frame's 11 s within one frame period, 1/30
    // s.
    EXPECT_NEAR(double(firstLoud) / 44100, 11.0, 1.0 / 30) << firstLoud;
}

TEST_F(VideoTool, WebmHoldsVp9AndOpus) {
    const fs::path movie = put("onset.swf", squareAndToneMovie());
    const fs::path out = dir_ / "out.webm";
    std::string log;
    // 30 frames at 30 a second should give about 1 s of output.
    ASSERT_EQ(runVideoTool("--video " + videoQuoted(out) + " --frames 30 --quality low " + videoQuoted(movie), &log), 0) << log;
    EXPECT_EQ(probeStream(out, "v")["codec_name"], "vp9");
    EXPECT_EQ(probeStream(out, "a")["codec_name"], "opus");
    EXPECT_NEAR(probeDuration(out), 1.0, 0.05);
}

TEST_F(VideoTool, ErrorsExitWithTheirStatusAndLeaveNoFile) {
    const fs::path loops = put("loops.swf", loopsByScriptMovie());
    const fs::path flat = put("flat.txt", Bytes{'x'});
    fs::create_directories(dir_ / "taken.mp4");
    // Each case holds tool arguments, the exit status expected and text the log must contain.
    // Status 1 covers usage errors (a wrong extension, an endless movie without --seconds). Status
    // 2 covers failures to read the movie or write the output: a missing parent folder, a parent
    // that is a regular file, or an output name taken by a folder.
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"--video " + videoQuoted(dir_ / "out.avi") + " " + videoQuoted(loops), 1, ".mp4, .webm or .mkv"},
        {"--video " + videoQuoted(dir_ / "out.mp4") + " " + videoQuoted(loops), 1, "--seconds"},
        {"--video " + videoQuoted(dir_ / "out.mp4") + " " + videoQuoted(dir_ / "missing.swf"), 2, "missing.swf"},
        {"--video " + videoQuoted(dir_ / "nowhere" / "out.mp4") + " --seconds 1 " + videoQuoted(loops), 2, "cannot write"},
        {"--video " + videoQuoted(flat / "out.mkv") + " --seconds 1 " + videoQuoted(loops), 2, "cannot write"},
        {"--video " + videoQuoted(dir_ / "taken.mp4") + " --seconds 1 " + videoQuoted(loops), 2, "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string log;
        EXPECT_EQ(runVideoTool(c.args, &log), c.status);
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        // After each failure no output or partial file may be left; only the three fixtures
        // remain.
        EXPECT_EQ(filesBesides({"loops.swf", "flat.txt", "taken.mp4"}), std::vector<std::string>{});
    }
    // With a length, the movie that loops by script exports.
    EXPECT_EQ(runVideoTool("--video " + videoQuoted(dir_ / "out.mkv") + " --seconds 0.5 " + videoQuoted(loops)), 0);
    // Half a second is checked to within 0.1 s.
    EXPECT_NEAR(probeDuration(dir_ / "out.mkv"), 0.5, 0.1);
}

// Ctrl+C half-way: the export ends at once, and the file is complete up to there.
TEST_F(VideoTool, InterruptLeavesAPlayableFile) {
    const fs::path loops = put("loops.swf", loopsByScriptMovie());
    const fs::path out = dir_ / "long.mp4";
    const fs::path log = dir_ / "log.txt";
    // fork and exec rather than popen, so the test holds the tool's own pid for SIGINT instead of
    // a shell's.
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // stderr goes to a file so the message can be read after the child exits.
        dup2(fd, STDERR_FILENO);
        const std::string outArg = out.string(), movieArg = loops.string();
        execl(QUORVI_RENDER_EXE, QUORVI_RENDER_EXE, "--video", outArg.c_str(), "--seconds", "3600", movieArg.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit ends the child without running the parent's exit
        // handlers.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Under way once the (hidden) partial file is there; a moment later it holds some frames.
    const auto start = std::chrono::steady_clock::now();
    auto partialThere = [&] {
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().extension() == ".part") return true;
        return false;
    };
    // Polls every 20 ms for up to 20 s. If no .part file appears, the signal is still sent and the
    // later checks fail.
    while (!partialThere() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The test expects 130, which is 128 plus the signal number of SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    std::ifstream logFile(log);
    const std::string said((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("interrupted"), std::string::npos) << said;
    // Only the finished long.mp4 may remain; the .part file must be gone.
    EXPECT_EQ(filesBesides({"loops.swf", "log.txt"}), std::vector<std::string>{"long.mp4"});
    const double seconds = std::atof(probeStream(out, "v")["duration"].c_str());
    EXPECT_GT(seconds, 0.1);
    // A duration under the requested hour shows the export stopped early.
    EXPECT_LT(seconds, 3600);
    EXPECT_TRUE(ffmpegTo("-i " + videoQuoted(out) + " -f null -"));  // decodes to the end
}
