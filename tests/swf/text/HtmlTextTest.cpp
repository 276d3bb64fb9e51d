// The HTML subset of text fields, as a table of markup and the runs it gives.

#include <gtest/gtest.h>

#include <cstdio>

#include "swf/text/HtmlText.h"

namespace swf {
namespace {

// Sizes are in twentieths: size="20" gives 400, and "+2" on 240 gives 280, so the size 12 in the
// last case equals the base and shows no difference.
const TextFormat kBase{"", 240, {0, 0, 0, 255}, false, false, false};

// One line per paragraph: "<align>:" then runs "text{differences from kBase}" joined by "|".
std::string describe(const std::vector<TextParagraph>& paragraphs) {
    // Paragraphs are joined by " / ", and runs within a paragraph by "|".
    std::string out;
    for (const TextParagraph& p : paragraphs) {
        if (!out.empty()) out += " / ";
        // Relies on the enum order Left, Right, Center, Justify, which the "C:", "R:" and "J:"
        // cases confirm.
        out += "LRCJ"[int(p.format.align)];
        out += ':';
        for (size_t i = 0; i < p.runs.size(); ++i) {
            const TextRun& r = p.runs[i];
            if (i) out += '|';
            out += r.text.toStdString();
            std::string diff;
            if (r.format.bold) diff += "b";
            if (r.format.italic) diff += "i";
            if (r.format.underline) diff += "u";
            if (r.format.face != kBase.face) diff += " face=" + r.format.face;
            if (r.format.size != kBase.size) diff += " size=" + std::to_string(int(r.format.size));
            if (!(r.format.color == kBase.color)) {
                char hex[16];
                // Written in lowercase hex, so "#FF8000" in markup shows as #ff8000.
                std::snprintf(hex, sizeof hex, " #%02x%02x%02x", r.format.color.r, r.format.color.g,
                              r.format.color.b);
                diff += hex;
            }
            // A run identical to kBase gets no braces at all.
            if (!diff.empty()) out += "{" + diff + "}";
        }
    }
    return out;
}

struct HtmlCase {
    const char* html;
    const char* expected;
};

// GoogleTest uses this to print a failing parameter as its raw markup.
void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.html; }

class HtmlTextCases : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlTextCases, ParsesIntoStyledRuns) {
    EXPECT_EQ(describe(parseHtmlText(GetParam().html, kBase, TextAlign::Left)), GetParam().expected)
        << GetParam().html;
}

// Cases are named by index because the markup cannot serve as a test name; bad attribute values,
// unknown or invalid entities, unmatched closing tags and unterminated tags are all expected to
// pass through without error.
INSTANTIATE_TEST_SUITE_P(
    Markup, HtmlTextCases,
    ::testing::Values(
        HtmlCase{"", "L:"},
        HtmlCase{"plain text", "L:plain text"},
        HtmlCase{"<b>bold</b> plain", "L:bold{b}| plain"},
        HtmlCase{"<b><i>x</i>y</b>z", "L:x{bi}|y{b}|z"},
        HtmlCase{"<u>under</u>", "L:under{u}"},
        HtmlCase{"<font face=\"Arial\" size=\"20\" color=\"#FF8000\">x</font>y",
                 "L:x{ face=Arial size=400 #ff8000}|y"},
        HtmlCase{"<font size=\"+2\">a<font size='-4'>b</font></font>", "L:a{ size=280}|b{ size=200}"},
        HtmlCase{"<FONT COLOR=#00ff00>case</FONT>", "L:case{ #00ff00}"},
        HtmlCase{"<font color=\"red\" size=\"x\">bad values</font>", "L:bad values"},
        HtmlCase{"<p align=\"center\">a</p><p align=\"right\">b</p>", "C:a / R:b"},
        HtmlCase{"<P ALIGN=\"JUSTIFY\">j</P>tail", "J:j / L:tail"},
        HtmlCase{"a<br>b<br/>c", "L:a / L:b / L:c"},
        HtmlCase{"line1\nline2\r\nline3", "L:line1 / L:line2 / L:line3"},
        HtmlCase{"&lt;&gt;&amp;&quot;&apos;", "L:<>&\"'"},
        HtmlCase{"a&nbsp;b", "L:a\xC2\xA0" "b"},
        HtmlCase{"&#65;&#x42;&#0;&#xD800;", "L:AB&#0;&#xD800;"},
        HtmlCase{"&unknown; & alone", "L:&unknown; & alone"},
        HtmlCase{"<i>a</b>b</i>c", "L:ab{i}|c"},
        HtmlCase{"<b>never closed", "L:never closed{b}"},
        HtmlCase{"text <b unterminated", "L:text <b unterminated"},
        HtmlCase{"<textformat leading=\"2\"><li>item</li></textformat>", "L:item"},
        HtmlCase{"<b></b><i></i>", "L:"},
        HtmlCase{"<p align=\"left\"><font face=\"_sans\" size=\"12\">Hi</font></p>",
                 "L:Hi{ face=_sans}"}),
    [](const auto& param) { return "Case" + std::to_string(param.index); });

