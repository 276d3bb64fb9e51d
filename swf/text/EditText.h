#pragma once
// Dynamic/input text fields (DefineEditText): plain or HTML text laid out in
// the field's bounds with margins, alignment, word wrap and multiline, drawn
// with the embedded font's glyphs (useOutlines) or a system font.

#include <QPainter>
#include <QTransform>
#include <cstdint>
#include <string>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/EditTextView.h"
#include "swf/text/GlyphPaths.h"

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
    std::vector<CaretStop> stops;  // length + 1 entries
    std::vector<double> lineTops;  // top of every laid-out line
    Rect textBox;                  // the area text shows in (bounds less gutter and margins)

    // The index nearest to a point in field twips, seen through `view`'s scrolling.
    uint32_t indexAt(Point field, const EditTextView& view) const;
};

// Lays out `content` as drawEditText would and reports where its characters sit.
EditTextGeometry editTextGeometry(const EditTextDefinition& field, const std::string& content,
                                  const Movie* movie, GlyphPathCache& glyphs);

// Draws the field with `itemToDevice` (placement matrix times stage mapping).
// System fonts need a QGuiApplication; without one only embedded glyphs draw.
void drawEditText(QPainter& painter, const EditTextDefinition& field, const std::string& content,
                  const Movie* movie, GlyphPathCache& glyphs, const QTransform& itemToDevice,
                  const ColorTransform& cx, const EditTextView* view = nullptr);

}  // namespace swf
