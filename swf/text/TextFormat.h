#pragma once
// The format of a piece of field text: what its characters look like and how
// its paragraph is laid out. Sizes and distances are twips.

#include <optional>
#include <string>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/core/Text.h"

namespace swf {

// Applies to a whole paragraph; each character carries its paragraph's.
struct ParagraphFormat {
    TextAlign align = TextAlign::Left;
    double leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
    bool bullet = false;
    std::vector<double> tabStops;
    friend bool operator==(const ParagraphFormat&, const ParagraphFormat&) = default;
};

struct TextFormat {
    std::string face;  // font name; empty means the field's own font
    double size = 240;
    Rgba color{0, 0, 0, 255};
    bool bold = false, italic = false, underline = false;
    std::string url, target;  // a link when url is not empty
    double letterSpacing = 0;
    bool kerning = false;
    ParagraphFormat paragraph;
    friend bool operator==(const TextFormat&, const TextFormat&) = default;

    // Same look of the characters (the paragraph aside).
    bool sameCharacters(const TextFormat& o) const;
};

// A format with only some properties given, as a script's TextFormat object
// has them: applying it changes only those, and the common format of a range
// leaves out what differs inside it.
struct PartialTextFormat {
    std::optional<std::string> face;
    std::optional<double> size;
    std::optional<Rgba> color;
    std::optional<bool> bold, italic, underline;
    std::optional<std::string> url, target;
    std::optional<double> letterSpacing;
    std::optional<bool> kerning;
    std::optional<TextAlign> align;
    std::optional<double> leftMargin, rightMargin, indent, blockIndent, leading;
    std::optional<bool> bullet;
    std::optional<std::vector<double>> tabStops;

    static PartialTextFormat of(const TextFormat& f);  // every property given
    bool empty() const { return *this == PartialTextFormat{}; }
    bool touchesParagraph() const;
    void applyTo(TextFormat& f) const;
    // Drops every property `f` has otherwise.
    void keepCommon(const TextFormat& f);
    friend bool operator==(const PartialTextFormat&, const PartialTextFormat&) = default;
};

}  // namespace swf
