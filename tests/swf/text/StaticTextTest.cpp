// Static text: glyph outlines placed by text records.

#include "TextFixtures.h"

namespace swf::test {
namespace {

// Text in `font` at 20 px (400 twips), baseline at y = 30 px, starting at x = 10 px.
DrawItem textItem(std::vector<GlyphEntry> glyphs, Rgba color, Matrix textMatrix = {},
                  Matrix placement = {}, ColorTransform cx = {}) {
    // Builds one text record at 400 twips, the 20 px glyph size. The 200 and 600 twip offsets put
    // the pen at x 10 px on a baseline at y 30 px, so a glyph's ink spans x 10..30 and y 10..30
    // before any matrix applies.
    auto text = std::make_shared<TextDefinition>();
    text->tagVersion = 2;
    text->matrix = textMatrix;
    TextRecord r;
    r.hasFont = r.hasColor = r.hasXOffset = r.hasYOffset = true;
    r.fontId = kFontId;
    r.height = 400;
    r.color = color;
    r.xOffset = 200;
    r.yOffset = 600;
    r.glyphs = std::move(glyphs);
    text->records.push_back(r);
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = text;
    item.matrix = placement;
    item.colorTransform = cx;
    return item;
}

// Each test renders into an 80x40 px harness. The movie is a member so that a test can swap in a
// movie with no font before calling render, which lays the item out against whatever movie is
// current.
class StaticTextRender : public ::testing::Test {
protected:
    const QImage& render(const DrawItem& item) { return h_.render({laidOutStaticText(item, movie_.get())}); }
    std::shared_ptr<Movie> movie_ = movieWithFont();
    RenderHarness h_{80, 40};
};

// Each glyph entry pairs a glyph index with an advance. The 'O' covers 400 px minus its 100 px
// hole, giving 300 inked pixels, and the 'A' adds 400 more.
TEST_F(StaticTextRender, GlyphsFillTheirBoxesAndAdvance) {
    // 'O' then 'A', the second 500 twips (25 px) further right.
    const QImage& img = render(textItem({{1, 500}, {0, 500}}, kRed));
    EXPECT_TRUE(colorNear(img, 11, 11, kRed, 0));
    EXPECT_TRUE(colorNear(img, 28, 28, kRed, 0));
    EXPECT_TRUE(colorNear(img, 20, 20, kWhite, 0));  // the hole of the 'O'
    EXPECT_TRUE(colorNear(img, 45, 20, kRed, 0));    // the 'A' at 35..55 px
    EXPECT_EQ(countNonWhite(img, 0, 0, 80, 40), 400 - 100 + 400);
}

// The glyph box ends up at x 20..40 and y 15..35. The white probes just left of it and just above
// it show that both offsets applied.
TEST_F(StaticTextRender, TextMatrixAppliesBeforeThePlacement) {
    // The text's own matrix moves it 10 px right, the placement 5 px down.
    const QImage& img = render(textItem({{0, 0}}, kBlue, Matrix::translate(200, 0), Matrix::translate(0, 100)));
    EXPECT_TRUE(colorNear(img, 21, 16, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 39, 34, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 19, 20, kWhite, 0));
    EXPECT_TRUE(colorNear(img, 25, 14, kWhite, 0));
}

// Zeroing the red multiplier and adding 255 to green turns red ink pure green. Red at alpha 128
// over the white page blends to about (255, 127, 127), within 2.
TEST_F(StaticTextRender, ColourAlphaAndColourTransform) {
    ColorTransform toGreen;
    toGreen.rMul = 0;
    toGreen.gAdd = 255;
    EXPECT_TRUE(colorNear(render(textItem({{0, 0}}, kRed, {}, {}, toGreen)), 20, 20, kGreen, 0));
    EXPECT_TRUE(colorNear(render(textItem({{0, 0}}, {255, 0, 0, 128})), 20, 20, {255, 127, 127, 255}, 2));
}

// The first pass uses glyph indices the font does not have. After the movie is replaced with an
// empty one, the record's font id resolves to nothing, so nothing is drawn either way.
TEST_F(StaticTextRender, MissingFontOrGlyphDrawsNothing) {
    EXPECT_EQ(countNonWhite(render(textItem({{7, 100}, {1000, 100}}, kRed)), 0, 0, 80, 40), 0);
    movie_ = std::make_shared<Movie>();
    EXPECT_EQ(countNonWhite(render(textItem({{0, 100}}, kRed)), 0, 0, 80, 40), 0);
}

// The 'O' outline masks a blue rectangle of 1600x800 twips that covers the whole 80x40 harness.
// Only the 300 pixels of the 'O' ink turn blue, and its hole stays white.
TEST_F(StaticTextRender, TextCanBeAMask) {
    const QImage& img = h_.render({marker(DrawItem::Kind::BeginMask), laidOutStaticText(textItem({{1, 0}}, kRed), movie_.get()),
                                   marker(DrawItem::Kind::EndMaskShapes),
                                   shapeItem(makeShape({solidFill(kBlue)},
                                                       {styledPath(rectEdges(0, 0, 1600, 800), 0, 1)})),
                                   marker(DrawItem::Kind::PopMask)});
    EXPECT_TRUE(colorNear(img, 11, 11, kBlue, 0));
    EXPECT_TRUE(colorNear(img, 20, 20, kWhite, 0));
    EXPECT_EQ(countNonWhite(img, 0, 0, 80, 40), 300);
}

}  // namespace
}  // namespace swf::test
