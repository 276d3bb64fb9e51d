// Kerning in text fields set in an embedded font: the font's pair table
// narrows (or widens) the advance between two characters where the text's
// format turns kerning on.

#include <gtest/gtest.h>

#include "TextFixtures.h"
#include "swf/text/EditText.h"

namespace swf::test {
namespace {

// The block font with a 'V' (index 2, like 'A' advancing 1280 units) and one
// pair: 'A' then 'V' closer by 256 units, 100 twips at the fields' 20 px.
constexpr double kPairTwips = 256.0 * 400 / 1024;
constexpr double kBlockAdvanceTwips = 500;
constexpr double kMissingSpaceTwips = 400.0 / 4;  // a space the font lacks: a quarter of the size

std::shared_ptr<Movie> movieWithKernedFont() {
    auto font = blockFont();
    Glyph v;
    v.code = 'V';
    v.advance = 1280;
    v.outline.push_back(styledPath(rectEdges(0, -1024, 1024, 0), 0, 1));
    font->glyphs.push_back(v);
    font->kerning = {{'A', 'V', -256}};
    auto movie = std::make_shared<Movie>();
    movie->dictionary[kFontId] = std::shared_ptr<const FontDefinition>(font);
    return movie;
}

double kerningTestTextWidth(const std::shared_ptr<Movie>& movie, const std::string& html) {
    auto field = blockField();
    field->html = true;
    GlyphPathCache glyphs;
    return editTextGeometry(*field, html, movie.get(), glyphs).textWidth;
}

}  // namespace

TEST(Kerning, APairNarrowsItsAdvanceWhereTheFormatAsks) {
    const auto movie = movieWithKernedFont();
    const double a = kerningTestTextWidth(movie, "<font kerning=\"1\">A</font>");
    const double v = kerningTestTextWidth(movie, "<font kerning=\"1\">V</font>");
    ASSERT_DOUBLE_EQ(a, kBlockAdvanceTwips);
    ASSERT_DOUBLE_EQ(v, kBlockAdvanceTwips);
    struct Case {
        const char* html;
        double width;
    };
    const Case cases[] = {
        {"<font kerning=\"1\">AV</font>", a + v - kPairTwips},
        {"<font kerning=\"1\">AVAV</font>", 4 * kBlockAdvanceTwips - 2 * kPairTwips},
        {"<font kerning=\"1\">VA</font>", a + v},  // pairs are ordered
        {"<font kerning=\"1\">A V</font>", a + kMissingSpaceTwips + v},  // a space between: no pair
        {"AV", a + v},                              // kerning is off unless the format turns it on
        {"<font kerning=\"0\">AV</font>", a + v},
        // Another colour is still the same font at the same size.
        {"<font kerning=\"1\">A<font color=\"#00FF00\">V</font></font>", a + v - kPairTwips},
        // Another size is not: the pair is measured in one size's units.
        {"<font kerning=\"1\">A<font size=\"10\">V</font></font>", a + kBlockAdvanceTwips / 2},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(kerningTestTextWidth(movie, c.html), c.width) << c.html;
}

// Word wrap measures the kerned text: a pair that fits only kerned stays on one line.
TEST(Kerning, WordWrapMeasuresKernedAdvances) {
    const auto movie = movieWithKernedFont();
    for (const bool kerning : {true, false}) {
        auto field = blockField();
        field->html = true;
        field->wordWrap = true;
        field->bounds = {0, 980, 0, 1200};  // 900 twips inside the gutters: "AV" kerned is exactly that
        GlyphPathCache glyphs;
        const std::string html = std::string("<font kerning=\"") + (kerning ? "1" : "0") + "\">AV</font>";
        const EditTextGeometry g = editTextGeometry(*field, html, movie.get(), glyphs);
        EXPECT_EQ(g.lineTops.size(), kerning ? 1u : 2u) << html;
    }
}

}  // namespace swf::test
