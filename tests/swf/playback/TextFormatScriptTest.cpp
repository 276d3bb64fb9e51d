// Text formats on ranges of a field, driven by ActionScript through the
// player: setTextFormat/getTextFormat over ranges (null where mixed), the
// new-text format, htmlText, and the metrics of text with mixed sizes.

#include <gtest/gtest.h>

#include <QImage>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;
using Lines = std::vector<std::string>;

namespace {

// The font: 1024 units an em, ascent 768, descent 256 (a line is one em).
// 'A' is a 768-unit square advancing a whole em; 'B' is 384 wide, 512 high
// and advances half an em.
constexpr double kEm = 1024, kAdvanceA = 1024, kAdvanceB = 512;

ShapeBuilder block(int32_t width, int32_t height) {
    ShapeBuilder g;
    g.setStyles(0, 1, 0).rect(0, -height, width, height);
    return g;
}

Tag blocksFont() {
    FontDesc f;
    f.id = 3;
    f.name = "Blocks";
    f.glyphs.push_back(GlyphDesc{block(768, 768), 'A', int16_t(kAdvanceA), {0, 768, -768, 0}});
    f.glyphs.push_back(GlyphDesc{block(384, 512), 'B', int16_t(kAdvanceB), {0, 384, -512, 0}});
    f.hasLayout = true;
    f.ascent = 768;
    f.descent = 256;
    return defineFont2(f);
}

// "AABB" in 20 px Blocks, black, in a 200 x 50 px HTML field named f at the origin.
Tag field() {
    swf::EditTextDefinition e;
    e.id = 5;
    e.bounds = {0, 4000, 0, 1000};
    e.hasText = e.hasFont = e.hasTextColor = e.hasLayout = true;
    e.multiline = e.html = e.useOutlines = e.readOnly = true;
    e.fontId = 3;
    e.fontHeight = 400;
    e.textColor = {0, 0, 0, 255};
    e.initialText = "AABB";
    return defineEditText(e);
}

struct PlayedText {
    swf::MoviePlayer player;
    Lines lines;
    QImage image{220, 60, QImage::Format_ARGB32_Premultiplied};
    explicit PlayedText(const Actions& script) {
        MovieBuilder m;
        m.version(8).stageSizePixels(220, 60).background({255, 255, 255, 255}).add(blocksFont()).add(field());
        Place p;
        p.depth = 1;
        p.characterId = 5;
        p.name = "f";
        m.add(placeObject2(p)).add(doAction(script.bytes())).add(showFrame());
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        EXPECT_TRUE(player.loadBytes(m.build()).ok());
        player.render(image);
    }
};

// new TextFormat(undefined, size, color) on the stack.
Actions& pushFormat(Actions& a, int32_t size, std::optional<int32_t> color = {}) {
    if (color) a.push(*color);
    else a.pushUndefined();
    a.push(size).pushUndefined().push(3).push("TextFormat");
    return a.op(Actions::NewObject);
}

// f.setTextFormat(range..., TextFormat(size, color)).
Actions& setFormat(Actions& a, std::vector<int32_t> range, int32_t size, std::optional<int32_t> color = {}) {
    pushFormat(a, size, color);
    for (auto it = range.rbegin(); it != range.rend(); ++it) a.push(*it);
    return a.method("f", "setTextFormat", int32_t(range.size() + 1)).op(Actions::Pop);
}

// trace(f.getTextFormat(range...)[property]).
Actions& traceFormat(Actions& a, std::vector<int32_t> range, const std::string& property,
                     const std::string& method = "getTextFormat") {
    for (auto it = range.rbegin(); it != range.rend(); ++it) a.push(*it);
    return a.method("f", method, int32_t(range.size())).push(property).op(Actions::GetMember).op(Actions::Trace);
}

Actions& traceField(Actions& a, const std::string& property) {
    return a.getVar("f").push(property).op(Actions::GetMember).op(Actions::Trace);
}

TEST(TextFormatScript, RangesReadTheirCommonFormatAndNullWhereMixed) {
    Actions a;
    setFormat(a, {2, 4}, 40, 0xFF0000);
    struct Case {
        std::vector<int32_t> range;
        const char* property;
        const char* expected;
    } cases[] = {
        {{}, "size", "null"},        {{}, "color", "null"},     {{}, "font", "Blocks"},
        {{}, "bold", "false"},       {{0, 2}, "size", "20"},    {{0, 2}, "color", "0"},
        {{3}, "size", "40"},         {{3}, "color", "16711680"}, {{1, 3}, "size", "null"},
        {{1, 3}, "align", "left"},   {{3, 99}, "size", "40"},
    };
    Lines expected;
    for (const Case& c : cases) {
        traceFormat(a, c.range, c.property);
        expected.push_back(c.expected);
    }
    // Only what a format sets changes: bold on [1, 3) keeps the sizes.
    a.push(true).pushUndefined().pushUndefined().pushUndefined().push(4).push("TextFormat").op(Actions::NewObject);
    a.push(3).push(1).method("f", "setTextFormat", 3).op(Actions::Pop);
    for (auto [range, property, value] : {std::tuple{std::vector<int32_t>{1, 3}, "bold", "true"},
                                          {{0, 4}, "bold", "null"}, {{0, 2}, "size", "20"}, {{2, 4}, "size", "40"}}) {
        traceFormat(a, range, property);
        expected.push_back(value);
    }
    PlayedText p(a);
    EXPECT_EQ(p.lines, expected);
}

TEST(TextFormatScript, NewTextKeepsTheFormatAroundIt) {
    Actions a;
    setFormat(a, {0, 1}, 40);  // "A" big, "ABB" 20 px
    // Assigned text keeps the first character's format.
    a.setMember("f", "text", "BA");
    traceFormat(a, {1}, "size");
    // In an empty field, text takes the new-text format.
    pushFormat(a, 30).method("f", "setNewTextFormat", 1).op(Actions::Pop);
    traceFormat(a, {}, "size", "getNewTextFormat");
    a.setMember("f", "text", "");
    a.setMember("f", "text", "AB");
    traceFormat(a, {0, 2}, "size");
    // replaceText: the replaced range's first format, else the one before the place.
    setFormat(a, {1, 2}, 50);  // "A" 30, "B" 50
    a.push("BB").push(1).push(1).method("f", "replaceText", 3).op(Actions::Pop);  // "ABBB"
    traceFormat(a, {1, 3}, "size");
    a.push("AAA").push(4).push(0).method("f", "replaceText", 3).op(Actions::Pop);  // "AAA"
    traceFormat(a, {0, 3}, "size");
    traceField(a, "text");
    PlayedText p(a);
    EXPECT_EQ(p.lines, (Lines{"40", "30", "30", "30", "30", "AAA"}));
}

TEST(TextFormatScript, HtmlTextIsThePlayersMarkupAndReadsBackTheSameRanges) {
    Actions a;
    setFormat(a, {2, 4}, 40, 0xFF0000);
    traceField(a, "htmlText");
    // Another field given that markup has the same ranges and writes the same markup.
    a.push(40).push(200).push(0).push(0).push(2).push("g").push(6).getVar("_root").push("createTextField");
    a.op(Actions::CallMethod).op(Actions::Pop);
    a.setMember("g", "html", true);
    a.getVar("g").push("htmlText").getVar("f").push("htmlText").op(Actions::GetMember).op(Actions::SetMember);
    a.getVar("g").push("htmlText").op(Actions::GetMember).getVar("f").push("htmlText").op(Actions::GetMember);
    a.op(Actions::Equals2).op(Actions::Trace);
    a.push(3).push(1).push(2).getVar("g").push("getTextFormat").op(Actions::CallMethod);
    a.push("size").op(Actions::GetMember).op(Actions::Trace);
    PlayedText p(a);
    ASSERT_EQ(p.lines.size(), 3u);
    EXPECT_EQ(p.lines[0],
              "<P ALIGN=\"LEFT\"><FONT FACE=\"Blocks\" SIZE=\"20\" COLOR=\"#000000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\">AA</FONT><FONT FACE=\"Blocks\" SIZE=\"40\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" "
              "KERNING=\"0\">BB</FONT></P>");
    EXPECT_EQ(p.lines[1], "true");
    EXPECT_EQ(p.lines[2], "null");
}

TEST(TextFormatScript, MetricsFollowTheLaidOutTextWithMixedSizes) {
    Actions a;
    setFormat(a, {2, 4}, 40);
    traceField(a, "textWidth");
    traceField(a, "textHeight");
    // Two lines, 40 px and 20 px high, in a 46 px text area: scrolling by one line shows the end.
    a.setMember("f", "htmlText", "<P><FONT SIZE=\"40\">A</FONT></P><P>A</P>");
    for (const char* name : {"textHeight", "maxscroll", "bottomScroll"}) traceField(a, name);
    a.setMember("f", "scroll", 9);
    for (const char* name : {"scroll", "bottomScroll"}) traceField(a, name);
    // Twelve 20 px "A"s are 44 px wider than the 196 px text area.
    a.setMember("f", "htmlText", "AAAAAAAAAAAA");
    traceField(a, "maxhscroll");
    traceField(a, "length");
    // autoSize fits the box to the text and its gutters.
    a.setMember("f", "text", "AABB");
    setFormat(a, {2, 4}, 40);
    a.setMember("f", "autoSize", "left");
    traceField(a, "_width");
    traceField(a, "_height");
    PlayedText p(a);
    const double big = 40, small = 20;
    const double width = 2 * kAdvanceA / kEm * small + 2 * kAdvanceB / kEm * big;
    const double lineBig = (768 + 256) / kEm * big, lineSmall = (768 + 256) / kEm * small;
    auto n = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    EXPECT_EQ(p.lines, (Lines{n(width), n(lineBig), n(lineBig + lineSmall), "2", "1", "2", "2",
                              n(12 * kAdvanceA / kEm * small - 196), "12", n(width + 4), n(lineBig + 4)}));
}

TEST(TextFormatScript, TwoSizesAndColoursAreDrawnWhereTheLayoutPutsThem) {
    Actions a;
    setFormat(a, {2, 4}, 40, 0xFF0000);
    PlayedText p(a);
    const QImage& img = p.image;
    // Baseline at 2 + 30 px (the big face's ascent). A: 15 px squares every 20 px
    // from x = 2; B: 15 x 20 px bars every 20 px from x = 42, in red.
    struct Probe {
        int x, y;
        QRgb rgb;
    } probes[] = {
        {9, 25, 0x000000},  {28, 25, 0x000000}, {9, 14, 0xFFFFFF},  {19, 25, 0xFFFFFF},
        {49, 14, 0xFF0000}, {49, 30, 0xFF0000}, {59, 25, 0xFFFFFF}, {69, 25, 0xFF0000},
        {49, 34, 0xFFFFFF}, {85, 25, 0xFFFFFF},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(img.pixel(probe.x, probe.y) & 0xFFFFFF, probe.rgb) << probe.x << "," << probe.y;
}

}  // namespace
