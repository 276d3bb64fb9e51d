#pragma once
// Glyph outlines of embedded fonts as Qt paths, built once per font and glyph.

#include <QPainterPath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "swf/core/Text.h"

namespace swf {

// The outline of one glyph in glyph units (emSquare units per font height),
// filled with the non-zero rule after orienting every edge with its inside on
// the right, so TrueType-style holes and overlapping contours both come out right.
QPainterPath glyphOutlinePath(const Glyph& glyph);

class GlyphPathCache {
public:
    // Null when `index` is out of range.
    const QPainterPath* path(const std::shared_ptr<const FontDefinition>& font, uint32_t index);
    // Glyph index for a character code, or -1.
    int indexForCode(const std::shared_ptr<const FontDefinition>& font, uint16_t code);
    // The font's kerning adjustment (glyph units) between two character codes; 0 for no pair.
    int kerning(const std::shared_ptr<const FontDefinition>& font, uint16_t left, uint16_t right);
    void clear() { fonts_.clear(); }

private:
    struct FontEntry {
        std::shared_ptr<const FontDefinition> keep;  // keeps the key pointer valid
        std::vector<std::optional<QPainterPath>> paths;
        std::unordered_map<uint16_t, int> codes;
        bool codesBuilt = false;
        std::unordered_map<uint32_t, int16_t> kerning;  // left << 16 | right
        bool kerningBuilt = false;
    };
    FontEntry& entry(const std::shared_ptr<const FontDefinition>& font);

    std::unordered_map<const FontDefinition*, FontEntry> fonts_;
};

}  // namespace swf