// 10000 nested "+1" fonts each add 20 to the size; once every one is closed, "out" must come back
// to exactly kBase.
TEST(HtmlTextLimits, DeepNestingIsReadWithBoundedState) {
    std::string html;
    for (int i = 0; i < 10000; ++i) html += "<font size=\"+1\">";
    html += "deep";
    for (int i = 0; i < 10000; ++i) html += "</font>";
    html += "out";
    const auto paragraphs = parseHtmlText(html, kBase, TextAlign::Left);
    ASSERT_EQ(paragraphs.size(), 1u);
    ASSERT_EQ(paragraphs[0].runs.size(), 2u);
    EXPECT_EQ(paragraphs[0].runs[0].text, "deep");
    EXPECT_EQ(paragraphs[0].runs[1].text, "out");
    EXPECT_EQ(paragraphs[0].runs[1].format, kBase);
}

// CR LF counts as a single break, so four lines give four paragraphs with no empty one between "c"
// and "d", and markup stays as literal text.
TEST(PlainText, LinesSplitOnCrLfAndCrLf) {
    EXPECT_EQ(describe(plainTextParagraphs("a\rb\nc\r\nd", kBase, TextAlign::Right)),
              "R:a / R:b / R:c / R:d");
    EXPECT_EQ(describe(plainTextParagraphs("<b>not html</b>", kBase, TextAlign::Left)),
              "L:<b>not html</b>");
    EXPECT_EQ(describe(plainTextParagraphs("", kBase, TextAlign::Left)), "L:");
}

}  // namespace
}  // namespace swf

namespace swftest {
namespace {

// Paragraphs and BR both become CR, a final paragraph adds no trailing CR, tags are dropped and
// entities are decoded.
TEST(MarkupText, PlainTextAReaderSees) {
    struct Case {
        const char* markup;
        std::u16string plain;
    };
    const Case cases[] = {
        {"<P>one</P><P>two</P>", u"one\rtwo"},
        {"a<BR>b", u"a\rb"},
        {"<FONT SIZE=\"20\"><B>bold</B></FONT> end", u"bold end"},
        {"&lt;x&gt; &amp; &quot;q&quot; &apos;", u"<x> & \"q\" '"},
        {"<P>last</P>", u"last"},
        {"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(swf::plainFromMarkup(c.markup), c.plain) << c.markup;
}

// The flag adds &quot; for quotes while the three signs are always escaped, and the last line
// checks that plainFromMarkup undoes escapeMarkup.
TEST(MarkupText, EscapingTheThreeSignsAndQuotesWhenAsked) {
    EXPECT_EQ(swf::escapeMarkup("a<b>&\"c\"", false), "a&lt;b&gt;&amp;\"c\"");
    EXPECT_EQ(swf::escapeMarkup("a<b>&\"c\"", true), "a&lt;b&gt;&amp;&quot;c&quot;");
    EXPECT_EQ(swf::plainFromMarkup(swf::escapeMarkup("1 < 2 & \"3\"", true)), u"1 < 2 & \"3\"");
}

}  // namespace
}  // namespace swftest
