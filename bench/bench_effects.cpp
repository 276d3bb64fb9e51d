// Filter speed: a 400x400 layer with a quality-3 glow, and a blur of a whole
// 1280x720 frame at quality 1 and 3. Large layers blur on two threads, so
// wall-clock time is what counts. Then whole movies: 50 clips with a glow and
// a drop shadow at 1280x720 of which some move every frame (the others are
// reused from the layer cache), and one 400x400 glowing clip drawn anew each frame.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "swf/playback/MoviePlayer.h"
#include "swf/render/effects/Effects.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swf::effects;

// An opaque disc with a soft edge in the middle of a transparent layer.
LayerPixels disc(int size) {
    LayerPixels l(size, size);
    const double c = size / 2.0, r = size * 0.35;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
            const unsigned a = unsigned(std::clamp(r - d + 0.5, 0.0, 1.0) * 255);
            l.pixels[size_t(y) * size_t(size) + size_t(x)] = packArgb(a, mul255(40, a), mul255(120, a), mul255(220, a));
        }
    return l;
}

// A busy opaque frame.
LayerPixels frame(int w, int h) {
    LayerPixels l(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            l.pixels[size_t(y) * size_t(w) + size_t(x)] =
                packArgb(255, unsigned(x * 7 + y) & 255, unsigned(x ^ y) & 255, unsigned(y * 3) & 255);
    return l;
}

void BM_GlowLayer400(benchmark::State& state) {
    LayerPixels layer = disc(400);
    swf::GlowFilter glow;
    glow.color = {255, 200, 0, 255};
    glow.blurX = glow.blurY = 12;
    glow.strength = 2;
    glow.passes = 3;
    for (auto _ : state) {
        FilteredLayer out = applyFilter(layer.view(), glow, {});
        benchmark::DoNotOptimize(out.pixels.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 400 * 400);
}
BENCHMARK(BM_GlowLayer400)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur720p(benchmark::State& state) {
    LayerPixels image = frame(1280, 720);
    const BoxBlurSize size = boxBlurSize(10, 10, int(state.range(0)), {});
    for (auto _ : state) {
        boxBlur(image.view(), size);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1280 * 720);
    state.SetLabel("quality " + std::to_string(state.range(0)));
}
BENCHMARK(BM_Blur720p)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Composite720p(benchmark::State& state) {
    LayerPixels dst = frame(1280, 720), src = disc(720);
    const auto mode = static_cast<swf::BlendMode>(state.range(0));
    for (auto _ : state) {
        compositeLayer(dst.view(), src.view(), 280, 0, mode, 255);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 720 * 720);
}
BENCHMARK(BM_Composite720p)
    ->Arg(int(swf::BlendMode::Normal))
    ->Arg(int(swf::BlendMode::Multiply))
    ->Arg(int(swf::BlendMode::HardLight))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();


// 50 clips in a 10 x 5 grid, each a 60 px disc-like square with a glow and a
// drop shadow; every frame moves `moving` of them by a third of a pixel.
swftest::Bytes filteredClipsMovie(int moving) {
    using namespace swftest;
    ShapeBuilder shape;
    swf::FillStyle fill;
    fill.color = {40, 120, 220, 255};
    shape.fill(fill).setFill1(1).moveTo(0, 600).curveTo(0, 0, 600, 0).curveTo(1200, 0, 1200, 600)
        .curveTo(1200, 1200, 600, 1200).curveTo(0, 1200, 0, 600);
    ByteWriter filters;
    filters.u8(2).rgba({255, 200, 0, 255}).fixed16(8).fixed16(8).fixed8(2).u8(0x20 | 2);  // glow, quality 2
    filters.u8(0).rgba({0, 0, 0, 160}).fixed16(6).fixed16(6).fixed16(0.785398).fixed16(5).fixed8(1).u8(0x20 | 1);
    const Bytes filterBytes = filters.take();
    MovieBuilder m;
    m.version(8).stageSizePixels(1280, 720).frameRate(30).background({250, 250, 250, 255});
    m.add(defineShape(1, 3, {0, 1200, 0, 1200}, shape));
    m.add(defineSprite(2, {placeObject2([] {
                               Place p;
                               p.characterId = 1;
                               return p;
                           }()),
                           showFrame()}));
    auto at = [](int i, double shift) {
        return swf::Matrix::translate((40 + (i % 10) * 120 + shift) * 20, (60 + (i / 10) * 130) * 20);
    };
    for (int i = 0; i < 50; ++i) {
        Place p;
        p.depth = uint16_t(i + 1);
        p.characterId = 2;
        p.matrix = at(i, 0);
        p.filters = filterBytes;
        p.filterCount = 2;
        m.add(placeObject3(p));
    }
    m.add(showFrame());
    for (int f = 1; f < 30; ++f) {
        for (int k = 0; k < moving; ++k) {
            const int i = (f * 7 + k * 11) % 50;
            Place p;
            p.depth = uint16_t(i + 1);
            p.move = true;
            p.matrix = at(i, f / 3.0);
            m.add(placeObject2(p));
        }
        m.add(showFrame());
    }
    return m.build();
}

void BM_FilteredClips720p(benchmark::State& state) {
    swf::MoviePlayer player;
    if (!player.loadBytes(filteredClipsMovie(int(state.range(0)))).ok()) {
        state.SkipWithError("movie did not load");
        return;
    }
    QImage target(1280, 720, QImage::Format_ARGB32_Premultiplied);
    player.render(target);
    for (auto _ : state) {
        player.playFrames(1);
        player.render(target);
    }
    state.SetLabel(std::to_string(state.range(0)) + " of 50 clips change per frame");
}
BENCHMARK(BM_FilteredClips720p)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 400 x 400 px clip with a quality-3 glow, moved by a fraction of a pixel
// every frame so that its layer is drawn and filtered each time.
void BM_GlowClip400(benchmark::State& state) {
    using namespace swftest;
    ShapeBuilder shape;
    swf::FillStyle fill;
    fill.color = {40, 120, 220, 255};
    shape.fill(fill).setFill1(1).rect(0, 0, 8000, 8000);
    ByteWriter glow;
    glow.u8(2).rgba({255, 200, 0, 255}).fixed16(12).fixed16(12).fixed8(2).u8(0x20 | 3);
    MovieBuilder m;
    m.version(8).stageSizePixels(640, 480).frameRate(30).background({255, 255, 255, 255});
    m.add(defineShape(1, 3, {0, 8000, 0, 8000}, shape));
    for (int f = 0; f < 10; ++f) {
        Place p;
        p.depth = 1;
        p.move = f > 0;
        if (f == 0) {
            p.characterId = 1;
            p.filters = glow.bytes();
            p.filterCount = 1;
        }
        p.matrix = swf::Matrix::translate(1200 + f * 7, 800);
        m.add(placeObject3(p)).add(showFrame());
    }
    swf::MoviePlayer player;
    if (!player.loadBytes(m.build()).ok()) {
        state.SkipWithError("movie did not load");
        return;
    }
    QImage target(640, 480, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        player.playFrames(1);
        player.render(target);
    }
}
BENCHMARK(BM_GlowClip400)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
