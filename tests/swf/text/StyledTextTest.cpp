// Styled text: formats set over ranges (character and paragraph properties),
// the common format of a range, replacing text, and the player's markup
// written and read back into the same runs.

#include <gtest/gtest.h>

#include <functional>

#include "swf/text/HtmlText.h"
#include "swf/text/StyledText.h"

namespace swf {
namespace {

// Sizes are in twips, so this 12 px default appears as size=240 in the descriptions below.
const TextFormat kBaseFormat{};  // 12 px black, left aligned, the field's own font

// Paragraphs: "Hello world" [0, 11), CR at 11, "Second" [12, 18).
StyledText sample() { return StyledText(u"Hello world\rSecond", kBaseFormat); }

// The properties the cases look at, "-" where the range is mixed.
std::string describe(const PartialTextFormat& f) {
    // An unset optional prints as "-", which is how common() reports a mixed property. Numbers are
    // truncated to int, and the colour is reduced to its red channel.
    auto flag = [](const std::optional<bool>& b) { return b ? std::string(*b ? "1" : "0") : "-"; };
    auto num = [](const std::optional<double>& d) { return d ? std::to_string(int(*d)) : "-"; };
    std::string out = "bold=" + flag(f.bold) + " size=" + num(f.size);
    out += " color=" + (f.color ? std::to_string(f.color->r) : std::string("-"));
    out += " align=" + (f.align ? std::to_string(int(*f.align)) : std::string("-"));
    out += " margin=" + num(f.leftMargin);
    return out;
}

// Each helper sets exactly one property and leaves the rest unset, so applying it changes only
// that property over the range.
PartialTextFormat bold() {
    PartialTextFormat f;
    f.bold = true;
    return f;
}
PartialTextFormat size(double twips) {
    PartialTextFormat f;
    f.size = twips;
    return f;
}
PartialTextFormat red() {
    PartialTextFormat f;
    f.color = Rgba{255, 0, 0, 255};
    return f;
}
PartialTextFormat centred() {
    PartialTextFormat f;
    f.align = TextAlign::Center;
    return f;
}
PartialTextFormat margin(double twips) {
    PartialTextFormat f;
    f.leftMargin = twips;
    return f;
}

// The applied ranges are half-open [begin, end) and run in order before common() is taken over
// [begin, end).
struct RangeCase {
    const char* name;
    std::vector<std::tuple<uint32_t, uint32_t, PartialTextFormat>> applied;
    uint32_t begin, end;
    const char* expected;
};

class RangeFormats : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeFormats, CommonFormatOfARange) {
    StyledText text = sample();
    // The test also checks the run invariant: run lengths sum to the text length, and merging
    // leaves no two equal neighbours.
    for (const auto& [b, e, f] : GetParam().applied) text.apply(b, e, f);
    EXPECT_EQ(describe(text.common(GetParam().begin, GetParam().end)), GetParam().expected);
    // Runs always cover the text, and no two neighbours are alike.
    uint32_t total = 0;
    for (size_t i = 0; i < text.runs().size(); ++i) {
        total += text.runs()[i].length;
        if (i) {
            EXPECT_FALSE(text.runs()[i].format == text.runs()[i - 1].format);
        }
    }
    EXPECT_EQ(total, text.length());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangeFormats,
    ::testing::Values(
        RangeCase{"Untouched", {}, 0, 18, "bold=0 size=240 color=0 align=0 margin=0"},
        RangeCase{"InsideTheRange", {{0, 5, bold()}}, 0, 5, "bold=1 size=240 color=0 align=0 margin=0"},
        RangeCase{"AcrossItsEdgeIsMixed", {{0, 5, bold()}}, 0, 6, "bold=- size=240 color=0 align=0 margin=0"},
        RangeCase{"AfterIt", {{0, 5, bold()}}, 5, 11, "bold=0 size=240 color=0 align=0 margin=0"},
        RangeCase{"UnsetPropertiesStay", {{0, 18, red()}, {0, 5, bold()}}, 0, 18,
                  "bold=- size=240 color=255 align=0 margin=0"},
        RangeCase{"EqualNeighboursMerge", {{0, 6, size(400)}, {6, 18, size(400)}}, 0, 18,
                  "bold=0 size=400 color=0 align=0 margin=0"},
        RangeCase{"ParagraphPropertiesTakeTheWholeParagraph", {{2, 3, centred()}}, 0, 12,
                  "bold=0 size=240 color=0 align=2 margin=0"},
        RangeCase{"OtherParagraphsKeepTheirs", {{2, 3, centred()}}, 0, 18,
                  "bold=0 size=240 color=0 align=- margin=0"},
        RangeCase{"ARangeOverABreakTouchesBoth", {{10, 13, margin(100)}}, 0, 18,
                  "bold=0 size=240 color=0 align=0 margin=100"},
        RangeCase{"AnEmptyRangeChangesNothing", {{3, 3, bold()}, {3, 3, centred()}}, 0, 18,
                  "bold=0 size=240 color=0 align=0 margin=0"},
        RangeCase{"PastTheEndIsCut", {{15, 90, bold()}}, 15, 18, "bold=1 size=240 color=0 align=0 margin=0"},
        RangeCase{"EmptyRangeHasNothingInCommon", {}, 4, 4, "bold=- size=- color=- align=- margin=-"}),
    [](const auto& param) { return std::string(param.param.name); });

// The break at 11 is replaced by five characters at size 400, making a 22-character text. The
// joined paragraph keeps the first paragraph's left alignment, not the centring that was applied
// to "Second".
TEST(StyledText, ReplacedTextTakesTheGivenFormatAndJoinsParagraphs) {
    StyledText text = sample();
    text.apply(12, 18, centred());
    TextFormat big = kBaseFormat;
    big.size = 400;
    // Replacing the break joins the paragraphs: the first one's format rules the joined one.
    text.replace(11, 12, u" and ", big);
    EXPECT_EQ(text.text(), u"Hello world and Second");
    EXPECT_EQ(describe(text.common(11, 16)), "bold=0 size=400 color=0 align=0 margin=0");
    EXPECT_EQ(describe(text.common(0, 22)), "bold=0 size=- color=0 align=0 margin=0");
    // A new break splits a paragraph; both halves keep its format.
    text.replace(5, 5, u"\r", kBaseFormat);
    const auto paragraphs = text.paragraphs(kBaseFormat);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[1].runs.front().text, " world");
    // A range reaching past the end is cut at the end, so this clears everything and leaves no
    // runs at all.
    text.replace(0, 99, u"", kBaseFormat);
    EXPECT_EQ(text.length(), 0u);
    EXPECT_TRUE(text.runs().empty());
}

