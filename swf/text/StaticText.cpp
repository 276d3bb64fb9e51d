#include "swf/text/StaticText.h"

#include "swf/render/FillBrush.h"

namespace swf {
namespace {

// Calls fn(glyphPath, glyphToDevice, color) for every glyph of the text.
template <class Fn>
void forEachGlyph(const TextDefinition& text, const Movie* movie, GlyphPathCache& glyphs,
                  const QTransform& itemToDevice, Fn&& fn) {
    if (!movie) return;
    const QTransform textToDevice = toQTransform(text.matrix) * itemToDevice;
    std::shared_ptr<const FontDefinition> font;
    uint16_t fontId = 0;
    Rgba color{0, 0, 0, 255};
    double x = 0, y = 0, height = 0;
    for (const TextRecord& r : text.records) {
        if (r.hasFont && (r.fontId != fontId || !font)) {
            fontId = r.fontId;
            font = movie->get<FontDefinition>(fontId);
        }
        if (r.hasFont) height = r.height;
        if (r.hasColor) color = r.color;
        if (r.hasXOffset) x = r.xOffset;
        if (r.hasYOffset) y = r.yOffset;
        const double scale = font && font->emSquare > 0 ? height / font->emSquare : 0;
        for (const GlyphEntry& g : r.glyphs) {
            if (scale > 0) {
                if (const QPainterPath* path = glyphs.path(font, g.index); path && !path->isEmpty())
                    fn(*path, QTransform(scale, 0, 0, scale, x, y) * textToDevice, color);
            }
            // Each glyph record carries its own advance, with any kerning already
            // in it: the font's pair table is not applied again here.
            x += g.advance;
        }
    }
}

}  // namespace

void drawStaticText(QPainter& painter, const TextDefinition& text, const Movie* movie,
                    GlyphPathCache& glyphs, const QTransform& itemToDevice,
                    const ColorTransform& cx) {
    Rgba lastColor;
    QBrush brush;
    bool haveBrush = false;
    forEachGlyph(text, movie, glyphs, itemToDevice,
                 [&](const QPainterPath& path, const QTransform& xf, Rgba color) {
                     if (!haveBrush || !(color == lastColor)) {
                         brush = QBrush(toQColor(cx.apply(color)));
                         lastColor = color;
                         haveBrush = true;
                     }
                     if (brush.color().alpha() == 0) return;
                     painter.setTransform(xf);
                     painter.fillPath(path, brush);
                 });
}

QPainterPath staticTextOutline(const TextDefinition& text, const Movie* movie,
                               GlyphPathCache& glyphs, const QTransform& itemToDevice) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    forEachGlyph(text, movie, glyphs, itemToDevice,
                 [&](const QPainterPath& path, const QTransform& xf, Rgba) {
                     out.addPath(xf.map(path));
                 });
    return out;
}

}  // namespace swf
