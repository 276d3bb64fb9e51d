#pragma once
// Dynamic/input text fields (DefineEditText): plain or HTML text laid out in
// the field's bounds with margins, alignment, word wrap and multiline, drawn
// with the embedded font's glyphs (useOutlines) or a system font.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/EditTextView.h"
#include "swf/text/DeviceGlyphs.h"
#include "swf/text/GlyphPaths.h"
#include "swf/text/StyledText.h"
#include "swf/render/TextPicture.h"

namespace swf {

// The system font family used for an SWF font name ("_sans", "_serif",
// "_typewriter" and the empty name map to the DejaVu families).
QString systemFontFamily(const std::string& swfName);

// Where a caret can stand before each index (0..length), in the field's own
// twips without scrolling.
struct CaretStop {
    double x = 0, top = 0, bottom = 0;
    uint32_t line = 0;
};

struct EditTextGeometry {
    std::vector<CaretStop> stops;     // length + 1 entries
    std::vector<double> lineTops;     // top of every laid-out line
    std::vector<double> lineBottoms;  // and its bottom (without the leading below it)
    Rect textBox;                     // the area text shows in (bounds less gutter and margins)
    double textWidth = 0;             // the widest line's characters
    double textHeight = 0;            // first line's top to last line's bottom
    double contentWidth = 0;          // the widest line with its margins and indents

    // The index nearest to a point in field twips, seen through `view`'s scrolling.
    uint32_t indexAt(Point field, const EditTextView& view) const;
};

// The format of the field's own text, from its definition.
TextFormat fieldTextFormat(const EditTextDefinition& field);
// `content` (markup when the field is HTML) as styled text.
StyledText styledContent(const EditTextDefinition& field, const std::string& content);

// Lays out the text as layOutEditText does and reports where its characters sit.
EditTextGeometry editTextGeometry(const EditTextDefinition& field, const std::string& content,
                                  const Movie* movie, GlyphPathCache& glyphs);
EditTextGeometry editTextGeometry(const EditTextDefinition& field, const StyledText& text, const Movie* movie,
                                  GlyphPathCache& glyphs);

// The caches layout takes glyph outlines from.
struct TextGlyphCaches {
    GlyphPathCache embedded;  // the movies' fonts
    DeviceGlyphCache device;  // system fonts
};

// The field laid out for drawing: border, text, selection and the caret as
// `view` (may be null) shows them. System fonts need a QGuiApplication;
// without one only embedded glyphs are drawn.
std::shared_ptr<const TextPicture> layOutEditText(const EditTextDefinition& field,
                                                  std::shared_ptr<const StyledText> text, const Movie* movie,
                                                  TextGlyphCaches& caches, const EditTextView* view = nullptr);

}  // namespace swf
