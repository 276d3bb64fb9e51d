// Playback through the real pipeline, the headline figures: a movie built as
// SWF bytes, loaded by the front door, its frames advanced by the clock as the
// window advances them, and each drawn at 1280x720 as the window draws it
// (only what changed). The workload: 1,500 gradient-filled curved shapes with
// strokes and alpha, of which 300 jump to new places with new rotations and
// scales every frame (PlaceObject2 moves), so dirty regions cover most of the
// stage and cached shape images miss. Wall time is what the window feels; the
// CPU column is the whole process's (the bands are drawn on several threads).

#include <benchmark/benchmark.h>

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swftest;

constexpr int kWidth = 1280, kHeight = 720, kShapes = 1500, kMovers = 300, kFrames = 60;
constexpr double kFps = 30;

// A blob of four quadratic curves, radius `r` twips, a three-stop gradient
// with alpha and a one-pixel stroke.
Tag blob(uint16_t id, std::mt19937& rng, int32_t r) {
    std::uniform_real_distribution<double> wobble(0.7, 1.3);
    std::uniform_int_distribution<int> channel(0, 255);
    const bool radial = id % 2 == 0;
    std::vector<swf::GradientStop> stops;
    for (uint8_t ratio : {uint8_t(0), uint8_t(128), uint8_t(255)})
        stops.push_back({ratio, swf::Rgba{uint8_t(channel(rng)), uint8_t(channel(rng)), uint8_t(channel(rng)), 200}});
    const double s = 2.0 * r / 32768.0;
    const swf::Matrix m = radial ? swf::Matrix::scale(s / 2, s / 2) : swf::Matrix{s * 0.7, s * 0.7, -s * 0.7, s * 0.7, 0, 0};
    ShapeBuilder shape;
    shape.fill(gradientFill(radial ? swf::FillKind::RadialGradient : swf::FillKind::LinearGradient, stops, m));
    shape.line(solidLine(20, swf::Rgba{uint8_t(channel(rng)), 0, 0, 255}));
    shape.setStyles(0, 1, 1);
    int32_t cx[4], cy[4], kx[4], ky[4];
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 2, mid = a + M_PI / 4, k = 1.4 * r * wobble(rng);
        cx[i] = int32_t(std::lround(r * std::cos(a)));
        cy[i] = int32_t(std::lround(r * std::sin(a)));
        kx[i] = int32_t(std::lround(k * std::cos(mid)));
        ky[i] = int32_t(std::lround(k * std::sin(mid)));
    }
    shape.moveTo(cx[0], cy[0]);
    for (int i = 0; i < 4; ++i) shape.curveTo(kx[i], ky[i], cx[(i + 1) % 4], cy[(i + 1) % 4]);
    const int32_t b = int32_t(1.6 * r);
    return defineShape(id, 3, swf::Rect{-b, b, -b, b}, shape);
}

swf::Matrix placement(std::mt19937& rng) {
    std::uniform_real_distribution<double> x(0, kWidth * 20.0), y(0, kHeight * 20.0), turn(0, 2 * M_PI),
        scale(0.6, 1.6);
    const double a = turn(rng), s = scale(rng);
    return swf::Matrix{s * std::cos(a), s * std::sin(a), -s * std::sin(a), s * std::cos(a), x(rng), y(rng)};
}

const Bytes& jumpingShapesMovie() {
    static const Bytes movie = [] {
        std::mt19937 rng(2026);
        std::uniform_int_distribution<int> radius(10 * 20, 30 * 20), depth(1, kShapes);
        MovieBuilder m;
        m.version(8).stageSizePixels(kWidth, kHeight).frameRate(kFps).background({30, 30, 40, 255});
        for (int i = 1; i <= kShapes; ++i) m.add(blob(uint16_t(i), rng, radius(rng)));
        for (int i = 1; i <= kShapes; ++i) {
            Place p;
            p.depth = uint16_t(i);
            p.characterId = uint16_t(i);
            p.matrix = placement(rng);
            m.add(placeObject2(p));
        }
        m.add(showFrame());
        for (int f = 1; f < kFrames; ++f) {
            for (int j = 0; j < kMovers; ++j) {
                Place p;
                p.depth = uint16_t(depth(rng));
                p.move = true;
                p.matrix = placement(rng);
                m.add(placeObject2(p));
            }
            m.add(showFrame());
        }
        return m.build(swf::Compression::Zlib);
    }();
    return movie;
}

// With QUORVI_BENCH_MOVIES=DIR the movie is also written there, so the same
// workload can be played by quorvi-render or the window.
const bool kMovieWritten = [] {
    const char* dir = std::getenv("QUORVI_BENCH_MOVIES");
    if (!dir) return false;
    const Bytes& bytes = jumpingShapesMovie();
    std::ofstream(std::string(dir) + "/jumping-shapes.swf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
}();

// Frames advanced one interval at a time by the player's clock and drawn into
// the same image, as the window does.
void playAndDraw(benchmark::State& state, const Bytes& bytes) {
    swf::MoviePlayer player;
    if (!player.loadBytes(bytes).ok()) {
        state.SkipWithError("the movie did not load");
        return;
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    using Clock = swf::MoviePlayer::Clock;
    const Clock::time_point start{};
    player.play(start);
    player.render(image);
    uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        player.advance(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame / kFps)));
        player.render(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PipelineJumpingShapes720p(benchmark::State& state) { playAndDraw(state, jumpingShapesMovie()); }
BENCHMARK(BM_PipelineJumpingShapes720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same movie stopped on its first frame: an unchanged frame should cost nothing.
void BM_PipelineUnchangedFrame720p(benchmark::State& state) {
    swf::MoviePlayer player;
    if (!player.loadBytes(jumpingShapesMovie()).ok()) {
        state.SkipWithError("the movie did not load");
        return;
    }
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    using Clock = swf::MoviePlayer::Clock;
    uint64_t frame = 0;
    for (auto _ : state) {
        ++frame;
        player.advance(Clock::time_point{} + std::chrono::milliseconds(33 * frame));
        if (player.needsRedraw()) player.render(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PipelineUnchangedFrame720p)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
