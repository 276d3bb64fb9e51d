// Fonts (DefineFont 1-3, DefineFontInfo 1/2), static text and edit text.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;

namespace {

// A one-square outline, with fill style 1 on one side. The assertions below expect the first edge
// to start at (0, −size) and the second edge to end at (size, 0).
ShapeBuilder squareGlyph(int32_t size) {
    ShapeBuilder g;
    g.setStyles(0, 1, 0).rect(0, -size, size, size);
    return g;
}

// Two glyphs: 'A' and U+263A. The second code needs more than one byte, so the default wide codes
// are used. The font also has layout metrics and one kerning pair between the two glyphs.
FontDesc twoGlyphFont(uint16_t id) {
    FontDesc f;
    f.id = id;
    f.name = "Sans\xC3\xA9";
    f.bold = true;
    f.smallText = true;
    f.glyphs.push_back(GlyphDesc{squareGlyph(500), 'A', 600, {0, 500, -500, 0}});
    f.glyphs.push_back(GlyphDesc{squareGlyph(300), 0x263A, 400, {0, 300, -300, 0}});
    f.hasLayout = true;
    f.ascent = 900;
    f.descent = 200;
    f.leading = -20;
    f.kerning = {{'A', 0x263A, -35}};
    return f;
}

}  // namespace

// Runs once with narrow and once with wide offset tables, and both must decode to the same font.
// glyphIndexForCode returns the glyph's position, or −1 for a code with no glyph.
TEST(Fonts, DefineFont2WithLayoutAndKerning) {
    for (bool wideOffsets : {false, true}) {
        FontDesc d = twoGlyphFont(3);
        d.wideOffsets = wideOffsets;
        auto m = formattest::loadTags({defineFont2(d)});
        auto f = m->get<swf::FontDefinition>(3);
        ASSERT_TRUE(f);
        EXPECT_TRUE(m->diagnostics.empty());
        EXPECT_EQ(f->tagVersion, 2);
        EXPECT_EQ(f->emSquare, 1024);
        EXPECT_EQ(f->name, "Sans\xC3\xA9");
        EXPECT_TRUE(f->bold);
        EXPECT_FALSE(f->italic);
        EXPECT_TRUE(f->smallText);
        ASSERT_EQ(f->glyphs.size(), 2u);
        EXPECT_EQ(f->glyphs[0].code, 'A');
        EXPECT_EQ(f->glyphs[1].code, 0x263A);
        EXPECT_EQ(f->glyphs[0].advance, 600);
        ASSERT_EQ(f->glyphs[1].outline.size(), 1u);
        EXPECT_EQ(f->glyphs[1].outline[0].fill1, 1u);
        EXPECT_EQ(f->glyphs[1].outline[0].edges.size(), 4u);
        EXPECT_EQ(f->glyphs[1].outline[0].edges[0].from, (swf::Point{0, -300}));
        EXPECT_TRUE(f->hasLayout);
        EXPECT_EQ(f->ascent, 900);
        EXPECT_EQ(f->descent, 200);
        EXPECT_EQ(f->leading, -20);
        ASSERT_EQ(f->kerning.size(), 1u);
        EXPECT_EQ(f->kerning[0].right, 0x263A);
        EXPECT_EQ(f->kerning[0].adjustment, -35);
        EXPECT_EQ(f->glyphIndexForCode(0x263A), 1);
        EXPECT_EQ(f->glyphIndexForCode('B'), -1);
    }
}

// With narrow codes each code must fit in one byte, so 0xE9 replaces U+263A. Without a layout
// block no advances are stored, and they read back as 0.
TEST(Fonts, DefineFont2NarrowCodesAndNoLayout) {
    FontDesc d = twoGlyphFont(3);
    d.wideCodes = false;
    d.glyphs[1].code = 0xE9;
    d.hasLayout = false;
    d.italic = true;
    auto f = formattest::loadTags({defineFont2(d)})->get<swf::FontDefinition>(3);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->hasLayout);
    EXPECT_TRUE(f->italic);
    EXPECT_EQ(f->glyphs[1].code, 0xE9);
    EXPECT_EQ(f->glyphs[1].advance, 0);
}