TEST(StyledText, ParagraphsSplitAtEveryKindOfBreak) {
    // The CR LF pair counts as one break. That puts the paragraph starts at 0, 2, 4, 7 and 9, with
    // the trailing CR opening an empty fifth paragraph at 9.
    const StyledText text(u"a\rb\nc\r\nd\r", kBaseFormat);
    std::vector<uint32_t> starts;
    const auto paragraphs = text.paragraphs(kBaseFormat, &starts);
    ASSERT_EQ(paragraphs.size(), 5u);  // text ending in a break has an empty last paragraph
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 2, 4, 7, 9}));
    EXPECT_EQ(paragraphs[3].runs.at(0).text, "d");
    EXPECT_TRUE(paragraphs[4].runs.empty());
}

// Markup as the player writes it, and the styled text it stands for.
struct MarkupCase {
    // The text is built by a factory, so each case makes a fresh StyledText.
    const char* name;
    std::function<StyledText()> text;
    const char* html;
};

class PlayerMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(PlayerMarkup, IsWrittenAndReadBackIntoTheSameRuns) {
    const StyledText text = GetParam().text();
    // Runs whose face is empty are written with the fallback face passed here.
    const std::string html = writeHtmlText(text, kBaseFormat, "Times New Roman");
    EXPECT_EQ(html, GetParam().html);
    TextFormat named = kBaseFormat;
    named.face = "Times New Roman";
    // Read back, the faces are the names written; with them the runs come back the same.
    StyledText expected = text;
    PartialTextFormat face;
    face.face = "Times New Roman";
    for (uint32_t at = 0; at < expected.length();) {
        const uint32_t end = at + 1;
        if (expected.formatAt(at, kBaseFormat).face.empty()) expected.apply(at, end, face);
        at = end;
    }
    // With no characters the loop never runs, so the expected value is an empty text carrying the
    // named format instead.
    if (expected.length() == 0) expected = StyledText({}, named);
    const StyledText read = StyledText::fromParagraphs(parseHtmlText(html, kBaseFormat, TextAlign::Left), kBaseFormat);
    // Both texts are converted to UTF-8 so that a mismatch prints readably before the run
    // comparison.
    EXPECT_EQ(QString::fromStdU16String(read.text()).toStdString(), QString::fromStdU16String(text.text()).toStdString());
    EXPECT_EQ(read, expected) << html;
}

