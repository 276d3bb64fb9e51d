#pragma once
// Dynamic/input text fields (DefineEditText): plain or HTML text laid out in
// the field's bounds with margins, alignment, word wrap and multiline, drawn
// with the embedded font's glyphs (useOutlines) or a system font.

#include <QPainter>
#include <QTransform>
#include <string>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/GlyphPaths.h"

namespace swf {

// The system font family used for an SWF font name ("_sans", "_serif",
// "_typewriter" and the empty name map to the DejaVu families).
QString systemFontFamily(const std::string& swfName);

// Draws the field with `itemToDevice` (placement matrix times stage mapping).
// System fonts need a QGuiApplication; without one only embedded glyphs draw.
void drawEditText(QPainter& painter, const EditTextDefinition& field, const std::string& content,
                  const Movie* movie, GlyphPathCache& glyphs, const QTransform& itemToDevice,
                  const ColorTransform& cx);

}  // namespace swf
