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

// Paths, character maps and kerning tables per font, within a byte budget:
// past it everything is dropped and built again as asked for (pictures made
// from the paths keep their own copies).
class GlyphPathCache {
public:
    static constexpr int64_t kDefaultBudget = 16ll * 1024 * 1024;
    explicit GlyphPathCache(int64_t byteBudget = kDefaultBudget) : budget_(byteBudget) {}

    // Null when `index` is out of range. Valid until the next call.
    const QPainterPath* path(const std::shared_ptr<const FontDefinition>& font, uint32_t index);
    // Glyph index for a character code, or -1.
    int indexForCode(const std::shared_ptr<const FontDefinition>& font, uint16_t code);
    // The font's kerning adjustment (glyph units) between two character codes; 0 for no pair.
    int kerning(const std::shared_ptr<const FontDefinition>& font, uint16_t left, uint16_t right);
    void clear() {
        fonts_.clear();
        bytes_ = 0;
    }
    int64_t bytes() const { return bytes_; }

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

    int64_t budget_;
    int64_t bytes_ = 0;
    std::unordered_map<const FontDefinition*, FontEntry> fonts_;
};

}  // namespace swf
