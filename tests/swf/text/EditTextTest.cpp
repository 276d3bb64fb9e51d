// Text fields: alignment, margins, wrapping, HTML, borders, embedded and system fonts.

#include "TextFixtures.h"
#include "swf/text/EditText.h"

namespace swf::test {
namespace {

DrawItem fieldItem(std::shared_ptr<const EditTextDefinition> def, const std::string& text, Matrix m = {}) {
    return laidOutField(std::move(def), text, blockFontMovie(), nullptr, m);
}

class EditTextRender : public ::testing::Test {
protected:
    const QImage& render(std::vector<DrawItem> items) {
        return h_.render(items);
    }
    // Left edge (px) of the first painted column on row y, or -1.
    int firstPaintedX(const QImage& img, int y) {
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return x;
        return -1;
    }
    RenderHarness h_{120, 70};
};

TEST_F(EditTextRender, EmbeddedGlyphsSitInsideTheGutterAndFollowAlignment) {
    // The 'A' is 20 px wide and advances 25 px; fields keep a 2 px gutter. The
    // first line's baseline is at 2 + ascent (20 px): the glyph covers y 2..22.
    struct Case {
        TextAlign align;
        uint16_t leftMargin;
        int left;  // first painted column
    } cases[] = {{TextAlign::Left, 0, 2}, {TextAlign::Left, 200, 12},
                 {TextAlign::Right, 0, 73}, {TextAlign::Center, 0, 37}};
    for (const Case& c : cases) {
        auto f = blockField();
        f->align = c.align;
        f->leftMargin = c.leftMargin;
        const QImage& img = render({fieldItem(f, "A")});
        EXPECT_EQ(firstPaintedX(img, 12), c.left) << int(c.align) << " margin " << c.leftMargin;
        EXPECT_TRUE(colorNear(img, c.left + 10, 3, kRed, 0));
        EXPECT_TRUE(colorNear(img, c.left + 10, 21, kRed, 0));
        EXPECT_TRUE(colorNear(img, c.left + 10, 23, kWhite, 0));
        EXPECT_TRUE(colorNear(img, c.left + 10, 1, kWhite, 0));
    }
}

TEST_F(EditTextRender, WordWrapBreaksAtSpacesWhenMultiline) {
    auto wrapped = blockField();
    wrapped->wordWrap = true;
    // "A A A" fits (60 px of 96); the fourth 'A' goes to the next line, 25 px lower.
    const QImage& img = render({fieldItem(wrapped, "A A A A")});
    EXPECT_TRUE(colorNear(img, 70, 12, kRed, 0));
    EXPECT_TRUE(colorNear(img, 12, 37, kRed, 0));
    EXPECT_EQ(countNonWhite(img, 30, 27, 120, 70), 0);

    auto single = blockField();
    single->wordWrap = true;
    single->multiline = false;  // one line, cut at the field's right edge
    const QImage& one = render({fieldItem(single, "A A A A\nA")});
    EXPECT_EQ(countNonWhite(one, 0, 25, 120, 70), 0);
    EXPECT_TRUE(colorNear(one, 95, 12, kRed, 0));
    EXPECT_EQ(countNonWhite(one, 100, 0, 120, 70), 0);
}

TEST_F(EditTextRender, NewlinesStartLinesAndHtmlSetsColourAndAlignment) {
    const QImage& lines = render({fieldItem(blockField(), "A\rO")});
    EXPECT_TRUE(colorNear(lines, 12, 12, kRed, 0));
    EXPECT_TRUE(colorNear(lines, 12, 37, kWhite, 0));  // the hole of the 'O' on line two
    EXPECT_TRUE(colorNear(lines, 4, 37, kRed, 0));

    auto html = blockField();
    html->html = true;
    const QImage& img = render({fieldItem(html, "<p align=\"right\"><font color=\"#0000FF\">A</font></p>")});
    EXPECT_TRUE(colorNear(img, 83, 12, kBlue, 0));
    EXPECT_EQ(firstPaintedX(img, 12), 73);
}

TEST_F(EditTextRender, BorderDrawsABlackFrameOnAWhiteBox) {
    auto f = blockField();
    f->border = true;
    h_.ctx.stageToPixels = Matrix::scale(0.05, 0.05) * Matrix::translate(100, 100);  // field at 5 px
    DrawList list;
    list.background = kGreen;
    list.items = {fieldItem(f, "")};
    h_.renderer.render(list, h_.ctx, h_.image);
    const QImage& img = h_.image;
    EXPECT_TRUE(colorNear(img, 5, 30, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 104, 30, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 50, 5, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 50, 64, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 50, 30, kWhite, 0));
    EXPECT_TRUE(colorNear(img, 4, 30, kGreen, 0));
    EXPECT_TRUE(colorNear(img, 105, 30, kGreen, 0));
}

TEST_F(EditTextRender, SystemFontTextStaysInsideTheField) {
    ensureGuiApplication();
    auto f = blockField();
    f->useOutlines = false;
    f->hasFont = false;
    f->textColor = kBlack;
    f->wordWrap = true;
    f->bounds = {200, 1800, 200, 1200};  // 10..90 x 10..60 px
    const QImage& img = render({fieldItem(f, "Hello wrapping world of text")});
    if (std::getenv("SAVE_RENDERS")) img.save("/tmp/edittext_system.png");
    EXPECT_GT(countNonWhite(img, 12, 12, 88, 35), 60);   // first line
    EXPECT_GT(countNonWhite(img, 12, 35, 88, 60), 60);   // wrapped onto later lines
    EXPECT_EQ(countNonWhite(img, 0, 0, 120, 10), 0);
    EXPECT_EQ(countNonWhite(img, 0, 0, 10, 70), 0);
    EXPECT_EQ(countNonWhite(img, 90, 0, 120, 70), 0);
    EXPECT_EQ(countNonWhite(img, 0, 60, 120, 70), 0);
}

TEST(SystemFontFamily, GenericNamesMapToDejaVu) {
    EXPECT_EQ(systemFontFamily(""), "DejaVu Sans");
    EXPECT_EQ(systemFontFamily("_sans"), "DejaVu Sans");
    EXPECT_EQ(systemFontFamily("_serif"), "DejaVu Serif");
    EXPECT_EQ(systemFontFamily("_typewriter"), "DejaVu Sans Mono");
    EXPECT_EQ(systemFontFamily("Arial"), "Arial");
}

}  // namespace
}  // namespace swf::test
