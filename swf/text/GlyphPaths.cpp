/*
 * Turns embedded-font glyph outlines into Qt paths and keeps them in a cache that counts
 * approximate bytes, along with per-font character-code and kerning lookups. Every lookup goes
 * through entry(). It first drops the whole cache when the running byte count has passed the
 * budget, then makes the font's entry on first use. Paths, code maps and kerning maps are filled
 * lazily on the first request for each and reused after that.
 */
#include "swf/text/GlyphPaths.h"

#include "swf/render/ShapeGeometry.h"

namespace swf {

QPainterPath glyphOutlinePath(const Glyph& glyph) {
    std::vector<DirectedEdge> edges;
    bool anyFill = false;
    for (const StyledPath& p : glyph.outline) {
        // fill1 counts as the fill on an edge's right and fill0 as the fill on its left. Edges
        // filled only on the left are reversed, so every kept edge has its inside on the right, as
        // the winding fill expects.
        const bool inRight = p.fill1 != 0, inLeft = p.fill0 != 0;
        if (inRight == inLeft) continue;  // unfilled, or filled on both sides
        anyFill = true;
        for (const Edge& e : p.edges) {
            if (inRight) edges.push_back({e.from, e.control, e.to, e.curved});
            else edges.push_back({e.to, e.control, e.from, e.curved});
        }
    }
    if (!anyFill) {
        // Outlines without fill styles: take the edges as they come.
        for (const StyledPath& p : glyph.outline)
            for (const Edge& e : p.edges) edges.push_back({e.from, e.control, e.to, e.curved});
    }
    return chainContours(edges, Qt::WindingFill);
}

GlyphPathCache::FontEntry& GlyphPathCache::entry(const std::shared_ptr<const FontDefinition>& font) {
    // The budget is checked before anything new is added, so a single call can still leave bytes_
    // above the budget. Clearing here makes pointers returned by earlier path() calls dangle.
    if (bytes_ > budget_) clear();
    FontEntry& e = fonts_[font.get()];
    if (!e.keep) {
        e.keep = font;
        e.paths.resize(font->glyphs.size());
        bytes_ += int64_t(sizeof(FontEntry) + font->glyphs.size() * sizeof(std::optional<QPainterPath>));
    }
    return e;
}

const QPainterPath* GlyphPathCache::path(const std::shared_ptr<const FontDefinition>& font,
                                         uint32_t index) {
    if (!font || index >= font->glyphs.size()) return nullptr;
    FontEntry& e = entry(font);
    std::optional<QPainterPath>& p = e.paths[index];
    if (!p) {
        p = glyphOutlinePath(font->glyphs[index]);
        // The byte count is an estimate of 24 bytes per path element, not a measured size.
        bytes_ += int64_t(p->elementCount()) * 24;
    }
    return &*p;
}

int GlyphPathCache::indexForCode(const std::shared_ptr<const FontDefinition>& font, uint16_t code) {
    if (!font) return -1;
    FontEntry& e = entry(font);
    if (!e.codesBuilt) {
        for (size_t i = 0; i < font->glyphs.size(); ++i)
            e.codes.try_emplace(font->glyphs[i].code, int(i));
        e.codesBuilt = true;
        bytes_ += int64_t(e.codes.size()) * 32;
    }
    auto it = e.codes.find(code);
    return it == e.codes.end() ? -1 : it->second;
}

int GlyphPathCache::kerning(const std::shared_ptr<const FontDefinition>& font, uint16_t left, uint16_t right) {
    if (!font || font->kerning.empty()) return 0;
    FontEntry& e = entry(font);
    if (!e.kerningBuilt) {
        // A pair listed twice keeps its first adjustment.
        for (const KerningPair& k : font->kerning)
            e.kerning.try_emplace(uint32_t(k.left) << 16 | k.right, k.adjustment);
        e.kerningBuilt = true;
        bytes_ += int64_t(e.kerning.size()) * 32;
    }
    // The key packs both codes into one word, e.g. left 0x41 and right 0x56 give 0x00410056.
    auto it = e.kerning.find(uint32_t(left) << 16 | right);
    return it == e.kerning.end() ? 0 : it->second;
}

}  // namespace swf
