// Box blur against a float reference that convolves with the boxes combined
// into one kernel (the definition), instead of sliding sums pass by pass.
#include <gtest/gtest.h>

#include "swf/render/effects/ApplyFilters.h"
#include "swf/render/effects/BoxBlur.h"
#include "tests/swf/render/effects/EffectsReference.h"

using namespace effectstest;
using namespace swf::effects;

// Each case blurs the same quantized sample with a box of width by height, run `passes` times. The
// integer result must stay within one unit per channel of the float reference that convolves with
// all the passes' boxes combined. It must also remain valid premultiplied colour. The cases
// include even widths, which lean left on one pass and right on the next, and one-pixel sides,
// whose reference kernel is just {1}.
TEST(BoxBlur, MatchesTheCombinedKernel) {
    struct Case {
        int width, height, passes;
    };
    const Case cases[] = {{5, 5, 1}, {4, 4, 1}, {4, 6, 2}, {7, 3, 3}, {2, 9, 3}, {10, 1, 2}, {1, 6, 1}};
    for (const Case& c : cases) {
        const Image content = quantized(sampleContent(60, 50, 20, 18, 38, 30));
        LayerPixels layer = toLayer(content);
        boxBlur(layer.view(), BoxBlurSize{c.width, c.height, c.passes});
        const Image expected = blurImage(content, c.width, c.height, c.passes);
        EXPECT_LE(maxDifference(layer, expected), 1) << c.width << "x" << c.height << " q" << c.passes;
        EXPECT_TRUE(validPremultiplied(layer));
    }
}

// A single opaque pixel sits at the centre of a 41x41 layer. After the blur, the summed alpha must
// stay within 10% of 255, because rounding can lose or gain a little. No pixel with non-zero alpha
// may lie farther from (20, 20) than reachX or reachY.
TEST(BoxBlur, KeepsTheTotalAndSpreadsAsFarAsTheReach) {
    Image content(41, 41);
    content.at(20, 20) = {1, 1, 1, 1};
    LayerPixels layer = toLayer(content);
    const BoxBlurSize size{5, 3, 3};
    boxBlur(layer.view(), size);
    double total = 0;
    // The bounds start past opposite edges, so the first pixel with non-zero alpha sets all four
    // of them.
    int x0 = 41, x1 = -1, y0 = 41, y1 = -1;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            // Alpha is the top byte of the ARGB word.
            const uint32_t a = layer.pixels[size_t(y) * 41 + size_t(x)] >> 24;
            total += a;
            if (a) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    EXPECT_NEAR(total, 255, 255 * 0.1);
    EXPECT_GE(x0, 20 - size.reachX());
    EXPECT_LE(x1, 20 + size.reachX());
    EXPECT_GE(y0, 20 - size.reachY());
    EXPECT_LE(y1, 20 + size.reachY());
}

TEST(BoxBlur, TwoThreadsGiveWhatOneGives) {
    // The same pattern blurred in a small image (one thread) and in the middle
    // of one large enough to be split.
    const Image small = quantized(sampleContent(60, 60, 20, 20, 40, 40));
    // 420 * 420 = 176400 pixels, and the assertion checks that this is enough for the blur to be
    // split. The shift of 180 places the 60x60 pattern at 180..239. The pattern's content lies at
    // 20..40, so it has a 20-pixel transparent border in both images. The thread split should then
    // be the only difference, which is why every pixel is compared exactly.
    const int big = 420, shift = 180;
    ASSERT_GE(int64_t(big) * big, kTwoThreadPixels);
    Image large(big, big);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) large.at(x + shift, y + shift) = small.at(x, y);
    LayerPixels a = toLayer(small), b = toLayer(large);
    const BoxBlurSize size{7, 6, 3};
    boxBlur(a.view(), size);
    boxBlur(b.view(), size);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(a.pixels[size_t(y) * 60 + size_t(x)], b.pixels[size_t(y + shift) * big + size_t(x + shift)])
                << x << "," << y;
}

TEST(BlurFilter, GrowsTheLayerByTheScaledReach) {
    const Image content = quantized(sampleContent(12, 10, 1, 1, 10, 8));
    LayerPixels layer = toLayer(content);
    swf::BlurFilter f;
    f.blurX = 3;
    f.blurY = 2;
    f.passes = 2;
    // blurX 3 * 2 gives a 6-pixel box, which reaches 3 per pass, or 6 over two passes. blurY 2 *
    // 1.5 gives a 3-pixel box, which reaches 1 per pass, or 2 over two passes. The expected sizes
    // follow: 12 + 2*6 = 24 and 10 + 2*2 = 14.
    const FilterScale scale{2, 1.5};  // boxes of 6 and 3 pixels
    const FilteredLayer out = applyFilter(layer.view(), f, scale);
    EXPECT_EQ(out.offsetX, -6);
    EXPECT_EQ(out.offsetY, -2);
    EXPECT_EQ(out.pixels.width, 12 + 12);
    EXPECT_EQ(out.pixels.height, 10 + 4);
    // The reference places the content at (6, 2) in a transparent 24x14 canvas. It round-trips
    // that canvas through integer pixels, then blurs it with the scaled 6x3 box over two passes.
    const Image expected = blurImage(fromLayer(toLayer([&] {
                                         Image grown(24, 14);
                                         for (int y = 0; y < 10; ++y)
                                             for (int x = 0; x < 12; ++x) grown.at(x + 6, y + 2) = content.at(x, y);
                                         return grown;
                                     }())),
                                     6, 3, 2);
    EXPECT_LE(maxDifference(out.pixels, expected), 1);
}

TEST(BlurFilter, NothingToDoForSmallAmountsOrNoPasses) {
    const Image content = quantized(sampleContent(12, 10, 1, 1, 10, 8));
    LayerPixels layer = toLayer(content);
    swf::BlurFilter f;
    // A one-pixel box and zero passes both leave the output pixels identical to the input.
    f.blurX = f.blurY = 0.4;  // rounds to a one-pixel box
    FilteredLayer out = applyFilter(layer.view(), f, {});
    EXPECT_EQ(out.pixels.pixels, layer.pixels);
    f.blurX = f.blurY = 8;
    f.passes = 0;
    out = applyFilter(layer.view(), f, {});
    EXPECT_EQ(out.pixels.pixels, layer.pixels);
}
