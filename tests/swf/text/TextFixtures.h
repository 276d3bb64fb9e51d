#pragma once
// An embedded font of two block glyphs for text tests, and a movie holding it.

#include <QGuiApplication>
#include <memory>

#include "../render/RenderFixtures.h"
#include "swf/core/Movie.h"
#include "swf/text/EditText.h"
#include "swf/text/StaticText.h"

namespace swf::test {

constexpr uint16_t kFontId = 3;

// Glyph units: 1024 per em; glyphs stand on the baseline (y up to -1024).
// 'A' (index 0): a full square. 'O' (index 1): a square with a square hole,
// the hole running the other way round as in TrueType outlines.
inline std::shared_ptr<FontDefinition> blockFont() {
    auto font = std::make_shared<FontDefinition>();
    font->id = kFontId;
    font->name = "Blocks";
    font->emSquare = 1024;
    font->hasLayout = true;
    font->ascent = 1024;
    font->descent = 256;
    Glyph a;
    a.code = 'A';
    a.advance = 1280;
    a.outline.push_back(styledPath(rectEdges(0, -1024, 1024, 0), 0, 1));
    Glyph o;
    o.code = 'O';
    o.advance = 1280;
    o.outline.push_back(styledPath(rectEdges(0, -1024, 1024, 0), 0, 1));
    o.outline.push_back(styledPath(rectEdgesReversed(256, -768, 768, -256), 0, 1));
    font->glyphs = {a, o};
    return font;
}

inline std::shared_ptr<Movie> movieWithFont() {
    auto movie = std::make_shared<Movie>();
    movie->dictionary[kFontId] = std::shared_ptr<const FontDefinition>(blockFont());
    return movie;
}

// One movie holding the block font for items laid out outside a fixture.
inline const Movie* blockFontMovie() {
    static const std::shared_ptr<Movie> movie = movieWithFont();
    return movie.get();
}

// An edit text item showing `content` (markup when the field is HTML), laid
// out as the draw list lays it out.
inline DrawItem laidOutField(std::shared_ptr<const EditTextDefinition> def, const std::string& content,
                             const Movie* movie, const EditTextView* view = nullptr, Matrix m = {}) {
    DrawItem item;
    item.kind = DrawItem::Kind::EditText;
    item.editText = std::move(def);
    item.matrix = m;
    TextGlyphCaches glyphs;
    item.textPicture = layOutEditText(*item.editText,
                                      std::make_shared<const StyledText>(styledContent(*item.editText, content)),
                                      movie, glyphs, view);
    return item;
}

// A static text item with its picture made from `movie`'s fonts.
inline DrawItem laidOutStaticText(DrawItem item, const Movie* movie) {
    GlyphPathCache glyphs;
    if (item.text) item.textPicture = layOutStaticText(*item.text, movie, glyphs);
    return item;
}

// A 100 x 60 px field at the origin, 20 px red text in the block font: each 'A'
// advances 25 px (500 twips), text starts inside the 2 px (40 twips) gutter.
inline std::shared_ptr<EditTextDefinition> blockField(TextAlign align = TextAlign::Left) {
    auto f = std::make_shared<EditTextDefinition>();
    f->bounds = {0, 2000, 0, 1200};
    f->hasFont = true;
    f->fontId = kFontId;
    f->fontHeight = 400;
    f->useOutlines = true;
    f->hasTextColor = true;
    f->textColor = kRed;
    f->multiline = true;
    f->align = align;
    return f;
}

// System fonts need a QGuiApplication; the tests make one on Qt's offscreen platform.
inline void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "swf_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives for the whole run
    (void)app;
}

}  // namespace swf::test
