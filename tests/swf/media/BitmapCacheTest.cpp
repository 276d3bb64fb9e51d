// BitmapCache: decode once, remember failures, movie tables, pixel budget.

#include <gtest/gtest.h>

#include "swf/media/BitmapCache.h"
#include "tests/swf/media/BitmapTestData.h"

namespace swf {
namespace {

using namespace swf::media::testing;
using Bytes = std::vector<uint8_t>;

std::shared_ptr<BitmapDefinition> losslessBitmap(uint16_t id, uint16_t width, uint16_t height)
{
    auto bitmap = std::make_shared<BitmapDefinition>();
    bitmap->id = id;
    bitmap->format = BitmapFormat::Lossless;
    bitmap->losslessFormat = 5;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->data = zlibCompress(Bytes(size_t(width) * height * 4, 0x40));
    return bitmap;
}

class BitmapCacheTest : public ::testing::Test {
protected:
    void add(const std::shared_ptr<BitmapDefinition>& bitmap)
    {
        movie->dictionary[bitmap->id] = std::shared_ptr<const BitmapDefinition>(bitmap);
    }
    std::shared_ptr<Movie> movie = std::make_shared<Movie>();
};

TEST_F(BitmapCacheTest, DecodesEachBitmapOnce)
{
    auto bitmap = losslessBitmap(7, 4, 3);
    add(bitmap);
    BitmapCache cache(movie);
    const QImage* first = cache.get(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), QSize(4, 3));
    EXPECT_EQ(first->pixel(0, 0), qRgb(0x40, 0x40, 0x40));

    // Damaging the definition afterwards changes nothing: the pixels are not decoded again.
    bitmap->data.assign(3, 0);
    EXPECT_EQ(cache.get(7), first);
    EXPECT_EQ(first->pixel(3, 2), qRgb(0x40, 0x40, 0x40));
}

TEST_F(BitmapCacheTest, MissingOrUndecodableIdsGiveNull)
{
    auto broken = losslessBitmap(2, 4, 4);
    broken->data = {1, 2, 3};
    add(broken);
    movie->dictionary[3] = std::shared_ptr<const ShapeDefinition>(std::make_shared<ShapeDefinition>());
    BitmapCache cache(movie);
    for (uint16_t id : {1, 2, 3}) {
        EXPECT_EQ(cache.get(id), nullptr) << id;
        EXPECT_EQ(cache.get(id), nullptr) << id;
    }
    EXPECT_EQ(BitmapCache(nullptr).get(1), nullptr);
}

TEST_F(BitmapCacheTest, DefineBitsFallsBackToTheMovieTables)
{
    const Bytes jpeg = encodeJpeg(quadrantPicture());
    const SplitJpeg split = splitTables(jpeg);
    auto bitmap = std::make_shared<BitmapDefinition>();
    bitmap->id = 5;
    bitmap->format = BitmapFormat::Jpeg1;
    bitmap->data = split.image;
    add(bitmap);
    movie->jpegTables = std::make_shared<const Bytes>(split.tables);
    BitmapCache cache(movie);
    const QImage* image = cache.get(5);
    ASSERT_NE(image, nullptr);
    BitmapDefinition whole;
    whole.data = jpeg;
    EXPECT_EQ(*image, decodeBitmap(whole));
}

TEST_F(BitmapCacheTest, PixelLimitsBoundWhatIsKept)
{
    add(losslessBitmap(1, 10, 10));
    add(losslessBitmap(2, 10, 10));
    add(losslessBitmap(3, 20, 20));
    add(losslessBitmap(4, 5, 5));
    // At most 300 pixels each; 800 bytes (two of the 10 x 10 bitmaps) kept at once.
    BitmapCache cache(movie, 300, 800);
    EXPECT_EQ(cache.get(3), nullptr);  // over the per-bitmap limit
    EXPECT_NE(cache.get(1), nullptr);
    EXPECT_NE(cache.get(2), nullptr);
    EXPECT_EQ(cache.bytes(), 800u);
    // Another bitmap pushes out the least recently used one, never refuses.
    ASSERT_NE(cache.get(4), nullptr);
    EXPECT_EQ(cache.get(4)->width(), 5);
    EXPECT_LE(cache.bytes(), 800u);
    EXPECT_EQ(cache.decodeCount(), 4u);  // 3 failed once and is not retried
    EXPECT_NE(cache.get(2), nullptr);    // kept: no new decode
    EXPECT_EQ(cache.decodeCount(), 4u);
    EXPECT_NE(cache.get(1), nullptr);    // was evicted: decoded again
    EXPECT_EQ(cache.decodeCount(), 5u);
    EXPECT_EQ(cache.get(3), nullptr);
    EXPECT_EQ(cache.decodeCount(), 5u);
}

}  // namespace
}  // namespace swf
