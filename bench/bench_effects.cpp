// Filter speed: a 400x400 layer with a quality-3 glow, and a blur of a whole
// 1280x720 frame at quality 1 and 3. Large layers blur on two threads, so
// wall-clock time is what counts.

#include <benchmark/benchmark.h>

#include <cmath>

#include "swf/render/effects/Effects.h"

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

}  // namespace
