// Pixel memory of images made and dropped every frame is reused, within the
// pool's cap.

#include <gtest/gtest.h>

#include <vector>

#include "swf/render/ImageBufferPool.h"

namespace swf::test {
namespace {

TEST(ImageBufferPool, ADroppedImagesPixelsServeTheNextOneOfASimilarSize) {
    trimImagePool();  // room whatever ran before
    const uchar* first = nullptr;
    {
        QImage image = pooledImage(QSize(70, 50));
        ASSERT_FALSE(image.isNull());
        image.fill(0xff102030u);
        first = image.constBits();
    }
    QImage next = pooledImage(QSize(68, 51));  // the same size class
    EXPECT_EQ(next.constBits(), first);
    EXPECT_EQ(next.size(), QSize(68, 51));
    EXPECT_EQ(next.bytesPerLine(), 68 * 4);
    next.fill(0);  // writable in place
    EXPECT_EQ(next.constBits(), first);
}

TEST(ImageBufferPool, FreeBuffersStayWithinTheCapAndOddSizesAreRefused) {
    {
        std::vector<QImage> images;
        for (int i = 0; i < 40; ++i) images.push_back(pooledImage(QSize(1024, 256)));  // 1 MB each
    }
    EXPECT_LE(pooledImageFreeBytes(), kImagePoolBytes);
    EXPECT_GT(pooledImageFreeBytes(), kImagePoolBytes / 2);
    trimImagePool();
    EXPECT_EQ(pooledImageFreeBytes(), 0u);
    EXPECT_TRUE(pooledImage(QSize(0, 10)).isNull());
    EXPECT_TRUE(pooledImage(QSize(-5, 10)).isNull());
    EXPECT_TRUE(pooledImage(QSize(1 << 16, 4)).isNull());
}

}  // namespace
}  // namespace swf::test
