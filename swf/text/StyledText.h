#pragma once
// Field text with a format per character, kept as runs: the one model of
// styled text. Scripts change it by ranges (setTextFormat, replaceText),
// markup is read into it and written from it, and layout reads its paragraphs.
// Paragraphs end at CR, LF or CR LF (the break belongs to the paragraph it
// ends); every character carries its paragraph's format, which is the one of
// the paragraph's first character.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "swf/text/HtmlText.h"
#include "swf/text/TextFormat.h"

namespace swf {

class StyledText {
public:
    struct Run {
        uint32_t length = 0;
        TextFormat format;
        friend bool operator==(const Run&, const Run&) = default;
    };

    StyledText() = default;
    StyledText(std::u16string text, const TextFormat& format);
    // Paragraphs joined by one CR each; `base` formats the breaks of empty paragraphs.
    static StyledText fromParagraphs(const std::vector<TextParagraph>& paragraphs, const TextFormat& base);

    const std::u16string& text() const { return text_; }
    uint32_t length() const { return uint32_t(text_.size()); }
    const std::vector<Run>& runs() const { return runs_; }

    // The format of the character at `index` (the last one past the end); `fallback` for no text.
    const TextFormat& formatAt(uint32_t index, const TextFormat& fallback) const;
    // What the properties of [begin, end) have in common; nothing for an empty range.
    PartialTextFormat common(uint32_t begin, uint32_t end) const;

    // Sets the given properties on [begin, end); paragraph properties on every
    // paragraph the range touches.
    void apply(uint32_t begin, uint32_t end, const PartialTextFormat& format);
    // Replaces [begin, end) by `text` in `format`.
    void replace(uint32_t begin, uint32_t end, std::u16string_view text, const TextFormat& format);

    // The paragraphs as layout reads them, without their breaks; `starts` gets
    // the index of each one's first character. `base` formats empty text.
    std::vector<TextParagraph> paragraphs(const TextFormat& base, std::vector<uint32_t>* starts = nullptr) const;

    size_t hash() const;
    friend bool operator==(const StyledText&, const StyledText&) = default;

private:
    void splitAt(uint32_t index);  // a run boundary at `index`
    void normalize();              // paragraph formats spread, equal neighbours merged

    std::u16string text_;
    std::vector<Run> runs_;  // lengths add up to the text's
};

bool isParagraphBreak(char16_t c);

}  // namespace swf