// The em square is expected at 1024 × 20 = 20480 for DefineFont3, against 1024 for DefineFont2.
TEST(Fonts, DefineFont3UsesTwentyTimesTheEmSquare) {
    auto f = formattest::loadTags({defineFont3(twoGlyphFont(4))})->get<swf::FontDefinition>(4);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tagVersion, 3);
    EXPECT_EQ(f->emSquare, 20480);
    EXPECT_EQ(f->glyphs.size(), 2u);
}

// A named font with no glyphs is still stored in the dictionary, with an empty glyph list.
TEST(Fonts, FontWithoutGlyphs) {
    FontDesc d;
    d.id = 8;
    d.name = "Device";
    auto m = formattest::loadTags({defineFont2(d)});
    auto f = m->get<swf::FontDefinition>(8);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->name, "Device");
    EXPECT_TRUE(f->glyphs.empty());
}

// DefineFont gives only outlines. DefineFontInfo, in both versions, must attach the name and the
// codes 'x', 'y' and 'z' to font 2 in glyph order, so 'y' maps to index 1.
TEST(Fonts, DefineFontWithFontInfo) {
    for (int infoVersion : {1, 2}) {
        auto m = formattest::loadTags(
            {defineFont(2, {squareGlyph(100), squareGlyph(200), squareGlyph(300)}),
             defineFontInfo(2, "Old\xE9", {'x', 'y', 'z'}, infoVersion == 2, infoVersion)},
            5);
        auto f = m->get<swf::FontDefinition>(2);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->tagVersion, 1);
        EXPECT_EQ(f->name, "Old\xC3\xA9");  // Latin-1 in SWF 5
        ASSERT_EQ(f->glyphs.size(), 3u);
        EXPECT_EQ(f->glyphs[2].code, 'z');
        EXPECT_EQ(f->glyphs[2].outline.at(0).edges.at(1).to, (swf::Point{300, 0}));
        EXPECT_EQ(f->glyphIndexForCode('y'), 1);
        EXPECT_TRUE(m->diagnostics.empty());
    }
}

// Info for id 9, with no font defined under that id, is reported. No font is created for it.
TEST(Fonts, FontInfoForMissingFontIsReported) {
    auto m = formattest::loadTags({defineFontInfo(9, "X", {'a'}, false)});
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineFontInfo));
}

// countAt skips the id (2 bytes), flags (1), language (1), name length (1) and the name's bytes,
// landing on the glyph count. 0xFFFF claims far more glyphs than the body holds. The decoder is
// expected to stop at the tag's end with fewer than 100 glyphs and report it.
TEST(Fonts, HugeGlyphCountIsCutToTheTag) {
    Bytes body = defineFont2(twoGlyphFont(3)).body;
    const size_t countAt = 2 + 1 + 1 + 1 + std::string("Sans\xC3\xA9").size();
    body[countAt] = 0xFF;
    body[countAt + 1] = 0xFF;
    auto m = formattest::loadTags({rawTag(tagcode::DefineFont2, body)});
    auto f = m->get<swf::FontDefinition>(3);
    ASSERT_TRUE(f);
    EXPECT_LT(f->glyphs.size(), 100u);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineFont2));
}

// Alpha is 255 in version 1 and 40 in version 2; both must read back equal. Record r2 sets only y
// and its glyphs, so the font, colour and x-offset flags must come back unset.
TEST(StaticTextDecoding, RecordsInBothVersions) {
    for (int version : {1, 2}) {
        TextRecordDesc r1;
        r1.fontId = 3;
        r1.height = 480;
        r1.color = swf::Rgba{10, 20, 30, version == 2 ? uint8_t{40} : uint8_t{255}};
        r1.x = -20;
        r1.y = 400;
        r1.glyphs = {{0, 300}, {1, -12}, {0, 0}};
        TextRecordDesc r2;
        r2.y = 800;
        r2.glyphs = {{1, 1000}};
        const swf::Matrix mtx{1, 0, 0, 1, 40, 60};
        auto m = formattest::loadTags({defineText(7, version, {0, 2000, 0, 1000}, mtx, {r1, r2})});
        auto t = m->get<swf::TextDefinition>(7);
        ASSERT_TRUE(t);
        EXPECT_TRUE(m->diagnostics.empty());
        EXPECT_EQ(t->tagVersion, version);
        EXPECT_EQ(t->bounds, (swf::Rect{0, 2000, 0, 1000}));
        EXPECT_EQ(t->matrix, mtx);
        ASSERT_EQ(t->records.size(), 2u);
        const auto& a = t->records[0];
        EXPECT_TRUE(a.hasFont);
        EXPECT_EQ(a.fontId, 3);
        EXPECT_EQ(a.height, 480);
        EXPECT_TRUE(a.hasColor);
        EXPECT_EQ(a.color, *r1.color);
        EXPECT_EQ(a.xOffset, -20);
        EXPECT_EQ(a.yOffset, 400);
        ASSERT_EQ(a.glyphs.size(), 3u);
        EXPECT_EQ(a.glyphs[1].index, 1u);
        EXPECT_EQ(a.glyphs[1].advance, -12);
        const auto& b = t->records[1];
        EXPECT_FALSE(b.hasFont);
        EXPECT_FALSE(b.hasColor);
        EXPECT_FALSE(b.hasXOffset);
        EXPECT_EQ(b.yOffset, 800);
        EXPECT_EQ(b.glyphs.at(0).advance, 1000);
    }
}

