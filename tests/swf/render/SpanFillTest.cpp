// Span fillers against plain definitions: the gradient loops are branch-free
// and filled in chunks, and must land on the same table entry as floor / wrap
// / mirror would, on both sides of the gradient square and across chunk
// boundaries; blending eight pixels at a time must round as one at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "swf/render/Paint.h"
#include "swf/render/PixelOps.h"

namespace swf {
namespace {

constexpr int kTable = GradientTable::kSize;

// Reference index for a position in table units. Pad clamps, so -3.2 gives 0 and kTable + 5 gives
// kTable - 1. Repeat takes floor(x) modulo kTable even below zero, so -1 gives kTable - 1. Reflect
// takes it modulo 2 * kTable and mirrors the upper half, so kTable gives kTable - 1 and the
// indices run back down.
int referenceIndex(float x, SpreadMode spread) {
    const float f = std::floor(x);
    switch (spread) {
    case SpreadMode::Pad: return x < 0 ? 0 : x >= kTable ? kTable - 1 : int(x);
    case SpreadMode::Repeat: return int(f - kTable * std::floor(f / kTable));
    case SpreadMode::Reflect: {
        const int k = int(f - 2 * kTable * std::floor(f / (2 * kTable)));  // 0 .. 511
        return k < kTable ? k : 2 * kTable - 1 - k;
    }
    }
    // Reached only for a mode outside the three. Since -1 matches no output, such a mode would
    // count every pixel as wrong.
    return -1;
}

// A table whose entries name their own index.
std::shared_ptr<GradientTable> indexTable() {
    auto t = std::make_shared<GradientTable>();
    for (int i = 0; i < kTable; ++i) t->colours[size_t(i)] = uint32_t(i);
    return t;
}

TEST(SpanFill, GradientIndicesFollowTheSpreadModeEverywhere) {
    struct Case {
        PaintSource::Kind kind;
        SpreadMode spread;
    };
    const Case cases[] = {
        {PaintSource::Kind::Linear, SpreadMode::Pad},     {PaintSource::Kind::Linear, SpreadMode::Repeat},
        {PaintSource::Kind::Linear, SpreadMode::Reflect}, {PaintSource::Kind::Radial, SpreadMode::Pad},
        {PaintSource::Kind::Radial, SpreadMode::Repeat},  {PaintSource::Kind::Radial, SpreadMode::Reflect},
    };
    const auto table = indexTable();
    for (const Case& c : cases) {
        PaintSource source;
        source.kind = c.kind;
        source.spread = c.spread;
        source.table = table;
        // About 3.7 gradient widths over 700 px, starting 1.3 widths left of the square.
        Paint paint;
        paint.source = &source;
        paint.a = 0.0107;
        paint.b = 0.0031;
        paint.tx = -2.6;
        paint.ty = -0.4;
        const int x = 3, y = 5, len = 700;
        // The filler value matches no index, so any pixel that generate leaves unwritten counts as
        // wrong.
        std::vector<uint32_t> out(len, 0xDEADBEEF);
        paint.generate(out.data(), x, y, len);
        // Gradient coordinates are taken at the pixel centre, (x + 0.5, y + 0.5), through the
        // paint's affine coefficients.
        const double u0 = paint.a * (x + 0.5) + paint.c * (y + 0.5) + paint.tx;
        const double v0 = paint.b * (x + 0.5) + paint.d * (y + 0.5) + paint.ty;
        int wrong = 0;
        for (int i = 0; i < len; ++i) {
            float pos;
            if (c.kind == PaintSource::Kind::Linear) {
                // The linear position maps u from -1..1 onto 0..kTable, so u = -1 gives 0 and u =
                // 1 gives kTable. It is stepped in float as start plus i times the step.
                pos = float((u0 + 1) * 0.5 * kTable) + float(i) * float(paint.a * 0.5 * kTable);
            } else {
                const float px = float(u0) + float(i) * float(paint.a), py = float(v0) + float(i) * float(paint.b);
                // The radial position is the distance from the gradient origin scaled by kTable,
                // so a distance of 1 lands on kTable.
                pos = std::sqrt(px * px + py * py) * kTable;
            }
            if (out[size_t(i)] != uint32_t(referenceIndex(pos, c.spread))) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "kind " << int(c.kind) << " spread " << int(c.spread);
    }
}

TEST(SpanFill, HugeAndInvalidPositionsStayInTheTable) {
    const auto table = indexTable();
    for (SpreadMode spread : {SpreadMode::Pad, SpreadMode::Repeat, SpreadMode::Reflect}) {
        PaintSource source;
        source.kind = PaintSource::Kind::Linear;
        source.spread = spread;
        source.table = table;
        // Steps of ±1e30 and NaN push positions out of any sensible range, yet every output must
        // still be below kTable.
        for (double step : {1e30, -1e30, std::nan("")}) {
            Paint paint;
            paint.source = &source;
            paint.a = step;
            std::vector<uint32_t> out(40, 0xDEADBEEF);
            paint.generate(out.data(), 0, 0, int(out.size()));
            for (uint32_t v : out) ASSERT_LT(v, uint32_t(kTable));
        }
    }
}

// One channel times a byte over 255, rounded the way the renderer always has.
uint32_t scale(uint32_t x, uint32_t a) {
    const uint32_t t = x * a;
    return (t + (t >> 8) + 128) >> 8;
}

// Premultiplied source-over with coverage: each source channel is scaled by the cover, then each
// destination channel is scaled by 255 minus the scaled alpha. Because source channels never
// exceed alpha, every sum stays within 255.
uint32_t coveredOver(uint32_t src, uint32_t cover, uint32_t dst) {
    uint32_t s[4], out = 0;
    for (int k = 0; k < 4; ++k) s[k] = scale((src >> (8 * k)) & 0xFF, cover);
    for (int k = 0; k < 4; ++k) out |= (s[k] + scale((dst >> (8 * k)) & 0xFF, 255 - s[3])) << (8 * k);
    return out;
}

TEST(SpanFill, BlendingManyPixelsAtOnceRoundsLikeOneAtATime) {
    std::mt19937 rng(5);
    auto pixel = [&] {
        const uint32_t pick = rng() % 4;
        // Alpha is 0 a quarter of the time, 255 a quarter, and random otherwise, so both extremes
        // occur often.
        const uint32_t a = pick == 0 ? 0 : pick == 1 ? 255 : rng() % 256;
        uint32_t p = a << 24;
        for (int k = 0; k < 3; ++k) p |= (rng() % (a + 1)) << (8 * k);  // premultiplied: channel <= alpha
        return p;
    };
    int wrong = 0;
    // Lengths 0 to 40 include the empty span and every remainder modulo 8.
    for (int len = 0; len <= 40; ++len) {
        const size_t n = static_cast<size_t>(len);
        std::vector<uint32_t> src(n), dst(n), a, b;
        std::vector<uint8_t> covers(n);
        for (int i = 0; i < len; ++i) {
            src[size_t(i)] = pixel();
            dst[size_t(i)] = pixel();
            // About a third of the covers are full, and the rest are random bytes.
            covers[size_t(i)] = uint8_t(rng() % 3 == 0 ? 255 : rng() % 256);
        }
        // Both blends start from the same destination, so each can be checked against the
        // one-pixel formula.
        a = b = dst;
        px::blendSpan(a.data(), src.data(), covers.data(), len);
        px::blendSpanOpaqueCover(b.data(), src.data(), len);
        for (size_t i = 0; i < size_t(len); ++i) {
            wrong += a[i] != coveredOver(src[i], covers[i], dst[i]);
            wrong += b[i] != coveredOver(src[i], 255, dst[i]);
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace swf
