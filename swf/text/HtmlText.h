#pragma once
// The small HTML subset of SWF text fields (<font face size color
// letterspacing kerning>, <b>, <i>, <u>, <a href target>, <p align>, <li>,
// <textformat>, <br>, character entities) parsed into styled runs, and the
// markup the player writes for styled text. Tolerant: unknown tags are
// ignored, bad markup never fails.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Text.h"
#include "swf/text/TextFormat.h"

namespace swf {

struct TextRun {
    QString text;
    TextFormat format;
};

struct TextParagraph {
    ParagraphFormat format;
    std::vector<TextRun> runs;  // formats carry `format` too
};

// `base` and `align` apply where the markup sets nothing else.
std::vector<TextParagraph> parseHtmlText(std::string_view html, const TextFormat& base,
                                         TextAlign align);

// Plain text: one paragraph per line (CR, LF or CRLF end a line).
std::vector<TextParagraph> plainTextParagraphs(std::string_view text, const TextFormat& base,
                                               TextAlign align);

// `text` with <, > and & (and " when `quotes`) written as entities.
std::string escapeMarkup(std::string_view text, bool quotes);

// The text a reader of markup sees: tags dropped, each paragraph and break ending
// a line with a carriage return (but the last), entities decoded.
std::u16string plainFromMarkup(std::string_view html);

class StyledText;

// The player's markup of `text`: a <P ALIGN> (or <LI>) per paragraph inside a
// <TEXTFORMAT> when margins, indents, leading or tab stops are set, a <FONT>
// with every font attribute per change of font, then <A>, <B>, <I>, <U>.
// An empty face is written as `ownFont`; `empty` formats text without characters.
std::string writeHtmlText(const StyledText& text, const TextFormat& empty, const std::string& ownFont);

}  // namespace swf
