// Blend modes against a float reference of the separable blend equation on
// straight colour, and against ImageMagick's -compose for the modes it shares.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "swf/render/effects/BlendModes.h"
#include "tests/swf/render/effects/EffectsReference.h"

using namespace effectstest;
using namespace swf::effects;
using swf::BlendMode;

namespace {

// B(s, d) on straight colour; nothing for the modes that are not separable.
std::function<float(float, float)> blendFunction(BlendMode m) {
    // Returns the per-channel blend term B on straight (unpremultiplied) colour. Layer blends like
    // Normal. Alpha, Erase and Invert get an empty function, because blendReference handles them
    // before calling B.
    switch (m) {
        case BlendMode::Normal:
        case BlendMode::Layer: return [](float s, float) { return s; };
        case BlendMode::Multiply: return [](float s, float d) { return s * d; };
        case BlendMode::Screen: return [](float s, float d) { return s + d - s * d; };
        case BlendMode::Lighten: return [](float s, float d) { return std::max(s, d); };
        case BlendMode::Darken: return [](float s, float d) { return std::min(s, d); };
        case BlendMode::Difference: return [](float s, float d) { return std::abs(s - d); };
        // Add clamps at 1. Subtract takes the source from the destination and clamps at 0.
        case BlendMode::Add: return [](float s, float d) { return std::min(1.0f, s + d); };
        case BlendMode::Subtract: return [](float s, float d) { return std::max(0.0f, d - s); };
        case BlendMode::HardLight:
            return [](float s, float d) { return s <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d); };
        // Overlay is HardLight with the roles swapped: the threshold tests the destination instead
        // of the source.
        case BlendMode::Overlay:
            return [](float s, float d) { return d <= 0.5f ? 2 * s * d : 1 - 2 * (1 - s) * (1 - d); };
        default: return {};
    }
}

Px blendReference(Px s, Px d, BlendMode m) {
    // Alpha and Erase ignore the source colour. They scale the whole destination by the source
    // alpha, or by one minus it.
    if (m == BlendMode::Alpha) return {d.r * s.a, d.g * s.a, d.b * s.a, d.a * s.a};
    if (m == BlendMode::Erase) return {d.r * (1 - s.a), d.g * (1 - s.a), d.b * (1 - s.a), d.a * (1 - s.a)};
    if (m == BlendMode::Invert) {
        // d.a - dc is the premultiplied inverse of the destination channel. It is mixed in by
        // source alpha, and the destination alpha is kept.
        auto ch = [&](float dc) { return s.a * (d.a - dc) + (1 - s.a) * dc; };
        return {ch(d.r), ch(d.g), ch(d.b), d.a};
    }
    const auto B = blendFunction(m);
    auto ch = [&](float sc, float dc) {
        // A fully transparent pixel has no straight colour, so 0 is used instead of dividing by
        // zero. Its term is multiplied by that zero alpha anyway.
        const float cs = s.a > 0 ? sc / s.a : 0, cd = d.a > 0 ? dc / d.a : 0;
        return (1 - d.a) * sc + (1 - s.a) * dc + s.a * d.a * B(cs, cd);
    };
    // The result alpha is the union of the two coverages.
    return {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), s.a + d.a - s.a * d.a};
}

// Every pairing of a few colours and coverages: src varies along x, dst along y.
std::vector<Px> samplePixels() {
    // Six colours times five alphas gives 30 samples. Alpha 0 is included, to exercise the
    // division guard.
    const float colors[][3] = {{1, 0, 0}, {0.2f, 0.6f, 1}, {0.5f, 0.5f, 0.5f},
                               {0, 0, 0}, {1, 1, 1},       {0.9f, 0.8f, 0.1f}};
    const float alphas[] = {1, 0.75f, 0.4f, 0.1f, 0};
    std::vector<Px> out;
    for (const auto& c : colors)
        for (float a : alphas) out.push_back(straight(c[0], c[1], c[2], a));
    return out;
}

const BlendMode kAllModes[] = {BlendMode::Normal,   BlendMode::Layer,   BlendMode::Multiply, BlendMode::Screen,
                               BlendMode::Lighten,  BlendMode::Darken,  BlendMode::Difference, BlendMode::Add,
                               BlendMode::Subtract, BlendMode::Invert,  BlendMode::Alpha,    BlendMode::Erase,
                               BlendMode::Overlay,  BlendMode::HardLight};

}  // namespace

