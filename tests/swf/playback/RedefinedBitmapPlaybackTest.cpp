// Frame-by-frame video written as one bitmap freed and defined again every
// frame: played to its end, every frame shows its own picture and the memory
// held stays within the caches' budgets.
#include <gtest/gtest.h>

#include <QImage>

#include "swf/media/BitmapCache.h"
#include "swf/playback/MoviePlayer.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;

namespace {

TEST(RedefinedBitmapPlayback, EveryFrameShowsItsPictureAndMemoryStaysFlat) {
    constexpr int kFrames = 200, kSide = 128;  // 64 KiB of pixels per frame, 12.5 MiB in all
    constexpr uint64_t kBudget = 2 * 1024 * 1024;
    MovieBuilder m;
    m.stageSizePixels(kSide, kSide);
    ShapeBuilder s;
    s.setStyles(0, s.addFill(bitmapFill(5)), 0).rect(0, 0, kSide * 20, kSide * 20);
    auto colour = [](int f) { return 0xFF000000u | uint32_t(f % 256) << 16 | uint32_t(255 - f % 256); };
    for (int f = 0; f < kFrames; ++f) {
        if (f > 0) m.add(rawTag(3, {5, 0}));  // FreeCharacter 5
        m.add(defineBitsLossless(5, 1, kSide, kSide, std::vector<uint32_t>(size_t(kSide) * kSide, colour(f))));
        if (f == 0) m.add(defineShape(1, 1, {0, kSide * 20, 0, kSide * 20}, s)).add(placeObject(1, 1));
        m.add(showFrame());
    }
    const std::vector<uint8_t> file = m.build();
    swf::MoviePlayer player;
    player.setBitmapBudget(kBudget);
    ASSERT_TRUE(player.loadBytes(file).ok());
    QImage image(128, 128, QImage::Format_RGB32);
    int64_t most = 0;
    for (int f = 0; f < kFrames; ++f) {
        if (f > 0) player.playFrames(1);
        player.render(image);
        ASSERT_EQ(image.pixel(64, 64), colour(f)) << "frame " << f;
        most = std::max(most, player.cacheBytes());
    }
    // The decoded frames alone would hold 12.5 MiB; the shape's paints keep a
    // few pictures more than the bitmap cache.
    EXPECT_LE(most, int64_t(kBudget) + 8 * kSide * kSide * 4);
}

}  // namespace
