// Rendering speed: a frame of 1,500 gradient-filled curved shapes at 1280x720,
// a masked frame, and playback of a small character over a complex still
// background. Every case runs on both back ends (second argument: 0 compound,
// 1 the QPainter one) so the ratio comes out of one run. Both draw on more
// than one thread: wall-clock time is what counts; the CPU column is the whole
// process's (all threads), steadier than wall time on a busy machine.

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

std::string label(const benchmark::State& state) {
    return qualityName(state.range(0));
}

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
    state.SetLabel(label(state));
}
BENCHMARK(BM_RenderStill)->ArgsProduct({{0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Every shape moves by a fraction of a pixel each frame: shapes sit on a
// quarter-pixel grid, so images made for earlier frames come back into use.
void BM_RenderMoving(benchmark::State& state) {
    static const DrawList still = makeScene();
    DrawList scene = still;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    const RenderContext ctx = contextFor(state.range(0));
    // One cycle of sub-pixel offsets first (20 frames move 7 px): the steady state is measured.
    for (int frame = 0; frame < 21; ++frame) {
        for (DrawItem& item : scene.items) item.matrix.tx += 7;
        renderer.render(scene, ctx, target);
    }
    for (auto _ : state) {
        for (DrawItem& item : scene.items) item.matrix.tx += 7;  // 0.35 px
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_RenderMoving)->ArgsProduct({{0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Every `every`-th shape turns a little each frame, so what was drawn of it
// in an earlier frame cannot be reused: it is filled again.
void renderTurning(benchmark::State& state, size_t every) {
    static const DrawList still = makeScene();
    DrawList scene = still;
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    const RenderContext ctx = contextFor(state.range(0));
    renderer.render(scene, ctx, target);  // the still shapes' first frame
    const double c = std::cos(0.01), s = std::sin(0.01);
    for (auto _ : state) {
        for (size_t i = 0; i < scene.items.size(); i += every) {
            Matrix& m = scene.items[i].matrix;
            m = Matrix{c * m.a - s * m.b, s * m.a + c * m.b, c * m.c - s * m.d, s * m.c + c * m.d, m.tx, m.ty};
        }
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(label(state));
}

// All 1,500 shapes turn: every shape is filled again (the worst case).
void BM_RenderTurning(benchmark::State& state) { renderTurning(state, 1); }
BENCHMARK(BM_RenderTurning)->ArgsProduct({{0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// 300 of the 1,500 shapes turn, the rest stand still (a busy animated frame).
void BM_RenderTurningSome(benchmark::State& state) { renderTurning(state, kShapes / 300); }
BENCHMARK(BM_RenderTurningSome)->ArgsProduct({{0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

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
    state.SetLabel(label(state));
}
BENCHMARK(BM_RenderCold)->ArgsProduct({{1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A square of 30 x 30 cells (each its own fill style) masking the heavy scene.
DrawList makeMaskedScene() {
    DrawList list = makeScene();
    auto mask = std::make_shared<ShapeDefinition>();
    StyleTable table;
    std::vector<StyledPath> paths;
    constexpr int kCells = 30;
    const double cell = 20.0 * 20;  // 20 px
    for (int i = 0; i < kCells * kCells; ++i) {
        FillStyle f;
        f.color = {uint8_t(i), 0, 0, 255};
        table.fills.push_back(f);
        const double x0 = 40 * 20 + (i % kCells) * cell, y0 = 20 * 20 + (i / kCells) * cell;
        StyledPath p;
        p.fill1 = uint32_t(i + 1);
        p.edges = {{{x0, y0}, {}, {x0 + cell, y0}, false}, {{x0 + cell, y0}, {}, {x0 + cell, y0 + cell}, false},
                   {{x0 + cell, y0 + cell}, {}, {x0, y0 + cell}, false}, {{x0, y0 + cell}, {}, {x0, y0}, false}};
        paths.push_back(std::move(p));
    }
    mask->styleTables.push_back(std::move(table));
    mask->paths = std::move(paths);
    DrawItem begin, end, pop, cells;
    begin.kind = DrawItem::Kind::BeginMask;
    end.kind = DrawItem::Kind::EndMaskShapes;
    pop.kind = DrawItem::Kind::PopMask;
    cells.shape = mask;
    list.items.insert(list.items.begin(), {begin, cells, end});
    list.items.push_back(pop);
    return list;
}

// Every shape turns (nothing can be reused) under a mask of 900 cells.
void BM_RenderMaskedTurning(benchmark::State& state) {
    DrawList scene = makeMaskedScene();
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    const RenderContext ctx = contextFor(state.range(0));
    const double c = std::cos(0.01), s = std::sin(0.01);
    for (auto _ : state) {
        for (DrawItem& item : scene.items) {
            if (item.kind != DrawItem::Kind::Shape || item.shape == scene.items[1].shape) continue;
            Matrix& m = item.matrix;
            m = Matrix{c * m.a - s * m.b, s * m.a + c * m.b, c * m.c - s * m.d, s * m.c + c * m.d, m.tx, m.ty};
        }
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_RenderMaskedTurning)->ArgsProduct({{1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Playback: the heavy scene stands still and one small shape moves across
// it; the target keeps the last frame, as in the player.
void BM_PlaybackSmallMover(benchmark::State& state) {
    DrawList scene = makeScene();
    std::mt19937 rng(99);
    DrawItem mover;
    mover.shape = makeBlob(rng, 15 * 20.0, true);
    mover.matrix = Matrix::translate(100 * 20, 300 * 20);
    scene.items.push_back(mover);
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    RenderContext ctx = contextFor(state.range(0));
    ctx.incremental = true;
    renderer.render(scene, ctx, target);
    for (auto _ : state) {
        DrawItem& m = scene.items.back();
        m.matrix.tx += 3 * 20;
        if (m.matrix.tx > 1200 * 20) m.matrix.tx = 100 * 20;
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_PlaybackSmallMover)->ArgsProduct({{1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Playback of a frame where nothing changed.
void BM_PlaybackUnchanged(benchmark::State& state) {
    static const DrawList scene = makeScene();
    QImage target(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    Renderer renderer;
    RenderContext ctx = contextFor(state.range(0));
    ctx.incremental = true;
    renderer.render(scene, ctx, target);
    for (auto _ : state) {
        renderer.render(scene, ctx, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_PlaybackUnchanged)->ArgsProduct({{1}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
