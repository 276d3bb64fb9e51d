// The bundled demo movie as the engine's decoder reads it: quorvi-make-demo
// writes it with a writer of its own (tools/demo/MovieWriter), so every
// definition and placement it describes is checked here against the reader.
#include <gtest/gtest.h>

#include <string>

#include "swf/core/Movie.h"
#include "swf/format/MovieLoader.h"

namespace {

TEST(DemoMovie, DecodesIntoEveryDefinitionItDescribes) {
    const swf::LoadResult r = swf::loadMovieFile(QUORVI_DEMO_MOVIE);
    ASSERT_TRUE(r.ok()) << r.detail;
    const swf::Movie& m = *r.movie;
    EXPECT_TRUE(m.diagnostics.empty());
    EXPECT_FALSE(m.truncated);
    EXPECT_EQ(m.header.compression, swf::Compression::Zlib);
    EXPECT_EQ(m.header.version, 8);
    EXPECT_EQ(m.header.frameSize, (swf::Rect{0, 640 * 20, 0, 400 * 20}));
    EXPECT_EQ(m.header.frameRate, 24);
    EXPECT_EQ(m.header.headerFrameCount, 120);
    EXPECT_EQ(m.timeline.frames.size(), 120u);
    EXPECT_TRUE(m.hasBackgroundColor);
    EXPECT_EQ(m.backgroundColor, (swf::Rgba{24, 28, 52, 255}));

    // The sun, the star and the framed bitmap as DefineShape3, the ground as DefineShape2.
    for (const uint16_t id : {1, 2, 3, 4}) {
        const auto shape = m.get<swf::ShapeDefinition>(id);
        ASSERT_TRUE(shape) << id;
        EXPECT_EQ(shape->tagVersion, id == 3 ? 2 : 3) << id;
        EXPECT_FALSE(shape->paths.empty()) << id;
    }
    const auto bitmap = m.get<swf::BitmapDefinition>(10);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 64);
    EXPECT_EQ(bitmap->height, 64);

    const auto font = m.get<swf::FontDefinition>(20);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name, "Quorvi Blocks");
    EXPECT_TRUE(font->hasLayout);
    EXPECT_EQ(font->ascent, 900);
    EXPECT_EQ(font->descent, 100);
    std::string codes;
    for (const swf::Glyph& g : font->glyphs) {
        codes += char(g.code);
        EXPECT_EQ(g.advance, 720);
        EXPECT_FALSE(g.outline.empty());
    }
    EXPECT_EQ(codes, "QUORVI");

    // The title: one run of the six letters, in font order.
    const auto title = m.get<swf::TextDefinition>(5);
    ASSERT_TRUE(title);
    ASSERT_EQ(title->records.size(), 1u);
    const swf::TextRecord& run = title->records[0];
    EXPECT_EQ(run.fontId, 20);
    EXPECT_EQ(run.height, 1000);
    EXPECT_EQ(run.color, (swf::Rgba{255, 255, 255, 255}));
    ASSERT_EQ(run.glyphs.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(run.glyphs[i].index, i);
        EXPECT_EQ(run.glyphs[i].advance, 720 * 1000 / 1024);
    }

    const auto caption = m.get<swf::EditTextDefinition>(6);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->initialText, "Quorvi: shapes, gradients, bitmaps, text and sprites");
    EXPECT_EQ(caption->align, swf::TextAlign::Center);
    EXPECT_TRUE(caption->readOnly);
    EXPECT_TRUE(caption->noSelect);
    EXPECT_FALSE(caption->hasFont);

    const auto spinner = m.get<swf::SpriteDefinition>(30);
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->headerFrameCount, 24);
    EXPECT_EQ(spinner->timeline.frames.size(), 24u);

    // Seven placements on the first frame, five moves on each later one, one per sprite frame.
    EXPECT_EQ(m.timeline.frames[0].commands.size(), 7u);
    EXPECT_EQ(m.timeline.frames[1].commands.size(), 5u);
    EXPECT_EQ(m.tagCounts.at(26), 7u + 119u * 5u + 24u);  // PlaceObject2
}

}  // namespace