// Size 480 twips is written as SIZE="24". The space at [3, 4) keeps the base format, so three FONT
// runs are written.
StyledText twoSizes() {
    StyledText t(u"Big small", kBaseFormat);
    t.apply(0, 3, size(480));
    t.apply(4, 9, red());
    return t;
}

// Paragraph values are given in twips and written in pixels: indent -100 becomes -5, leading 40
// becomes 2, tab stops 200 and 410 become 10 and 20.5, block indent 200 becomes 10, and letter
// spacing 30 becomes 1.5. Applying right alignment to [0, 1) covers the whole first paragraph, and
// the bullet turns the second paragraph into an LI.
StyledText styledParagraphs() {
    StyledText t(u"Link\rItem & <tag>", kBaseFormat);
    PartialTextFormat link;
    link.url = "http://example.org/?a=1&b=2";
    link.target = "_blank";
    link.underline = true;
    t.apply(0, 5, link);  // the break too: markup gives a break the format before it
    PartialTextFormat right;
    right.align = TextAlign::Right;
    right.leading = 40;
    right.indent = -100;
    right.tabStops = std::vector<double>{200, 410};
    t.apply(0, 1, right);
    PartialTextFormat item;
    item.bullet = true;
    item.blockIndent = 200;
    item.letterSpacing = 30;
    item.kerning = true;
    item.italic = true;
    item.bold = true;
    t.apply(5, 9, item);
    return t;
}

// Even the empty text is written as one paragraph holding one empty FONT run. The markup escapes
// &, < and > both in the text and in the link address.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerMarkup,
    ::testing::Values(
        MarkupCase{"Empty", [] { return StyledText(); },
                   "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" "
                   "LETTERSPACING=\"0\" KERNING=\"0\"></FONT></P>"},
        MarkupCase{"TwoSizesAndColours", twoSizes,
                   "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"24\" COLOR=\"#000000\" "
                   "LETTERSPACING=\"0\" KERNING=\"0\">Big</FONT><FONT FACE=\"Times New Roman\" SIZE=\"12\" "
                   "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\"> </FONT><FONT FACE=\"Times New Roman\" "
                   "SIZE=\"12\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" KERNING=\"0\">small</FONT></P>"},
        MarkupCase{"LinksBulletsAndParagraphLayout", styledParagraphs,
                   "<TEXTFORMAT INDENT=\"-5\" LEADING=\"2\" TABSTOPS=\"10,20.5\"><P ALIGN=\"RIGHT\">"
                   "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
                   "KERNING=\"0\"><A HREF=\"http://example.org/?a=1&amp;b=2\" TARGET=\"_blank\"><U>Link</U></A>"
                   "</FONT></P></TEXTFORMAT><TEXTFORMAT BLOCKINDENT=\"10\"><LI><FONT FACE=\"Times New Roman\" "
                   "SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"1.5\" KERNING=\"1\"><B><I>Item</I></B></FONT>"
                   "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
                   "KERNING=\"0\"> &amp; &lt;tag&gt;</FONT></LI></TEXTFORMAT>"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace swf
