#pragma once
// Fonts and text definitions (DefineFont 1-3, DefineFontInfo, DefineText 1-2, DefineEditText).

#include <cstdint>
#include <string>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Shape.h"

namespace swf {

struct Glyph {
    // Outline in glyph units, filled with the non-zero/even-odd rule of fill1
    // (paths carry fill0/fill1 = 1 where the glyph is inside).
    std::vector<StyledPath> outline;
    uint16_t code = 0;      // character code (UCS-2 for SWF 6+), from the font's code table
    double advance = 0;     // in glyph units, when the font has layout
};

struct KerningPair {
    uint16_t left = 0, right = 0;
    int16_t adjustment = 0;
};

struct FontDefinition {
    uint16_t id = 0;
    uint8_t tagVersion = 1;  // 1, 2 or 3
    std::string name;        // UTF-8
    bool bold = false, italic = false, smallText = false;
    // Glyph coordinates are in an EM square of this many units: 1024 for
    // DefineFont/DefineFont2, 20480 for DefineFont3.
    double emSquare = 1024;
    bool hasLayout = false;
    double ascent = 0, descent = 0, leading = 0;  // in glyph units
    std::vector<Glyph> glyphs;
    std::vector<KerningPair> kerning;

    int glyphIndexForCode(uint16_t code) const;  // -1 when missing
};

struct GlyphEntry {
    uint32_t index = 0;
    int32_t advance = 0;  // twips
};

struct TextRecord {
    uint16_t fontId = 0;     // 0 keeps the previous record's font
    bool hasFont = false;
    bool hasColor = false;
    Rgba color;
    bool hasXOffset = false, hasYOffset = false;
    int32_t xOffset = 0, yOffset = 0;  // twips
    uint16_t height = 0;               // twips (font size)
    std::vector<GlyphEntry> glyphs;
};

struct TextDefinition {
    uint16_t id = 0;
    uint8_t tagVersion = 1;  // DefineText = 1, DefineText2 = 2 (colours with alpha)
    Rect bounds;
    Matrix matrix;
    std::vector<TextRecord> records;
};

enum class TextAlign : uint8_t { Left = 0, Right = 1, Center = 2, Justify = 3 };

struct EditTextDefinition {
    uint16_t id = 0;
    Rect bounds;
    bool wordWrap = false, multiline = false, password = false, readOnly = false;
    bool autoSize = false, noSelect = false, border = false, wasStatic = false;
    bool html = false, useOutlines = false;
    bool hasFont = false, hasFontClass = false, hasTextColor = false, hasMaxLength = false;
    bool hasLayout = false, hasText = false;
    uint16_t fontId = 0;
    std::string fontClass;
    uint16_t fontHeight = 240;  // twips
    Rgba textColor{0, 0, 0, 255};
    uint16_t maxLength = 0;
    TextAlign align = TextAlign::Left;
    uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
    int16_t leading = 0;
    std::string variableName;  // UTF-8
    std::string initialText;   // UTF-8; HTML when `html` is set
};

}  // namespace swf
