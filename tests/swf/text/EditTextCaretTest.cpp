// Where the caret of an edited field stands, which index a click lands on,
// and how the caret, the selection and scrolling are drawn.

#include "TextFixtures.h"
#include "swf/text/EditText.h"

namespace swf::test {
namespace {

TEST(EditTextCaret, StopsFollowTheGlyphAdvancesLinesAndAlignment) {
    GlyphPathCache glyphs;
    auto movie = movieWithFont();
    struct Case {
        const char* text;
        TextAlign align;
        std::vector<std::pair<double, uint32_t>> stops;  // x, line per index
    } cases[] = {
        {"AAA", TextAlign::Left, {{40, 0}, {540, 0}, {1040, 0}, {1540, 0}}},
        {"AA\rA", TextAlign::Left, {{40, 0}, {540, 0}, {1040, 0}, {40, 1}, {540, 1}}},
        {"A\r\nA", TextAlign::Left, {{40, 0}, {540, 0}, {540, 0}, {40, 1}, {540, 1}}},  // CR LF: two indices
        {"A", TextAlign::Right, {{1460, 0}, {1960, 0}}},
        {"", TextAlign::Center, {{1000, 0}}},  // an empty field's caret sits where text would start
    };
    for (const Case& c : cases) {
        const EditTextGeometry g = editTextGeometry(*blockField(c.align), c.text, movie.get(), glyphs);
        ASSERT_EQ(g.stops.size(), c.stops.size()) << c.text;
        for (size_t i = 0; i < c.stops.size(); ++i) {
            EXPECT_NEAR(g.stops[i].x, c.stops[i].first, 1e-6) << c.text << " index " << i;
            EXPECT_EQ(g.stops[i].line, c.stops[i].second) << c.text << " index " << i;
        }
    }
    const EditTextGeometry two = editTextGeometry(*blockField(), "A\rA", movie.get(), glyphs);
    EXPECT_NEAR(two.stops[0].top, 40, 1e-6);
    EXPECT_NEAR(two.stops[0].bottom, 540, 1e-6);  // ascent 400 + descent 100
    EXPECT_NEAR(two.stops[2].top, 540, 1e-6);
}

TEST(EditTextCaret, AClickLandsOnTheNearestStopOfItsLine) {
    GlyphPathCache glyphs;
    auto movie = movieWithFont();
    const EditTextGeometry g = editTextGeometry(*blockField(), "AAA\rAA", movie.get(), glyphs);
    struct Case {
        Point at;
        EditTextView view;
        uint32_t index;
    } cases[] = {
        {{560, 100}, {}, 1},
        {{800, 100}, {}, 2},   // past the middle of the second glyph
        {{1900, 100}, {}, 3},  // right of the text: its end
        {{0, 100}, {}, 0},
        {{1000, 600}, {}, 6},  // second line
        {{1000, 1150}, {}, 6}, // below the last line
        {{100, 100}, {500, 0, -1, 0, 0}, 1},  // scrolled 25 px to the left
        {{100, 100}, {0, 1, -1, 0, 0}, 4},    // scrolled one line down
    };
    for (const Case& c : cases) EXPECT_EQ(g.indexAt(c.at, c.view), c.index) << c.at.x << "," << c.at.y;
}

class EditTextViewRender : public ::testing::Test {
protected:
    const QImage& render(const std::string& text, EditTextView view) {
        return h_.render({laidOutField(blockField(), text, movie_.get(), &view)});
    }
    std::shared_ptr<Movie> movie_ = movieWithFont();
    RenderHarness h_{120, 70};
};

TEST_F(EditTextViewRender, CaretSelectionAndScrollingShowAsTheViewSays) {
    // The caret after the first 'A': a one-pixel line at x = 27 in the text colour.
    const QImage& caret = render("A", {0, 0, 1, 0, 0});
    EXPECT_TRUE(colorNear(caret, 27, 12, kRed, 0));
    EXPECT_TRUE(colorNear(caret, 29, 12, kWhite, 0));

    // A selected 'A' is inverted: white glyph on a black band; its neighbour stays red.
    const QImage& selected = render("AA", {0, 0, -1, 1, 2});
    EXPECT_TRUE(colorNear(selected, 37, 12, kWhite, 0));
    EXPECT_TRUE(colorNear(selected, 49, 12, Rgba{0, 0, 0, 255}, 0));  // the gap after the glyph
    EXPECT_TRUE(colorNear(selected, 12, 12, kRed, 0));

    // Scrolled 25 px left the second 'A' stands where the first was.
    const QImage& scrolled = render("AA", {500, 0, -1, 0, 0});
    EXPECT_TRUE(colorNear(scrolled, 12, 12, kRed, 0));
    EXPECT_TRUE(colorNear(scrolled, 37, 12, kWhite, 0));

    // Scrolled one line down the second line shows at the top.
    const QImage& down = render("\rA", {0, 1, -1, 0, 0});
    EXPECT_TRUE(colorNear(down, 12, 12, kRed, 0));
}

}  // namespace
}  // namespace swf::test
