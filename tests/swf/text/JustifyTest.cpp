// Justified text fields: every wrapped line but a paragraph's last is widened
// at its spaces to end at the field's inner right edge.

#include <cstdlib>

#include "TextFixtures.h"
#include "swf/text/EditText.h"

namespace swf::test {
namespace {

// A multiline, word-wrapped, justified field at the origin, 100 px wide:
// the inner width is 96 px (x 2..98). Block-font text 20 px high.
std::shared_ptr<EditTextDefinition> justifiedField(int heightPx) {
    auto f = std::make_shared<EditTextDefinition>();
    f->bounds = {0, 2000, 0, heightPx * kTwipsPerPixel};
    f->hasFont = true;
    f->fontId = kFontId;
    f->fontHeight = 400;
    f->useOutlines = true;
    f->hasTextColor = true;
    f->textColor = kBlack;
    f->multiline = true;
    f->wordWrap = true;
    f->align = TextAlign::Justify;
    return f;
}

DrawItem justifiedField(std::shared_ptr<const EditTextDefinition> def, const std::string& text) {
    return laidOutField(std::move(def), text, blockFontMovie());
}

// First and last painted columns of row y, or -1.
int firstInk(const QImage& img, int y) {
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return x;
    return -1;
}
int lastInk(const QImage& img, int y) {
    for (int x = img.width(); x-- > 0;)
        if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) return x;
    return -1;
}

TEST(Justify, WrappedLinesFillTheWidthButParagraphEndsStayLeft) {
    // 'A' advances 25 px (20 px of ink), a space 5 px; lines are 25 px apart
    // (row 12 crosses the first). "A A A " fills 85 of 96 px, so a justified
    // line's spaces grow by 5.5 px and its last 'A' advances up to x 98: its
    // ink spans 73..93. A paragraph's last line ("A A") keeps its ink at 2..52.
    struct Case {
        bool html;
        std::string text;
        std::vector<int> lastColumn;  // per line, at rows 12, 37, ...
    } cases[] = {
        {false, "A A A A A\rA A A A A", {92, 51, 92, 51}},
        {true, "<p align=\"justify\">A A A A A</p><p align=\"justify\">A A A A</p>", {92, 51, 92, 21}},
        {false, "AAAAA", {71, 46}},          // a broken word has no spaces to widen
        {false, "A A A", {81}},              // one line: the paragraph's last
        {false, "A A A A A A A", {92, 92, 21}},
    };
    for (const Case& c : cases) {
        auto f = justifiedField(140);
        f->html = c.html;
        RenderHarness h(120, 150);
        const QImage& img = h.render({justifiedField(f, c.text)});
        if (std::getenv("SAVE_RENDERS")) img.save("/tmp/justify_blocks.png");
        for (size_t line = 0; line < c.lastColumn.size(); ++line) {
            const int y = 12 + 25 * int(line);
            EXPECT_EQ(firstInk(img, y), 2) << c.text << " line " << line;
            EXPECT_EQ(lastInk(img, y), c.lastColumn[line]) << c.text << " line " << line;
        }
        EXPECT_EQ(countNonWhite(img, 0, 2 + 25 * int(c.lastColumn.size()), 120, 150), 0) << c.text;
    }
}

TEST(Justify, InnerSpacesWidenEvenly) {
    // "A A A " then "A": the two gaps of the first line share its 11 px of
    // room, so the middle 'A' moves from x 30 to 35.5 px (plus the 2 px gutter).
    RenderHarness h(120, 80);
    const QImage& img = h.render({justifiedField(justifiedField(60), "A A A A")});
    EXPECT_TRUE(colorNear(img, 37, 12, {128, 128, 128, 255}, 3));  // half-covered left edge
    EXPECT_TRUE(colorNear(img, 38, 12, kBlack, 0));
    EXPECT_TRUE(colorNear(img, 57, 12, {128, 128, 128, 255}, 3));
    EXPECT_TRUE(colorNear(img, 58, 12, kWhite, 0));
}

TEST(Justify, SystemFontWordsAreDrawnAtTheirWidenedPlaces) {
    // System-font text is drawn a run at a time; a justified line must still
    // reach the right edge, word by word.
    ensureGuiApplication();
    auto f = justifiedField(60);
    f->useOutlines = false;
    f->hasFont = false;
    f->fontHeight = 300;
    RenderHarness h(120, 80);
    const QImage& img = h.render({justifiedField(f, "HHH HH HHHH HH HH")});
    if (std::getenv("SAVE_RENDERS")) img.save("/tmp/justify_system.png");
    // 15 px DejaVu Sans lines are about 17.5 px apart: "HHH HH", "HHHH HH", "HH".
    auto inkEnd = [&](int y0, int y1) {
        int end = -1;
        for (int y = y0; y < y1; ++y) end = std::max(end, lastInk(img, y));
        return end;
    };
    for (int line = 0; line < 2; ++line) {
        const int end = inkEnd(18 * line, 18 * line + 18);
        EXPECT_GE(end, 94) << "line " << line;  // 'H' has about a pixel of side bearing
        EXPECT_LT(end, 98) << "line " << line;
    }
    const int lastLineEnd = inkEnd(36, 60);
    EXPECT_GT(lastLineEnd, 10);
    EXPECT_LT(lastLineEnd, 40);
}

}  // namespace
}  // namespace swf::test
