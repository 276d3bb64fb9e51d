// A movie written by an independent producer: FFmpeg's SWF muxer (MJPEG video
// as DefineBitsJPEG2 bitmaps, shapes with bitmap fills, PlaceObject2).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "swf/format/MovieLoader.h"

namespace {

bool haveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

}  // namespace

TEST(FfmpegSwf, VideoMovieLoads) {
    if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg not installed";
    const auto path = std::filesystem::temp_directory_path() / ("quorvi-ffmpeg-" + std::to_string(::getpid()) + ".swf");
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=5 "
                            "-frames:v 3 -c:v mjpeg -f swf '" + path.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto r = swf::loadMovieFile(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(r.ok()) << r.detail;
    const swf::Movie& m = *r.movie;
    EXPECT_EQ(m.header.frameSize, (swf::Rect{0, 64 * 20, 0, 48 * 20}));
    EXPECT_DOUBLE_EQ(m.header.frameRate, 5.0);
    EXPECT_EQ(m.timeline.frames.size(), 3u);
    EXPECT_FALSE(m.truncated);
    // The muxer frees and redefines its bitmap id every frame (FreeCharacter,
    // then DefineBitsJPEG2). The dictionary keeps the first image; the
    // redefinitions are the only problems reported.
    for (const auto& d : m.diagnostics) EXPECT_EQ(d.tagCode, 21) << d.message;

    int bitmaps = 0, bitmapFilledShapes = 0;
    for (const auto& [id, c] : m.dictionary) {
        if (auto b = std::get_if<std::shared_ptr<const swf::BitmapDefinition>>(&c)) {
            ++bitmaps;
            EXPECT_EQ((*b)->format, swf::BitmapFormat::Jpeg2);
            ASSERT_GE((*b)->data.size(), 4u);
        }
        if (auto s = std::get_if<std::shared_ptr<const swf::ShapeDefinition>>(&c)) {
            for (const auto& f : (*s)->styleTables.at(0).fills)
                if (f.kind == swf::FillKind::ClippedBitmap || f.kind == swf::FillKind::RepeatingBitmap ||
                    f.kind == swf::FillKind::NonSmoothedClippedBitmap ||
                    f.kind == swf::FillKind::NonSmoothedRepeatingBitmap) {
                    ++bitmapFilledShapes;
                    EXPECT_NE(m.find(f.bitmapId), nullptr);
                }
        }
    }
    EXPECT_GE(bitmaps, 1);
    EXPECT_GE(bitmapFilledShapes, 1);
    EXPECT_EQ(m.tagCounts.at(21), 3u);  // one DefineBitsJPEG2 per frame
    int placed = 0;
    for (const auto& f : m.timeline.frames)
        for (const auto& c : f.commands) placed += std::holds_alternative<swf::PlaceCommand>(c);
    EXPECT_GE(placed, 3);
}
