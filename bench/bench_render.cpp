// Rendering speed: a frame of 1,500 gradient-filled curved shapes at 1280x720.
// The renderer draws on a thread of Qt's global pool while the caller waits,
// so only wall-clock time means anything here.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>
#include <random>

#include "swf/render/Renderer.h"

namespace {

using namespace swf;

constexpr int kWidth = 1280, kHeight = 720, kShapes = 1500;

// A closed blob of four quadratic curves around the origin, radius `r` twips.
std::shared_ptr<ShapeDefinition> makeBlob(std::mt19937& rng, double r, bool radial) {
    auto shape = std::make_shared<ShapeDefinition>();
    std::uniform_real_distribution<double> wobble(0.7, 1.3);
    std::uniform_int_distribution<int> channel(0, 255);
    FillStyle fill;
    fill.kind = radial ? FillKind::RadialGradient : FillKind::LinearGradient;
    const double s = 2 * r / 32768.0;
    fill.matrix = radial ? Matrix::scale(s / 2, s / 2) : Matrix{s * 0.7, s * 0.7, -s * 0.7, s * 0.7, 0, 0};
    for (uint8_t ratio : {uint8_t(0), uint8_t(128), uint8_t(255)})
        fill.gradient.stops.push_back({ratio, Rgba{uint8_t(channel(rng)), uint8_t(channel(rng)),
                                                   uint8_t(channel(rng)), 255}});
    shape->styleTables.push_back({{fill}, {}});
    StyledPath path;
    path.fill1 = 1;
    Point corners[4], controls[4];
    for (int i = 0; i < 4; ++i) {
        const double a = i * M_PI / 2, m = a + M_PI / 4;
        corners[i] = {std::round(r * std::cos(a)), std::round(r * std::sin(a))};
        const double k = 1.4 * r * wobble(rng);
        controls[i] = {std::round(k * std::cos(m)), std::round(k * std::sin(m))};
    }
    for (int i = 0; i < 4; ++i) path.edges.push_back({corners[i], controls[i], corners[(i + 1) % 4], true});
    shape->paths.push_back(std::move(path));
    const int32_t b = int32_t(1.5 * r);
    shape->bounds = shape->edgeBounds = {-b, b, -b, b};
    return shape;
}

DrawList makeScene() {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> x(0, kWidth * 20.0), y(0, kHeight * 20.0);
    std::uniform_real_distribution<double> radius(10 * 20.0, 30 * 20.0), angle(0, 2 * M_PI);
    DrawList list;
    list.background = {30, 30, 40, 255};
    for (int i = 0; i < kShapes; ++i) {
        DrawItem item;
        item.kind = DrawItem::Kind::Shape;
        item.shape = makeBlob(rng, radius(rng), i % 2 == 1);
        const double t = angle(rng);
        item.matrix = {std::cos(t), std::sin(t), -std::sin(t), std::cos(t), x(rng), y(rng)};
        list.items.push_back(std::move(item));
    }
    return list;
}

const char* qualityName(int64_t q) { return q == 0 ? "Low" : q == 1 ? "Medium" : "High"; }

RenderContext contextFor(int64_t quality) {
    RenderContext ctx;
    ctx.stageToPixels = Matrix::scale(1.0 / 20, 1.0 / 20);
    ctx.quality = static_cast<Quality>(quality);
    return ctx;
}

// A still frame drawn again and again: the steady state of a static scene.
void BM_RenderStill(benchmark::State& state) {
    static const DrawList scene = makeScene();
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    const RenderContext ctx = contextFor(state.range(0));
    renderer.render(scene, ctx, target);  // warm the caches
    for (auto _ : state) {
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(qualityName(state.range(0)));
}
BENCHMARK(BM_RenderStill)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every shape moves by a fraction of a pixel each frame: shapes sit on a
// quarter-pixel grid, so images made for earlier frames come back into use.
void BM_RenderMoving(benchmark::State& state) {
    static const DrawList still = makeScene();
    DrawList scene = still;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    const RenderContext ctx = contextFor(state.range(0));
    renderer.render(scene, ctx, target);
    for (auto _ : state) {
        for (DrawItem& item : scene.items) item.matrix.tx += 7;  // 0.35 px
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(qualityName(state.range(0)));
}
BENCHMARK(BM_RenderMoving)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every shape turns a little each frame, so nothing drawn in an earlier frame
// can be reused: every shape is filled again (the worst case).
void BM_RenderTurning(benchmark::State& state) {
    static const DrawList still = makeScene();
    DrawList scene = still;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    const RenderContext ctx = contextFor(state.range(0));
    const double c = std::cos(0.01), s = std::sin(0.01);
    for (auto _ : state) {
        for (DrawItem& item : scene.items) {
            Matrix& m = item.matrix;
            m = Matrix{c * m.a - s * m.b, s * m.a + c * m.b, c * m.c - s * m.d, s * m.c + c * m.d, m.tx, m.ty};
        }
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(qualityName(state.range(0)));
}
BENCHMARK(BM_RenderTurning)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame of every shape (paths and brushes built on the way).
void BM_RenderCold(benchmark::State& state) {
    static const DrawList scene = makeScene();
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const RenderContext ctx = contextFor(1);
    for (auto _ : state) {
        Renderer renderer;
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_RenderCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
