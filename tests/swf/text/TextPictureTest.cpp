// Text laid out as pictures: where selection bands, caret and border land,
// in what order they are filled, and the device-font outline cache.

#include <QFont>

#include "TextFixtures.h"
#include "swf/text/DeviceGlyphs.h"

namespace swf::test {
namespace {

using FillKind = TextPicture::FillKind;

// The outline boxes of a fill, in picture twips.
std::vector<QRectF> pictureFillBoxes(const TextPicture& p, const TextPicture::Fill& f) {
    std::vector<QRectF> boxes;
    for (uint32_t i = f.first; i < f.first + f.count; ++i) boxes.push_back(p.outlines.at(i).box);
    return boxes;
}

TEST(TextPicture, SelectionBandsGlyphsAndCaretComeInDrawingOrder) {
    // blockField: 2 px (40 twips) gutter; 'A' is 400 twips square and advances
    // 500; lines hold the font's ascent 400 and descent 100. "AAA" with
    // [1, 3) selected and the caret before index 2.
    auto field = blockField();
    field->border = true;
    const EditTextView view{0, 0, 2, 1, 3};
    const DrawItem item = laidOutField(field, "AAA", blockFontMovie(), &view);
    ASSERT_TRUE(item.textPicture);
    const TextPicture& p = *item.textPicture;
    ASSERT_EQ(p.fills.size(), 6u);
    // The border: a white box, then the frame, both outside the clip.
    EXPECT_EQ(p.fills[0].kind, FillKind::Outlines);
    EXPECT_EQ(p.fills[0].color, kWhite);
    EXPECT_FALSE(p.fills[0].clipped);
    EXPECT_EQ(pictureFillBoxes(p, p.fills[0]), (std::vector<QRectF>{QRectF(0, 0, 2000, 1200)}));
    EXPECT_EQ(p.fills[1].kind, FillKind::Frame);
    EXPECT_EQ(p.fills[1].color, kBlack);
    // One black band per selected character, under the text.
    EXPECT_EQ(p.fills[2].color, kBlack);
    EXPECT_TRUE(p.fills[2].clipped);
    EXPECT_EQ(pictureFillBoxes(p, p.fills[2]),
              (std::vector<QRectF>{QRectF(540, 40, 500, 500), QRectF(1040, 40, 500, 500)}));
    // The unselected glyph in the text colour, the selected ones in white.
    EXPECT_EQ(p.fills[3].color, kRed);
    EXPECT_EQ(pictureFillBoxes(p, p.fills[3]), (std::vector<QRectF>{QRectF(40, 40, 400, 400)}));
    EXPECT_EQ(p.fills[4].color, kWhite);
    EXPECT_EQ(pictureFillBoxes(p, p.fills[4]),
              (std::vector<QRectF>{QRectF(540, 40, 400, 400), QRectF(1040, 40, 400, 400)}));
    // The caret last, at the start of the third character, the line's height.
    EXPECT_EQ(p.fills[5].kind, FillKind::Caret);
    EXPECT_EQ(p.fills[5].color, kRed);
    EXPECT_EQ(p.outlines.at(p.fills[5].first).box, QRectF(QPointF(1040, 40), QPointF(1040, 540)));
    ASSERT_TRUE(p.clip);
    EXPECT_EQ(*p.clip, QRectF(0, 0, 2000, 1200));
    EXPECT_EQ(p.source->text(), u"AAA");
}

TEST(TextPicture, ScrolledLinesAndCharactersOutsideTheBoxAreLeftOut) {
    // A 60 px high field holds two lines of 25 px and part of a third: lines
    // scrolled away above and those starting below the box make no outlines.
    std::string text;
    for (int i = 0; i < 40; ++i) text += "A\r";
    const EditTextView view{0, 10, -1, 0, 0};
    const DrawItem item = laidOutField(blockField(), text, blockFontMovie(), &view);
    const TextPicture& p = *item.textPicture;
    EXPECT_EQ(p.outlines.size(), 3u);
    for (const TextPicture::Outline& o : p.outlines) EXPECT_LT(o.box.top(), 1200);

    // One line of many characters: only those reaching into the box are kept.
    auto single = blockField();
    single->multiline = false;
    const DrawItem wide = laidOutField(single, std::string(1000, 'A'), blockFontMovie());
    EXPECT_EQ(wide.textPicture->outlines.size(), 4u);  // 2 px + 4 x 25 px reaches x = 102 px
}

TEST(TextRender, GlyphAntialiasingFollowsTheQuality) {
    // Static text at a third of a pixel: medium quality shades the glyph's
    // edges, low quality leaves only the text colour and the background.
    auto text = std::make_shared<TextDefinition>();
    TextRecord r;
    r.hasFont = r.hasColor = r.hasXOffset = r.hasYOffset = true;
    r.fontId = kFontId;
    r.height = 400;
    r.color = kBlack;
    r.xOffset = 207;
    r.yOffset = 607;
    r.glyphs = {{1, 500}};  // the 'O'
    text->records.push_back(r);
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = text;
    item = laidOutStaticText(item, blockFontMovie());
    for (Quality q : {Quality::Low, Quality::Medium}) {
        RenderHarness h(40, 40, q);
        const QImage& img = h.render({item});
        int shaded = 0;
        double ink = 0;  // pixels' worth of black
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const int v = qRed(img.pixel(x, y));
                if (v > 0 && v < 255) ++shaded;
                ink += (255 - v) / 255.0;
            }
        // The 'O' is 20 px square with a 10 px hole: 300 pixels of ink.
        EXPECT_NEAR(ink, 300, 12) << int(q);
        if (q == Quality::Low) EXPECT_EQ(shaded, 0);
        else EXPECT_GT(shaded, 40);
    }
}

TEST(TextRender, TurnedFieldCutsItsTextToItsBox) {
    // A field turned a quarter: its single line runs down the stage. The box
    // is 90 px long; the fourth 'A' (77..97 px) is cut at its end.
    auto field = blockField();
    field->multiline = false;
    field->bounds.xMax = 1800;
    const Matrix quarter{0, 1, -1, 0, 1400, 0};  // x runs down, the box spans x 10..70 px
    RenderHarness h(80, 140);
    const QImage& img = h.render({laidOutField(field, std::string(10, 'A'), blockFontMovie(), nullptr, quarter)});
    EXPECT_GT(countNonWhite(img, 0, 80, 80, 89), 150);
    EXPECT_EQ(countNonWhite(img, 0, 91, 80, 140), 0);
}

TEST(TextRender, TextCopiedFromItsImageMatchesTextFilledDirectly) {
    // A bordered field with a selection and a caret over static text, at a
    // fraction of a pixel.
    auto field = blockField();
    field->border = true;
    const EditTextView view{0, 0, 2, 0, 1};
    auto text = std::make_shared<TextDefinition>();
    TextRecord r;
    r.hasFont = r.hasColor = r.hasXOffset = r.hasYOffset = true;
    r.fontId = kFontId;
    r.height = 300;
    r.color = Rgba{0, 0, 200, 180};
    r.yOffset = 400;
    r.glyphs = {{1, 400}, {0, 400}, {1, 400}};
    text->records.push_back(r);
    DrawItem still;
    still.kind = DrawItem::Kind::Text;
    still.text = text;
    still.matrix = Matrix::translate(1207, 1405);
    const std::vector<DrawItem> items = {laidOutStaticText(still, blockFontMovie()),
                                         laidOutField(field, "AOA", blockFontMovie(), &view, Matrix::translate(33, 47))};
    RenderHarness h(110, 80, Quality::High);
    // Drawn in a new place on two frames in a row: filled directly on the
    // second; seen again the same way, copied from images.
    std::vector<DrawItem> elsewhere = items;
    for (DrawItem& item : elsewhere) item.matrix.tx += 70;
    h.render(elsewhere);
    const QImage direct = h.render(items).copy();
    const int64_t before = h.renderer.cacheBytes();
    const QImage copied = h.render(items).copy();
    EXPECT_GT(h.renderer.cacheBytes(), before + 4 * 100 * 60) << "no images kept";
    int worst = 0;
    for (int y = 0; y < direct.height(); ++y)
        for (int x = 0; x < direct.width(); ++x)
            for (int k = 0; k < 32; k += 8)
                worst = std::max(worst, std::abs(int((direct.pixel(x, y) >> k) & 0xFF) -
                                                 int((copied.pixel(x, y) >> k) & 0xFF)));
    // Fills blended into the image first, then the image onto the page: a level at most.
    EXPECT_LE(worst, 1);
}

// Device fonts: outlines of the system font kept within a byte budget.
TEST(DeviceGlyphs, OutlinesAreSharedWithinASizeRangeAndEvictedBeyondTheBudget) {
    ensureGuiApplication();
    QFont font(systemFontFamily("_sans"));
    DeviceGlyphCache cache(4096);
    const DeviceGlyphCache::Glyph a = cache.glyph(font, U'a', 240);
    ASSERT_FALSE(a.path.isEmpty());
    EXPECT_EQ(DeviceGlyphCache::rangeSize(240), 256);
    EXPECT_DOUBLE_EQ(a.scale, 240.0 / 256);
    // Another size of the same range takes the same outline, scaled.
    const DeviceGlyphCache::Glyph a2 = cache.glyph(font, U'a', 200);
    EXPECT_EQ(cache.misses(), 1u);
    EXPECT_DOUBLE_EQ(a2.scale, 200.0 / 256);
    // Unhinted: the outline's height scales with the size.
    const DeviceGlyphCache::Glyph big = cache.glyph(font, U'a', 1024);
    EXPECT_NEAR(big.box.height() * big.scale, a.box.height() * a.scale * 1024 / 240, 1024 * 0.01);

    // Many characters: the cache stays within its budget, the one used between
    // them stays, the oldest are made again when asked for.
    for (char32_t c = U'b'; c <= U'z'; ++c) {
        cache.glyph(font, c, 240);
        cache.glyph(font, U'a', 240);
        EXPECT_LE(cache.bytes(), 4096);
    }
    EXPECT_LT(cache.size(), 26u);
    const uint64_t before = cache.misses();
    cache.glyph(font, U'a', 240);
    EXPECT_EQ(cache.misses(), before);
    cache.glyph(font, U'b', 240);
    EXPECT_EQ(cache.misses(), before + 1);
}

TEST(DeviceGlyphs, FieldTextWithoutEmbeddedOutlinesIsFilled) {
    // A field with no embedded font draws the system font's outlines in its colour.
    ensureGuiApplication();
    auto field = blockField();
    field->hasFont = false;
    field->useOutlines = false;
    field->textColor = kBlack;
    RenderHarness h(120, 70);
    const QImage& img = h.render({laidOutField(field, "Hello", nullptr)});
    const int ink = countNonWhite(img, 0, 0, 120, 30);
    EXPECT_GT(ink, 60);
    EXPECT_EQ(countNonWhite(img, 0, 30, 120, 70), 0);
    EXPECT_EQ(countNonWhite(img, 80, 0, 120, 70), 0);  // "Hello" at 20 px is about 55 px wide
}

TEST(EmbeddedGlyphs, CacheStartsAgainPastItsBudgetAndBuildsTheSamePaths) {
    // Two fonts of two glyphs each; a budget that holds about one font.
    auto fontA = std::shared_ptr<const FontDefinition>(blockFont());
    auto fontB = std::shared_ptr<const FontDefinition>(blockFont());
    GlyphPathCache glyphs(400);
    int64_t highest = 0;
    for (int round = 0; round < 3; ++round)
        for (const auto& font : {fontA, fontB})
            for (uint32_t i = 0; i < 2; ++i) {
                const QPainterPath* path = glyphs.path(font, i);
                ASSERT_TRUE(path);
                EXPECT_EQ(*path, glyphOutlinePath(font->glyphs[i]));
                EXPECT_EQ(glyphs.indexForCode(font, font->glyphs[i].code), int(i));
                highest = std::max(highest, glyphs.bytes());
            }
    // Without a budget the same requests hold more than the bounded cache ever did.
    GlyphPathCache unbounded;
    for (const auto& font : {fontA, fontB})
        for (uint32_t i = 0; i < 2; ++i) {
            unbounded.path(font, i);
            unbounded.indexForCode(font, font->glyphs[i].code);
        }
    EXPECT_LT(highest, unbounded.bytes());
    EXPECT_EQ(glyphs.path(fontA, 2), nullptr);
}

}  // namespace
}  // namespace swf::test
