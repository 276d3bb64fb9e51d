/*
 * Lays out static text as a picture by walking its records in order, carrying font, height, colour
 * and pen position from one record to the next, because each record sets only what its flags name.
 * Glyph outlines come from the shared path cache and are scaled from the font's em square to the
 * record height. The pen moves by each glyph's own advance.
 */
#include "swf/text/StaticText.h"

#include "swf/render/FillBrush.h"

namespace swf {

std::shared_ptr<const TextPicture> layOutStaticText(const TextDefinition& text, const Movie* movie,
                                                    GlyphPathCache& glyphs) {
    TextPictureBuilder out;
    out.setToItem(toQTransform(text.matrix));
    if (!movie) return out.finish();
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
        // A missing font or a zero em square gives scale 0, so the glyphs are not drawn but still
        // advance the pen.
        const double scale = font && font->emSquare > 0 ? height / font->emSquare : 0;
        for (const GlyphEntry& g : r.glyphs) {
            if (scale > 0) {
                if (const QPainterPath* path = glyphs.path(font, g.index); path && !path->isEmpty())
                    out.glyph(*path, path->boundingRect(), scale, x, y, color, false);
            }
            // Each glyph record carries its own advance, with any kerning already
            // in it: the font's pair table is not applied again here.
            x += g.advance;
        }
    }
    return out.finish();
}

}  // namespace swf