// A 30 by 30 grid pairs every source sample with every destination sample.
TEST(BlendModes, EveryModeMatchesTheReference) {
    const std::vector<Px> samples = samplePixels();
    const int n = int(samples.size());
    Image src(n, n), dst(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            src.at(x, y) = samples[size_t(x)];
            dst.at(x, y) = samples[size_t(y)];
        }
    // Both images are quantised so the reference sees the same 8-bit values the layers hold.
    src = quantized(src);
    dst = quantized(dst);
    for (BlendMode m : kAllModes) {
        LayerPixels s = toLayer(src), d = toLayer(dst);
        // The source is composited into d in place; d is then compared with the float result.
        compositeLayer(d.view(), s.view(), 0, 0, m);
        Image expected(n, n);
        for (size_t i = 0; i < expected.px.size(); ++i) expected.px[i] = blendReference(src.px[i], dst.px[i], m);
        EXPECT_LE(maxDifference(d, expected), 1) << int(m);
        EXPECT_TRUE(validPremultiplied(d)) << int(m);
    }
}

TEST(BlendModes, OpacityPositionAndClipping) {
    Image dst(8, 8);
    for (auto& p : dst.px) p = straight(0.2f, 0.4f, 0.6f, 1);
    Image src(4, 4);
    for (auto& p : src.px) p = straight(1, 1, 0, 1);
    LayerPixels d = toLayer(dst), s = toLayer(src);
    // The 4 by 4 layer placed at (6, -2) covers columns 6..9 and rows -2..1 of the 8 by 8
    // destination. Clipping leaves columns 6..7 and rows 0..1.
    compositeLayer(d.view(), s.view(), 6, -2, BlendMode::Multiply, 128);  // only a 2x2 corner lands
    // Opacity 128 is applied by scaling every premultiplied channel of the opaque yellow source by
    // 128 / 255.
    const float o = 128 / 255.0f;
    Image expected = dst;
    for (int y = 0; y < 2; ++y)
        for (int x = 6; x < 8; ++x) expected.at(x, y) = blendReference({o, o, 0, o}, dst.at(x, y), BlendMode::Multiply);
    EXPECT_LE(maxDifference(d, expected), 1);
}

TEST(BlendModes, AlphaAndEraseActOnTheEnclosingLayer) {
    // The enclosing layer is opaque blue; a child with a soft alpha edge sits in its middle.
    Image parent(10, 4);
    for (auto& p : parent.px) p = {0, 0, 1, 1};
    Image child(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) child.at(x, y) = straight(1, 0, 0, float(x + 1) / 4);
    child = quantized(child);

    LayerPixels alpha = toLayer(parent), c = toLayer(child);
    compositeLayer(alpha.view(), c.view(), 3, 0, BlendMode::Alpha);
    LayerPixels erase = toLayer(parent);
    compositeLayer(erase.view(), c.view(), 3, 0, BlendMode::Erase);
    for (int x = 0; x < 10; ++x) {
        // Outside columns 3..6 the child contributes alpha 0. Alpha then clears the parent there,
        // and Erase leaves it whole.
        const float a = x >= 3 && x < 7 ? child.at(x - 3, 0).a : 0;
        EXPECT_NEAR(float(alpha.pixels[size_t(x)] >> 24), 255 * a, 1) << x;        // kept where the child is
        EXPECT_NEAR(float(erase.pixels[size_t(x)] >> 24), 255 * (1 - a), 1) << x;  // cut where it is
        // The red child adds no red, because Alpha only rescales the blue destination.
        EXPECT_EQ((alpha.pixels[size_t(x)] >> 16) & 255, 0u);                       // no colour of its own
    }
}

