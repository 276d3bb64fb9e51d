// Bitmap fills: 1:1 mapping at scale 20, repeating vs clipped (edge pixels
// extended), smoothing by quality, colour transforms, missing bitmaps.

#include <zlib.h>

#include "RenderFixtures.h"
#include "swf/media/BitmapCache.h"

namespace swf::test {
namespace {

// Dictionary id shared by the bitmap definition, every fill and the cache lookup in SetUp.
constexpr uint16_t kBitmapId = 7;
// The bitmap is 4 x 4 texels.
constexpr int kSide = 4;

// Distinct opaque colours, one per bitmap pixel.
Rgba texel(int x, int y) { return {uint8_t(40 + 60 * x), uint8_t(40 + 60 * y), 100, 255}; }

// A movie holding one 4 x 4 DefineBitsLossless2 bitmap (format 5, ARGB).
std::shared_ptr<Movie> movieWithBitmap() {
    // Pixels go in row by row, each as alpha, red, green, blue bytes, the byte order this code
    // writes for lossless format 5.
    std::vector<uint8_t> argb;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const Rgba c = texel(x, y);
            argb.insert(argb.end(), {c.a, c.r, c.g, c.b});
        }
    // compressBound gives the worst-case compressed size, so the buffer is sized for it first.
    // compress then sets size to the actual length, and the second resize trims the buffer to
    // that.
    uLongf size = compressBound(uLong(argb.size()));
    auto bitmap = std::make_shared<BitmapDefinition>();
    bitmap->id = kBitmapId;
    bitmap->format = BitmapFormat::Lossless2;
    bitmap->losslessFormat = 5;
    bitmap->width = bitmap->height = kSide;
    bitmap->data.resize(size);
    compress(bitmap->data.data(), &size, argb.data(), uLong(argb.size()));
    bitmap->data.resize(size);
    auto movie = std::make_shared<Movie>();
    // The definition is stored as a pointer to const in the movie's dictionary, which the cache
    // reads from.
    movie->dictionary[kBitmapId] = std::shared_ptr<const BitmapDefinition>(bitmap);
    return movie;
}

class BitmapFill : public ::testing::Test {
protected:
    void SetUp() override {
        movie_ = movieWithBitmap();
        cache_ = std::make_unique<BitmapCache>(movie_);
        // Checking the decode here means later failures point at filling, not at decoding the
        // bitmap.
        ASSERT_NE(cache_->get(kBitmapId), nullptr) << "the test bitmap does not decode";
    }

    // A shape covering x0..x1, y0..y1 (twips) with the bitmap placed at (200, 200)
    // twips, `twipsPerTexel` twips per bitmap pixel.
    QImage render(FillKind kind, double x1, double y1, double twipsPerTexel = 20,
                  Quality q = Quality::Medium, ColorTransform cx = {}) {
        FillStyle fill;
        fill.kind = kind;
        fill.bitmapId = kBitmapId;
        // Twenty twips make one pixel, so at the default 20 each texel covers one pixel. The
        // 200-twip offset puts the bitmap's corner at pixel (10, 10), where the tests start
        // probing.
        fill.matrix = {twipsPerTexel, 0, 0, twipsPerTexel, 200, 200};
        RenderHarness h(40, 40, q);
        h.ctx.bitmaps = cache_.get();
        return h.render({shapeItem(makeShape({fill}, {styledPath(rectEdges(200, 200, x1, y1), 0, 1)}),
                                   {}, cx)});
    }

    std::shared_ptr<Movie> movie_;
    std::unique_ptr<BitmapCache> cache_;
};

TEST_F(BitmapFill, ScaleTwentyMapsOneTexelToOnePixel) {
    for (FillKind kind : {FillKind::ClippedBitmap, FillKind::RepeatingBitmap,
                          FillKind::NonSmoothedClippedBitmap}) {
        // The shape spans twips 200 to 280, pixels 10 to 14: exactly the 4 x 4 bitmap.
        const QImage img = render(kind, 280, 280, 20, Quality::High);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) ASSERT_TRUE(colorNear(img, 10 + x, 10 + y, texel(x, y), 1));
        // Exactly 16 coloured pixels means nothing is drawn outside the bitmap.
        EXPECT_EQ(countNonWhite(img, 0, 0, 40, 40), kSide * kSide);
    }
}

