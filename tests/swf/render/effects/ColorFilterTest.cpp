// Colour matrix and convolution against float references on straight colour.
#include <gtest/gtest.h>

#include "swf/render/effects/ApplyFilters.h"
#include "tests/swf/render/effects/EffectsReference.h"

using namespace effectstest;
using namespace swf::effects;

namespace {

// Straight channels (0..255) of a premultiplied pixel.
std::array<float, 4> straightOf(Px p) {
    // Zero alpha gives all-zero straight colour, which avoids a division by zero. As an example,
    // premultiplied r = 0.25 at a = 0.5 becomes a straight value of 127.5.
    if (p.a <= 0) return {0, 0, 0, 0};
    return {p.r / p.a * 255, p.g / p.a * 255, p.b / p.a * 255, p.a * 255};
}

Px fromStraight(std::array<float, 4> c) {
    // Each straight channel is clamped to 0..255 and scaled to 0..1. straight() then premultiplies
    // the colour by the resulting alpha.
    for (float& v : c) v = std::clamp(v, 0.0f, 255.0f) / 255;
    return straight(c[0], c[1], c[2], c[3]);
}

// Each output channel is computed from one row of the 4x5 matrix. The first four entries weight
// straight R, G, B and A, and the fifth is an offset in 0..255 units. For example, row 0 of "swap
// and offset" is {0,0,1,0,20}, so the output red is the input blue plus 20.
Image colorMatrixReference(const Image& src, const std::array<float, 20>& m) {
    Image out(src.width, src.height);
    for (size_t i = 0; i < src.px.size(); ++i) {
        const auto c = straightOf(src.px[i]);
        std::array<float, 4> o{};
        for (size_t row = 0; row < 4; ++row) {
            o[row] = m[row * 5 + 4];
            for (size_t k = 0; k < 4; ++k) o[row] += m[row * 5 + k] * c[k];
        }
        out.px[i] = fromStraight(o);
    }
    return out;
}

Image convolutionReference(const Image& src, const swf::ConvolutionFilter& f) {
    Image out(src.width, src.height);
    // A divisor of zero is treated as 1, so the "edge, divisor zero" case sums its taps undivided.
    const float divisor = f.divisor == 0 ? 1 : f.divisor;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            std::array<float, 4> sum{};
            for (int j = 0; j < f.rows; ++j)
                for (int i = 0; i < f.columns; ++i) {
                    // The kernel is centred at columns/2 and rows/2. A 2-column kernel therefore
                    // reads x-1 and x. A 4-row kernel reads y-2 through y+1.
                    int sx = x + i - f.columns / 2, sy = y + j - f.rows / 2;
                    // Taps that fall outside the image use defaultColor as straight 0..255
                    // channels. This holds only when clamp is off.
                    std::array<float, 4> c{float(f.defaultColor.r), float(f.defaultColor.g), float(f.defaultColor.b),
                                           float(f.defaultColor.a)};
                    const bool inside = sx >= 0 && sy >= 0 && sx < src.width && sy < src.height;
                    // With clamp on, an outside tap reads the nearest edge pixel instead of the
                    // default colour.
                    if (inside || f.clamp) {
                        sx = std::clamp(sx, 0, src.width - 1);
                        sy = std::clamp(sy, 0, src.height - 1);
                        c = straightOf(src.at(sx, sy));
                    }
                    for (size_t k = 0; k < 4; ++k) sum[k] += f.matrix[size_t(j * f.columns + i)] * c[k];
                }
            // The sum is divided first, and then the bias is added in 0..255 units.
            for (float& s : sum) s = s / divisor + f.bias;
            // preserveAlpha replaces the convolved alpha with the source pixel's own alpha.
            if (f.preserveAlpha) sum[3] = src.at(x, y).a * 255;
            out.at(x, y) = fromStraight(sum);
        }
    return out;
}

}  // namespace

TEST(ColorMatrixFilter, MatchesTheReference) {
    const std::pair<const char*, std::array<float, 20>> cases[] = {
        {"identity", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {"grey", {0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0, 0, 0, 1, 0}},
        {"swap and offset", {0, 0, 1, 0, 20, 1, 0, 0, 0, -40, 0, 1, 0, 0, 100, 0, 0, 0, 1, 0}},
        {"alpha halved, brighter", {1.5f, 0, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 0.5f, 0}},
        {"alpha from red", {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
    };
    const Image content = quantized(sampleContent(20, 16, 2, 2, 16, 13));
    for (const auto& [name, m] : cases) {
        LayerPixels layer = toLayer(content);
        swf::ColorMatrixFilter f;
        f.matrix = m;
        const FilteredLayer out = applyFilter(layer.view(), f, {});
        EXPECT_EQ(out.offsetX, 0);
        // Rounding to straight colour and back allows a difference of up to two units from the
        // reference.
        EXPECT_LE(maxDifference(out.pixels, colorMatrixReference(content, m)), 2) << name;
        EXPECT_TRUE(validPremultiplied(out.pixels)) << name;
    }
}

TEST(ConvolutionFilter, MatchesTheReference) {
    auto make = [](uint8_t cols, uint8_t rows, std::vector<float> m, float divisor, float bias, bool clamp,
                   bool preserveAlpha) {
        swf::ConvolutionFilter f;
        f.columns = cols;
        f.rows = rows;
        f.matrix = std::move(m);
        f.divisor = divisor;
        f.bias = bias;
        f.clamp = clamp;
        f.preserveAlpha = preserveAlpha;
        f.defaultColor = {40, 200, 90, 128};
        return f;
    };
    const std::pair<const char*, swf::ConvolutionFilter> cases[] = {
        {"sharpen", make(3, 3, {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0, true, true)},
        {"box with bias", make(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 30, true, false)},
        {"default colour outside", make(3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0, false, false)},
        {"edge, divisor zero", make(5, 1, {-1, 0, 2, 0, -1}, 0, 0, true, true)},
        {"even, lopsided", make(2, 4, {0.5f, 0, 0, 0.25f, 0, 0, 0.25f, 0}, 1, -10, false, true)},
    };
    // The content spans columns 0..14 and rows 1..12 of an 18x14 image. It therefore touches the
    // left edge, so clamp and the default colour both come into play there.
    const Image content = quantized(sampleContent(18, 14, 0, 1, 14, 12));
    for (const auto& [name, f] : cases) {
        LayerPixels layer = toLayer(content);
        const FilteredLayer out = applyFilter(layer.view(), f, {});
        // A convolution must not change the layer's size.
        ASSERT_EQ(out.pixels.width, 18) << name;
        EXPECT_LE(maxDifference(out.pixels, convolutionReference(content, f)), 2) << name;
        EXPECT_TRUE(validPremultiplied(out.pixels)) << name;
    }
}

TEST(ConvolutionFilter, EmptyOrMismatchedMatrixPassesThrough) {
    const Image content = quantized(sampleContent(10, 10, 1, 1, 8, 8));
    LayerPixels layer = toLayer(content);
    swf::ConvolutionFilter f;
    f.columns = 3;
    f.rows = 3;
    // The matrix holds 2 entries where 3x3 needs 9. The filter leaves the pixels untouched, just
    // as it does for an empty matrix with zero columns.
    f.matrix = {1, 2};  // not 3x3
    EXPECT_EQ(applyFilter(layer.view(), f, {}).pixels.pixels, layer.pixels);
    f.columns = 0;
    f.matrix.clear();
    EXPECT_EQ(applyFilter(layer.view(), f, {}).pixels.pixels, layer.pixels);
}
