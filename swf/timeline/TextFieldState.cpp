/*
 * Changes to a text field's state, each built as a new StyledText or EditTextDefinition and then
 * stored in place of the old pointer. Reads go through styledText(), which gives an empty text
 * when none is set. The format of inserted text comes from newTextFormat(): setNewTextFormat's
 * stored format first, then the definition's field format, then a default. Qt converts between
 * UTF-8 and UTF-16 and compares font names without regard to case.
 */
#include "swf/timeline/TextFieldState.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "swf/text/EditText.h"

namespace swf {

namespace {

int32_t twipsOf(double pixels) {
    // Non-finite sizes become 0, and others are clamped to ±1e6 px and rounded: 100.03 px gives
    // 2001 twips.
    if (!std::isfinite(pixels)) return 0;
    return static_cast<int32_t>(std::lround(std::clamp(pixels, -1e6, 1e6) * 20));
}

bool sameFontName(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

const StyledText& TextFieldState::styledText() const {
    // The function-local static lets a reference be returned when styled is null.
    static const StyledText empty;
    return styled ? *styled : empty;
}

std::string TextFieldState::text() const {
    const std::u16string& t = styledText().text();
    return QString::fromUtf16(t.data(), qsizetype(t.size())).toStdString();
}

TextFormat TextFieldState::newTextFormat() const {
    if (newFormat) return *newFormat;
    return definition ? fieldTextFormat(*definition) : TextFormat{};
}

void TextFieldState::setContent(const std::string& content) {
    // Without a definition the field gets an empty text.
    styled = std::make_shared<const StyledText>(definition ? styledContent(*definition, content) : StyledText{});
}

void TextFieldState::setText(std::u16string_view text) {
    // The whole new text takes one format, so any earlier runs are dropped.
    const TextFormat format = styledText().formatAt(0, newTextFormat());
    styled = std::make_shared<const StyledText>(std::u16string(text), format);
}

void TextFieldState::setHtml(std::string_view markup, const std::string& ownFont) {
    const TextFormat base = newTextFormat();
    std::vector<TextParagraph> paragraphs = parseHtmlText(markup, base, base.paragraph.align);
    // Runs whose face equals ownFont in any case ("ARIAL" for "Arial") get an empty face.
    for (TextParagraph& p : paragraphs)
        for (TextRun& r : p.runs)
            if (!ownFont.empty() && sameFontName(r.format.face, ownFont)) r.format.face.clear();
    styled = std::make_shared<const StyledText>(StyledText::fromParagraphs(paragraphs, base));
}

std::string TextFieldState::html(const std::string& ownFont) const {
    return writeHtmlText(styledText(), newTextFormat(), ownFont);
}

void TextFieldState::replace(uint32_t begin, uint32_t end, std::u16string_view text) {
    const StyledText& old = styledText();
    const std::u16string& t = old.text();
    // An out-of-range begin becomes the text's end, and end is raised to begin: replace(5, 2, ...)
    // on 10 characters inserts at 5.
    begin = std::min(begin, old.length());
    end = std::clamp(end, begin, old.length());
    // The first replaced character's format, else the one before the place
    // (after it at a paragraph's start), else the new-text format.
    uint32_t from = begin;
    // Only a pure insertion looks at the character before it. In "ab\ncd", inserting at 3 (after
    // the break) keeps from at 3 and takes the format of 'c'. In "ab\n", inserting at 3 has no
    // character after it, so the break's own format is used.
    if (begin == end && begin > 0 && !(begin < t.size() && isParagraphBreak(t[begin - 1]))) from = begin - 1;
    const TextFormat format = old.formatAt(from, newTextFormat());
    // The old text is copied rather than edited, since a renderer may still hold it.
    auto copy = std::make_shared<StyledText>(old);
    copy->replace(begin, end, text, format);
    styled = std::move(copy);
}

void TextFieldState::setEditedText(std::u16string_view text) {
    const std::u16string& old = styledText().text();
    size_t prefix = 0;
    while (prefix < old.size() && prefix < text.size() && old[prefix] == text[prefix]) ++prefix;
    size_t suffix = 0;
    // The suffix may not reach into the prefix. For old "hello" and new "help!", the prefix is 3
    // and the suffix is 0, which gives replace(3, 5, "p!").
    while (suffix < old.size() - prefix && suffix < text.size() - prefix &&
           old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    // Equal texts keep the existing StyledText instead of making a new one.
    if (prefix == old.size() && prefix == text.size()) return;
    replace(uint32_t(prefix), uint32_t(old.size() - suffix), text.substr(prefix, text.size() - prefix - suffix));
}

void TextFieldState::applyFormat(uint32_t begin, uint32_t end, const PartialTextFormat& format) {
    auto copy = std::make_shared<StyledText>(styledText());
    copy->apply(begin, end, format);
    styled = std::move(copy);
}

void TextFieldState::setNewTextFormat(const PartialTextFormat& format) {
    // The partial format is merged over the current effective format, so fields it leaves unset
    // keep the definition's values, and the full result is stored.
    TextFormat f = newTextFormat();
    format.applyTo(f);
    newFormat = f;
}

void TextFieldState::edit(const std::function<void(EditTextDefinition&)>& change) {
    // With no definition yet, the change starts from a default one.
    auto copy = std::make_shared<EditTextDefinition>(definition ? *definition : EditTextDefinition{});
    change(*copy);
    definition = std::move(copy);
}

std::shared_ptr<const EditTextDefinition> newTextFieldDefinition(double width, double height) {
    auto d = std::make_shared<EditTextDefinition>();
    // Negative sizes become an empty box.
    d->bounds = {0, twipsOf(std::max(width, 0.0)), 0, twipsOf(std::max(height, 0.0))};
    d->hasText = true;
    d->hasTextColor = true;
    d->hasLayout = true;
    d->readOnly = true;
    d->fontHeight = 240;  // 12 px
    return d;
}

}  // namespace swf