TEST_F(BitmapFill, RepeatingTilesAndClippedExtendsTheEdges) {
    // The shape is two bitmaps wide and tall.
    const QImage tiled = render(FillKind::RepeatingBitmap, 360, 360);
    const QImage clipped = render(FillKind::ClippedBitmap, 360, 360);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            ASSERT_TRUE(colorNear(tiled, 14 + x, 14 + y, texel(x, y), 1));
            ASSERT_TRUE(colorNear(clipped, 14 + x, 10 + y, texel(kSide - 1, y), 1));  // right edge column
            ASSERT_TRUE(colorNear(clipped, 10 + x, 14 + y, texel(x, kSide - 1), 1));  // bottom edge row
            ASSERT_TRUE(colorNear(clipped, 14 + x, 14 + y, texel(kSide - 1, kSide - 1), 1));  // corner
        }
    // 64 is the whole 8 x 8 px area, extended parts included.
    EXPECT_EQ(countNonWhite(clipped, 0, 0, 40, 40), 64);
}

TEST_F(BitmapFill, SmoothingOnlyAtHighQualityForSmoothedFills) {
    // Magnified four times: smoothing produces colours between texels.
    auto foreignColours = [&](FillKind kind, Quality q) {
        // At 80 twips per texel each texel is 4 x 4 px. The shape ends at 520 twips (pixel 26), so
        // pixels 10 to 25 hold the whole bitmap magnified.
        const QImage img = render(kind, 520, 520, 80, q);
        int n = 0;
        for (int y = 10; y < 26; ++y)
            for (int x = 10; x < 26; ++x) {
                const Rgba p = pixelAt(img, x, y);
                bool known = false;
                for (int ty = 0; ty < kSide; ++ty)
                    for (int tx = 0; tx < kSide; ++tx) known |= p == texel(tx, ty);
                n += !known;
            }
        return n;
    };
    // Over 50 of those 256 pixels must be blends at High quality. Medium quality, or a
    // non-smoothed fill, must give none.
    EXPECT_GT(foreignColours(FillKind::ClippedBitmap, Quality::High), 50);
    EXPECT_EQ(foreignColours(FillKind::ClippedBitmap, Quality::Medium), 0);
    EXPECT_EQ(foreignColours(FillKind::NonSmoothedClippedBitmap, Quality::High), 0);
}

TEST_F(BitmapFill, ColourTransformAppliesToBitmaps) {
    ColorTransform noRed;
    noRed.rMul = 0;
    const QImage tinted = render(FillKind::ClippedBitmap, 280, 280, 20, Quality::Medium, noRed);
    // Pixel (12, 11) shows texel (2, 1). rMul 0 removes red and keeps green and blue.
    EXPECT_TRUE(colorNear(tinted, 12, 11, {0, texel(2, 1).g, 100, 255}, 1));

    ColorTransform half;
    half.aMul = 0.5f;  // alpha only: drawn with half opacity over white
    const QImage faded = render(FillKind::ClippedBitmap, 280, 280, 20, Quality::Medium, half);
    const Rgba t = texel(3, 0);
    // Pixel (13, 10) is texel (3, 0) at half opacity over white, so each channel is (t + 255) / 2,
    // within 2.
    EXPECT_TRUE(colorNear(faded, 13, 10, {uint8_t((t.r + 255) / 2), uint8_t((t.g + 255) / 2),
                                          uint8_t((t.b + 255) / 2), 255}, 2));
}

TEST(BitmapFillMissing, UnknownBitmapOrNoCacheDrawsNothing) {
    FillStyle fill;
    fill.kind = FillKind::RepeatingBitmap;
    // Id 99 is in no dictionary. The first render has no cache attached; the second attaches a
    // cache over an empty movie.
    fill.bitmapId = 99;
    fill.matrix = Matrix::scale(20, 20);
    auto shape = makeShape({fill}, {styledPath(rectEdges(0, 0, 400, 400), 0, 1)});
    RenderHarness h(40, 40);
    EXPECT_EQ(countNonWhite(h.render({shapeItem(shape)}), 0, 0, 40, 40), 0);
    auto movie = std::make_shared<Movie>();
    BitmapCache cache(movie);
    h.ctx.bitmaps = &cache;
    EXPECT_EQ(countNonWhite(h.render({shapeItem(shape)}), 0, 0, 40, 40), 0);
}

}  // namespace
}  // namespace swf::test
