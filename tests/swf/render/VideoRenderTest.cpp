// Video pictures drawn by the scan converter as a bitmap fill of the video's
// rectangle: placed and scaled by the item's matrix, faded by an alpha
// colour transform and cut by masks like any shape.

#include "RenderFixtures.h"
#include "swf/media/VideoCache.h"
#include "tests/swf/media/ScreenVideoPackets.h"

namespace swf::test {
namespace {

using swftest::screenvideo::Picture;

// A 32x32 screen video stream of one picture: four 16 px quarters, red at the
// top left, green top right, blue bottom left, black bottom right.
std::shared_ptr<const VideoStreamDefinition> quarteredVideoStream() {
    Picture p{32, 32, std::vector<uint32_t>(32 * 32)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p.rgb[size_t(y) * 32 + size_t(x)] = y < 16 ? (x < 16 ? 0xFF0000u : 0x00FF00u) : (x < 16 ? 0x0000FFu : 0);
    auto v = std::make_shared<VideoStreamDefinition>();
    v->id = 7;
    v->width = v->height = 32;
    v->codec = VideoCodec::ScreenVideo;
    v->frames.push_back({0, true, swftest::screenvideo::encode(p, false, 16, 16)});
    return v;
}

DrawItem videoItemFor(std::shared_ptr<const VideoStreamDefinition> v, Matrix m, ColorTransform cx = {}) {
    DrawItem item;
    item.kind = DrawItem::Kind::Video;
    item.video = std::move(v);
    item.matrix = m;
    item.colorTransform = cx;
    return item;
}

TEST(VideoRender, PictureFillsItsRectangleScaledFadedAndMasked) {
    const auto stream = quarteredVideoStream();
    VideoCache videos;
    RenderHarness h(80, 80);
    h.ctx.videos = &videos;
    // Twice the size, 4 px in: each quarter is 32 px square.
    const Matrix placed = Matrix::translate(80, 80) * Matrix::scale(2, 2);
    const QImage& img = h.render({videoItemFor(stream, placed)});
    EXPECT_TRUE(colorNear(img, 10, 10, kRed, 0));
    EXPECT_TRUE(colorNear(img, 60, 10, kGreen, 0));
    EXPECT_TRUE(colorNear(img, 10, 60, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 60, 60, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 2, 40, kWhite, 0));
    EXPECT_TRUE(colorNear(img, 40, 66, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 40, 72, kWhite, 0));

    // Half alpha: half way between the picture and the white below.
    ColorTransform half;
    half.aMul = 0.5f;
    EXPECT_TRUE(colorNear(h.render({videoItemFor(stream, placed, half)}), 10, 10, {255, 127, 127, 255}, 2));

    // Under a mask covering the left half only the red and blue quarters show.
    DrawItem mask = shapeItem(makeShape({solidFill(kBlack)}, {styledPath(rectEdges(0, 0, 800, 1600), 0, 1)}));
    const QImage& masked = h.render({marker(DrawItem::Kind::BeginMask), mask, marker(DrawItem::Kind::EndMaskShapes),
                                     videoItemFor(stream, placed), marker(DrawItem::Kind::PopMask)});
    EXPECT_TRUE(colorNear(masked, 10, 10, kRed, 0));
    EXPECT_TRUE(colorNear(masked, 10, 60, kBlue, 0));
    EXPECT_TRUE(colorNear(masked, 60, 10, kWhite, 0));
    EXPECT_TRUE(colorNear(masked, 60, 60, kWhite, 0));
}

}  // namespace
}  // namespace swf::test
