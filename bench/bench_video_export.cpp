// quorvi-render --video at 1280x720 through the whole pipeline: the player
// draws each frame and mixes the sound, libx264 and AAC encode, MP4 is
// written. Two ordinary movies: the bundled demo (vector shapes, gradients,
// a bitmap, text, sprites at 24 fps, no sound) and one from FFmpeg's SWF muxer
// (Sorenson H.263 video at 320x240 scaled up, an MP3 sound stream). The
// counter "x_realtime" is seconds of movie exported per second of wall-clock
// time (the encoders run on several threads); above 1 is faster than playback.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "swf/playback/MoviePlayer.h"
#include "tools/render/VideoExport.h"

namespace {

constexpr int kVideoWidth = 1280, kVideoHeight = 720;

// Text in system fonts needs a Gui application; it never opens a window.
void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "quorvi_bench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance()) return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

std::string ffmpegMovieForExport() {
    static const std::string path = [] {
        const auto p = std::filesystem::temp_directory_path() / ("quorvi-bench-export-" + std::to_string(::getpid()) + ".swf");
        const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=24 "
                                "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 10 -c:v flv1 -q:v 4 -c:a libmp3lame "
                                "-ar 44100 -f swf '" + p.string() + "'";
        return std::system(cmd.c_str()) == 0 ? p.string() : std::string();
    }();
    return path;
}

void exportMovie(benchmark::State& state, const std::string& moviePath) {
    if (moviePath.empty()) return state.SkipWithError("no movie (is ffmpeg installed?)");
    ensureGuiApplication();
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("quorvi-bench-export-" + std::to_string(::getpid()) + ".mp4")).string();
    double movieSeconds = 0;
    for (auto _ : state) {
        swf::MoviePlayer player;
        if (!player.loadFile(moviePath).ok()) return state.SkipWithError("the movie does not load");
        quorvi::VideoExportRequest request;
        request.output = out;
        request.width = kVideoWidth;
        request.height = kVideoHeight;
        request.frames = player.frameCount();
        request.showProgress = false;
        std::string message;
        if (quorvi::exportVideo(player, request, message) != 0) return state.SkipWithError(message.c_str());
        movieSeconds += double(request.frames) / player.effectiveFrameRate();
    }
    std::filesystem::remove(out);
    state.counters["x_realtime"] = benchmark::Counter(movieSeconds, benchmark::Counter::kIsRate);
}

void BM_VideoExport720pDemo(benchmark::State& state) { exportMovie(state, QUORVI_BENCH_DEMO_MOVIE); }
void BM_VideoExport720pFfmpegMovie(benchmark::State& state) { exportMovie(state, ffmpegMovieForExport()); }

}  // namespace

BENCHMARK(BM_VideoExport720pDemo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_VideoExport720pFfmpegMovie)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
