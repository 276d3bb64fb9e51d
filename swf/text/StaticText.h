#pragma once
// Static text (DefineText/DefineText2): glyphs of embedded fonts placed by the
// text records, drawn as filled outlines.

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include "swf/core/Movie.h"
#include "swf/core/Text.h"
#include "swf/text/GlyphPaths.h"

namespace swf {

// Draws `text` with `itemToDevice` (the placement matrix times the stage
// mapping); the text's own matrix is applied before it.
void drawStaticText(QPainter& painter, const TextDefinition& text, const Movie* movie,
                    GlyphPathCache& glyphs, const QTransform& itemToDevice,
                    const ColorTransform& cx);

// The union of the glyph outlines in device space (for masks).
QPainterPath staticTextOutline(const TextDefinition& text, const Movie* movie,
                               GlyphPathCache& glyphs, const QTransform& itemToDevice);

}  // namespace swf