// Removing the last four bytes damages the second record. The test requires at least one record to
// be kept and a DefineText diagnostic to be raised.
TEST(StaticTextDecoding, RecordsCutShortAreKept) {
    TextRecordDesc r;
    r.fontId = 1;
    r.glyphs = {{1, 100}, {2, 100}};
    Bytes body = defineText(7, 1, {}, {}, {r, r}).body;
    body.resize(body.size() - 4);
    auto m = formattest::loadTags({rawTag(tagcode::DefineText, body)});
    auto t = m->get<swf::TextDefinition>(7);
    ASSERT_TRUE(t);
    EXPECT_GE(t->records.size(), 1u);
    EXPECT_TRUE(formattest::hasDiagnosticFor(*m, tagcode::DefineText));
}

// Every flag and optional field is set, so each must be read back into its matching member.
TEST(EditTextDecoding, AllFields) {
    swf::EditTextDefinition e;
    e.id = 11;
    e.bounds = {-40, 4000, -40, 800};
    e.wordWrap = e.multiline = e.password = e.readOnly = true;
    e.autoSize = e.noSelect = e.border = e.wasStatic = e.html = e.useOutlines = true;
    e.hasFont = e.hasFontClass = e.hasTextColor = e.hasMaxLength = e.hasLayout = e.hasText = true;
    e.fontId = 3;
    e.fontClass = "FontClass";
    e.fontHeight = 360;
    e.textColor = {1, 2, 3, 4};
    e.maxLength = 99;
    e.align = swf::TextAlign::Justify;
    e.leftMargin = 5;
    e.rightMargin = 6;
    e.indent = 7;
    e.leading = -8;
    e.variableName = "_root.v\xC3\xA9";
    e.initialText = "<b>hi</b>";
    auto m = formattest::loadTags({defineEditText(e)});
    auto d = m->get<swf::EditTextDefinition>(11);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->bounds, e.bounds);
    EXPECT_TRUE(d->wordWrap && d->multiline && d->password && d->readOnly);
    EXPECT_TRUE(d->autoSize && d->noSelect && d->border && d->wasStatic && d->html && d->useOutlines);
    EXPECT_EQ(d->fontId, 3);
    EXPECT_EQ(d->fontClass, "FontClass");
    EXPECT_EQ(d->fontHeight, 360);
    EXPECT_EQ(d->textColor, e.textColor);
    EXPECT_EQ(d->maxLength, 99);
    EXPECT_EQ(d->align, swf::TextAlign::Justify);
    EXPECT_EQ(d->leftMargin, 5);
    EXPECT_EQ(d->rightMargin, 6);
    EXPECT_EQ(d->indent, 7);
    EXPECT_EQ(d->leading, -8);
    EXPECT_EQ(d->variableName, e.variableName);
    EXPECT_EQ(d->initialText, e.initialText);
}

// With no optional fields the defaults must hold: font height 240, opaque black text and empty
// strings.
TEST(EditTextDecoding, MinimalFieldKeepsDefaults) {
    swf::EditTextDefinition e;
    e.id = 12;
    e.bounds = {0, 100, 0, 100};
    auto d = formattest::loadTags({defineEditText(e)})->get<swf::EditTextDefinition>(12);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->hasFont);
    EXPECT_FALSE(d->hasText);
    EXPECT_EQ(d->fontHeight, 240);
    EXPECT_EQ(d->textColor, (swf::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(d->variableName, "");
    EXPECT_EQ(d->initialText, "");
}
