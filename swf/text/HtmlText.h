#pragma once
// The small HTML subset of SWF text fields (<font face size color>, <b>, <i>,
// <u>, <p align>, <br>, character entities) parsed into styled runs.
// Tolerant: unknown tags are ignored, bad markup never fails.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Text.h"

namespace swf {

struct TextFormat {
    std::string face;    // font name; empty means the field's own font
    double size = 240;   // twips
    Rgba color{0, 0, 0, 255};
    bool bold = false, italic = false, underline = false;
    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

struct TextRun {
    QString text;
    TextFormat format;
};

struct TextParagraph {
    TextAlign align = TextAlign::Left;
    std::vector<TextRun> runs;
};

// `base` and `align` apply where the markup sets nothing else.
std::vector<TextParagraph> parseHtmlText(std::string_view html, const TextFormat& base,
                                         TextAlign align);

// Plain text: one paragraph per line (CR, LF or CRLF end a line).
std::vector<TextParagraph> plainTextParagraphs(std::string_view text, const TextFormat& base,
                                               TextAlign align);

}  // namespace swf
