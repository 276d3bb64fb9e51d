/*
 * Converts between full and partial text formats. of() copies every property of a TextFormat into
 * a PartialTextFormat. applyTo writes only the given properties onto a full format, and keepCommon
 * narrows a partial format against one more full format. To get the common format of a range,
 * start from of() on its first format and call keepCommon with each later one; any property that
 * differs anywhere ends up unset.
 */
#include "swf/text/TextFormat.h"

namespace swf {

// Paragraph properties are left out, so two runs that differ only in alignment or margins still
// compare equal here.
bool TextFormat::sameCharacters(const TextFormat& o) const {
    return face == o.face && size == o.size && color == o.color && bold == o.bold && italic == o.italic &&
           underline == o.underline && url == o.url && target == o.target && letterSpacing == o.letterSpacing &&
           kerning == o.kerning;
}

PartialTextFormat PartialTextFormat::of(const TextFormat& f) {
    PartialTextFormat p;
    p.face = f.face;
    p.size = f.size;
    p.color = f.color;
    p.bold = f.bold;
    p.italic = f.italic;
    p.underline = f.underline;
    p.url = f.url;
    p.target = f.target;
    p.letterSpacing = f.letterSpacing;
    p.kerning = f.kerning;
    const ParagraphFormat& g = f.paragraph;
    p.align = g.align;
    p.leftMargin = g.leftMargin;
    p.rightMargin = g.rightMargin;
    p.indent = g.indent;
    p.blockIndent = g.blockIndent;
    p.leading = g.leading;
    p.bullet = g.bullet;
    p.tabStops = g.tabStops;
    return p;
}

// Only the paragraph properties are checked; a format giving just face or size answers false.
bool PartialTextFormat::touchesParagraph() const {
    return align || leftMargin || rightMargin || indent || blockIndent || leading || bullet || tabStops;
}

namespace {

// An unset optional leaves the target untouched, which is how applyTo changes only the given
// properties.
template <typename T>
void put(const std::optional<T>& from, T& to) {
    if (from) to = *from;
}

template <typename T>
void keepIfEqual(std::optional<T>& mine, const T& other) {
    // Once reset, a property stays unset on later calls, since only a set value is compared. For
    // example, sizes 240, 240 and then 300 leave size unset after the third call.
    if (mine && !(*mine == other)) mine.reset();
}

}  // namespace

void PartialTextFormat::applyTo(TextFormat& f) const {
    put(face, f.face);
    put(size, f.size);
    put(color, f.color);
    put(bold, f.bold);
    put(italic, f.italic);
    put(underline, f.underline);
    put(url, f.url);
    put(target, f.target);
    put(letterSpacing, f.letterSpacing);
    put(kerning, f.kerning);
    ParagraphFormat& g = f.paragraph;
    put(align, g.align);
    put(leftMargin, g.leftMargin);
    put(rightMargin, g.rightMargin);
    put(indent, g.indent);
    put(blockIndent, g.blockIndent);
    put(leading, g.leading);
    put(bullet, g.bullet);
    put(tabStops, g.tabStops);
}

void PartialTextFormat::keepCommon(const TextFormat& f) {
    keepIfEqual(face, f.face);
    keepIfEqual(size, f.size);
    keepIfEqual(color, f.color);
    keepIfEqual(bold, f.bold);
    keepIfEqual(italic, f.italic);
    keepIfEqual(underline, f.underline);
    keepIfEqual(url, f.url);
    keepIfEqual(target, f.target);
    keepIfEqual(letterSpacing, f.letterSpacing);
    keepIfEqual(kerning, f.kerning);
    const ParagraphFormat& g = f.paragraph;
    keepIfEqual(align, g.align);
    keepIfEqual(leftMargin, g.leftMargin);
    keepIfEqual(rightMargin, g.rightMargin);
    keepIfEqual(indent, g.indent);
    keepIfEqual(blockIndent, g.blockIndent);
    keepIfEqual(leading, g.leading);
    keepIfEqual(bullet, g.bullet);
    keepIfEqual(tabStops, g.tabStops);
}

}  // namespace swf