TEST(BlendModes, NestedLayersCompositeTwice) {
    // Stage: opaque grey. Parent layer: a translucent green square, with a child
    // layer multiplied into it and another child erasing a strip; the parent then
    // goes onto the stage with Screen at 60% opacity.
    const int n = 12;
    Image stage(n, n), parent(n, n), multiplied(6, 6), eraser(n, 2);
    for (auto& p : stage.px) p = straight(0.5f, 0.5f, 0.5f, 1);
    for (int y = 1; y < 11; ++y)
        for (int x = 1; x < 11; ++x) parent.at(x, y) = straight(0.1f, 0.9f, 0.3f, 0.8f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) multiplied.at(x, y) = straight(1, float(x) / 5, 0.5f, float(y + 2) / 8);
    // Premultiplied with zero colour: only its 0.5 alpha matters to Erase.
    for (auto& p : eraser.px) p = {0, 0, 0, 0.5f};
    stage = quantized(stage), parent = quantized(parent), multiplied = quantized(multiplied);
    eraser = quantized(eraser);

    LayerPixels s = toLayer(stage), p = toLayer(parent), m = toLayer(multiplied), e = toLayer(eraser);
    // Both children go into the parent before the parent goes onto the stage. The reference below
    // follows the same order.
    compositeLayer(p.view(), m.view(), 4, 3, BlendMode::Multiply);
    compositeLayer(p.view(), e.view(), 0, 9, BlendMode::Erase);
    // An opacity of 153 is 60% of 255.
    compositeLayer(s.view(), p.view(), 0, 0, BlendMode::Screen, 153);

    Image ref = parent;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            Px& q = ref.at(x + 4, y + 3);
            q = blendReference(multiplied.at(x, y), q, BlendMode::Multiply);
        }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < n; ++x) {
            Px& q = ref.at(x, y + 9);
            q = blendReference(eraser.at(x, y), q, BlendMode::Erase);
        }
    Image expected(n, n);
    const float o = 153 / 255.0f;
    for (size_t i = 0; i < expected.px.size(); ++i) {
        const Px q = ref.px[i];
        // Parent opacity scales all premultiplied channels before the Screen blend onto the stage.
        expected.px[i] = blendReference({q.r * o, q.g * o, q.b * o, q.a * o}, stage.px[i], BlendMode::Screen);
    }
    // Two levels are allowed, since the parent is rounded to 8 bits between the two composites.
    EXPECT_LE(maxDifference(s, expected), 2);
}

TEST(BlendModes, AgreeWithImageMagick) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert not found";
    // Opaque images: IM's compose operators agree with the definitions there.
    const int n = 32;
    QImage src(n, n, QImage::Format_ARGB32), dst(n, n, QImage::Format_ARGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Every channel stays within 0..255 for n = 32 (at most 248 and at least 7), so no
            // value wraps. All pixels are opaque.
            src.setPixel(x, y, qRgb(x * 8, 255 - y * 8, (x * y) % 256));
            dst.setPixel(x, y, qRgb(y * 8, (x * 5 + 40) % 256, 200 - x * 3));
        }
    // The process id keeps concurrent runs from sharing files.
    const auto dir = std::filesystem::temp_directory_path() / ("quorvi-blend-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string s = (dir / "src.png").string(), d = (dir / "dst.png").string();
    ASSERT_TRUE(src.save(QString::fromStdString(s)));
    ASSERT_TRUE(dst.save(QString::fromStdString(d)));
    const std::pair<BlendMode, const char*> modes[] = {
        {BlendMode::Normal, "Over"},         {BlendMode::Multiply, "Multiply"}, {BlendMode::Screen, "Screen"},
        {BlendMode::Lighten, "Lighten"},     {BlendMode::Darken, "Darken"},     {BlendMode::Difference, "Difference"},
        {BlendMode::Overlay, "Overlay"},     {BlendMode::HardLight, "HardLight"}, {BlendMode::Add, "LinearDodge"},
    };
    auto outFile = [&](const char* name) { return (dir / (std::string(name) + ".png")).string(); };
    // Each parenthesised group clones the destination and composites the source onto it with the
    // named operator. It writes that result and deletes the clone. The final null: output discards
    // the base image.
    std::string cmd = "convert '" + d + "'";  // one run writes every mode
    for (const auto& [mode, name] : modes)
        cmd += " \\( '" + d + "' '" + s + "' -compose " + name + " -composite -write '" + outFile(name) +
               "' +delete \\)";
    cmd += " null:";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const auto& [mode, name] : modes) {
        const QImage im =
            QImage(QString::fromStdString(outFile(name))).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(im.size(), src.size()) << name;
        QImage ours = dst.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage layer = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The premultiplied QImage bytes are wrapped as pixel buffers. The stride is bytesPerLine
        // / 4, measured in pixels.
        compositeLayer(PixelBuffer{n, n, ours.bytesPerLine() / 4, reinterpret_cast<uint32_t*>(ours.bits())},
                       PixelBuffer{n, n, layer.bytesPerLine() / 4, reinterpret_cast<uint32_t*>(layer.bits())}, 0, 0,
                       mode);
        int worst = 0;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const QRgb a = ours.pixel(x, y), b = im.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        // At most one level of difference is allowed, in any of the four channels.
        EXPECT_LE(worst, 1) << name;
    }
    std::filesystem::remove_all(dir);
}
