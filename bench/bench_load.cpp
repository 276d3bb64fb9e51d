// Loading throughput and time to first frame.
#include <benchmark/benchmark.h>

#include <QImage>
#include <random>

#include "swf/format/MovieLoader.h"
#include "swf/playback/MoviePlayer.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;

namespace {

// A movie of many curved, gradient-filled shapes over `frames` frames, plus
// `noiseBitmaps` 256 x 256 bitmaps of noise that do not compress, to reach a
// realistic compressed size; the first of them is shown from frame 1.
Bytes heavyMovie(int shapes, int frames, int noiseBitmaps, swf::Compression compression) {
    // The fixed seed makes every run build identical bytes, and one generator feeds the shapes,
    // the noise and the placements in turn, so reordering these steps changes the movie.
    std::mt19937 rng(7);
    // The coord range is the stage width in twips, 1280 * 20 = 25600; the placement loop scales y
    // by 9/16, so y spans 0 to 14400, the 720-pixel height.
    std::uniform_int_distribution<int> coord(0, 1280 * 20), delta(-600, 600);
    MovieBuilder m;
    m.version(10).stageSizePixels(1280, 720).frameRate(30);
    for (int i = 0; i < shapes; ++i) {
        ShapeBuilder s;
        // The stop colours vary with i through uint8_t, which wraps, so i = 300 gives a red of 44.
        uint32_t f = s.addFill(gradientFill(swf::FillKind::LinearGradient,
                                            {{0, {uint8_t(i), 80, 200, 255}}, {255, {250, uint8_t(i * 7), 40, 255}}},
                                            swf::Matrix::scale(0.05, 0.05)));
        s.setStyles(0, f, 0);
        s.moveTo(0, 0);
        for (int k = 0; k < 6; ++k) s.curveTo(delta(rng) + 600, delta(rng), delta(rng) + 600, delta(rng) + 600);
        // Returning to the start point closes each outline after its six curves.
        s.lineTo(0, 0);
        m.add(defineShape(uint16_t(i + 1), 3, {-1200, 2400, -1200, 2400}, s));
    }
    // Bitmap ids follow the shape ids and the picture id follows them: with 200 shapes and 50
    // bitmaps, the bitmaps are 201 to 250 and the picture is 251.
    for (int b = 0; b < noiseBitmaps; ++b) {
        std::vector<uint32_t> px(256 * 256);
        // Opaque alpha with a random 24-bit colour gives pixels that compression cannot shrink.
        for (auto& p : px) p = 0xFF000000u | (rng() & 0xFFFFFFu);
        m.add(defineBitsLossless(uint16_t(shapes + 1 + b), 1, 256, 256, px));
    }
    const auto pictureId = uint16_t(shapes + noiseBitmaps + 1);
    if (noiseBitmaps > 0) {
        ShapeBuilder s;
        // Fills a 256-pixel square, 5120 twips, with the first bitmap, id shapes + 1.
        s.setStyles(0, s.addFill(bitmapFill(uint16_t(shapes + 1))), 0).rect(0, 0, 256 * 20, 256 * 20);
        m.add(defineShape(pictureId, 3, {0, 256 * 20, 0, 256 * 20}, s));
        // Depth shapes + 1 lies above depths 1 to shapes, which the frame loop uses, so the moving
        // shapes never replace the picture; it sits 200 x 100 px into the stage.
        m.add(placeObject(pictureId, uint16_t(shapes + 1), swf::Matrix::translate(4000, 2000)));
    }
    for (int fr = 0; fr < frames; ++fr) {
        for (int i = 0; i < shapes; ++i) {
            Place p;
            p.depth = uint16_t(i + 1);
            // Frame 0 places each character; later frames only move the object already at that
            // depth.
            p.move = fr > 0;
            if (fr == 0) p.characterId = uint16_t(i + 1);
            p.matrix = swf::Matrix::translate(coord(rng), coord(rng) * 9 / 16);
            m.add(placeObject2(p));
        }
        m.add(showFrame());
    }
    return m.build(compression);
}

void BM_LoadUncompressed(benchmark::State& state) {
    Bytes file = heavyMovie(1000, 20, 0, swf::Compression::None);
    for (auto _ : state) benchmark::DoNotOptimize(swf::loadMovie(file));
    // Bytes are counted as stored in the file, so the compressed variants report throughput over
    // their smaller compressed size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_LoadUncompressed)->Unit(benchmark::kMillisecond);

void BM_LoadZlib(benchmark::State& state) {
    Bytes file = heavyMovie(1000, 20, 0, swf::Compression::Zlib);
    for (auto _ : state) benchmark::DoNotOptimize(swf::loadMovie(file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_LoadZlib)->Unit(benchmark::kMillisecond);

void BM_LoadLzma(benchmark::State& state) {
    Bytes file = heavyMovie(1000, 20, 0, swf::Compression::Lzma);
    for (auto _ : state) benchmark::DoNotOptimize(swf::loadMovie(file));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_LoadLzma)->Unit(benchmark::kMillisecond);

// About 10 MB compressed, mostly bitmaps that do not compress, as large
// movies are; frame 1 shows 200 gradient shapes and one of the bitmaps.
Bytes tenMegabyteMovie() {
    // Fifty 256 x 256 bitmaps are 50 * 262144, about 13.1 MB of raw pixels before compression.
    Bytes body = heavyMovie(200, 2, 50, swf::Compression::Zlib);
    return body;
}

void BM_Load10MBMovie(benchmark::State& state) {
    Bytes file = tenMegabyteMovie();
    for (auto _ : state) benchmark::DoNotOptimize(swf::loadMovie(file));
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_Load10MBMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

// Load it and draw its first frame at 1280 x 720: the time until a user sees it.
void BM_FirstFrameOf10MBMovie(benchmark::State& state) {
    Bytes file = tenMegabyteMovie();
    QImage target(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A fresh player each iteration keeps loading inside the timed work, with no state carried
        // over from the previous iteration.
        swf::MoviePlayer player;
        player.loadBytes(file);
        player.render(target, 1.0);
        benchmark::DoNotOptimize(target.bits());
    }
    state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_FirstFrameOf10MBMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
