/*
 * Builds FontDefinition characters from DefineFont and DefineFont2/3, and adds names, style flags
 * and codes from DefineFontInfo. Glyph outlines are decoded with decodeShapeRecords from the byte
 * range between consecutive offsets in an offset table, and each glyph is charged one item. A
 * damaged table gives empty glyphs and a warning, and the font is still defined. DefineFontInfo
 * replaces the dictionary entry with a modified copy of the existing font.
 */
#include "swf/format/FontDecoder.h"

#include <memory>

#include "swf/format/Records.h"
#include "swf/format/ShapeDecoder.h"

namespace swf::format {
namespace {

// Decodes the glyph shape stored in data[begin, end); false if the range is bad.
bool decodeGlyph(DecodeContext& ctx, std::span<const uint8_t> data, size_t begin, size_t end, Glyph& g) {
    if (begin > end || end > data.size()) return false;
    ByteReader r(data.subspan(begin, end - begin));
    // Each glyph gets its own reader limited to its range, so a bad record cannot run into the
    // next glyph.
    g.outline = decodeShapeRecords(r, ctx, 1, nullptr).paths;
    return true;
}

std::string fontName(std::span<const uint8_t> bytes, uint8_t swfVersion) {
    while (!bytes.empty() && bytes.back() == 0) bytes = bytes.first(bytes.size() - 1);
    return decodeText(bytes, swfVersion);
}

}  // namespace

void decodeDefineFont(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    auto font = std::make_shared<FontDefinition>();
    font->id = r.u16();
    font->tagVersion = 1;
    // The offset table starts after the 2-byte id, and the offsets are relative to it.
    const auto table = t.body.subspan(std::min<size_t>(2, t.body.size()));
    // The first offset also gives the table length: a first offset of 8 means 4 offsets. The count
    // is also capped at half the bytes after the id.
    const size_t count = std::min<size_t>(r.u16() / 2, table.size() / 2);
    // Moves back to the first offset, so the loop reads it again as the start of glyph 0.
    r.seek(2);
    std::vector<size_t> offsets;
    for (size_t i = 0; i < count; ++i) offsets.push_back(r.u16());
    bool bad = r.error();
    for (size_t i = 0; i < count && ctx.charge(1); ++i) {
        Glyph g;
        const size_t end = i + 1 < count ? offsets[i + 1] : table.size();
        if (!decodeGlyph(ctx, table, offsets[i], end, g)) bad = true;
        font->glyphs.push_back(std::move(g));
    }
    if (bad) ctx.warn("font glyph table damaged; some glyphs are empty");
    ctx.define(std::move(font));
}

void decodeDefineFont2or3(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    auto font = std::make_shared<FontDefinition>();
    font->id = r.u16();
    font->tagVersion = static_cast<uint8_t>(version);
    font->emSquare = version == 3 ? 20480 : 1024;
    const uint8_t flags = r.u8();
    font->hasLayout = flags & 0x80;
    font->smallText = flags & 0x20;
    const bool wideOffsets = flags & 0x08, wideCodes = flags & 0x04;
    font->italic = flags & 0x02;
    font->bold = flags & 0x01;
    r.u8();  // language
    font->name = fontName(r.bytes(r.u8()), ctx.version());
    size_t count = r.u16();
    if (r.error()) {
        ctx.warn("font header cut short; font skipped");
        return;
    }

    const size_t tableStart = r.position();
    const size_t offsetSize = wideOffsets ? 4 : 2;
    // A count whose offsets cannot fit is cut to what the remaining bytes can hold.
    if (count * offsetSize > r.remaining()) {
        count = r.remaining() / offsetSize;
        ctx.warn("font glyph count larger than the tag; glyphs cut");
    }
    std::vector<size_t> offsets;
    // Reads count + 1 offsets; the extra one is the code table offset, which also ends the last
    // glyph.
    for (size_t i = 0; i <= count; ++i) offsets.push_back(wideOffsets ? r.u32() : r.u16());
    // Without glyphs the code table offset is sometimes left out.
    size_t codeTable = r.error() ? r.size() - tableStart : offsets.back();
    bool bad = false;
    for (size_t i = 0; i < count && ctx.charge(1); ++i) {
        Glyph g;
        if (!decodeGlyph(ctx, t.body, tableStart + offsets[i], tableStart + offsets[i + 1], g)) bad = true;
        font->glyphs.push_back(std::move(g));
    }
    // A spent budget may have stopped the loop early, so the later tables are read only for the
    // glyphs kept.
    count = font->glyphs.size();

    ByteReader tail(t.body);
    tail.seek(tableStart + codeTable);
    for (Glyph& g : font->glyphs) g.code = wideCodes ? tail.u16() : tail.u8();
    if (font->hasLayout) {
        font->ascent = tail.u16();
        font->descent = tail.u16();
        font->leading = tail.i16();
        for (Glyph& g : font->glyphs) g.advance = tail.i16();
        // The bounds are read only to move past them and are discarded.
        for (size_t i = 0; i < count; ++i) readRect(tail);
        const size_t kerningCount = tail.u16();
        for (size_t i = 0; i < kerningCount && !tail.error(); ++i) {
            KerningPair k;
            k.left = wideCodes ? tail.u16() : tail.u8();
            k.right = wideCodes ? tail.u16() : tail.u8();
            k.adjustment = tail.i16();
            if (!tail.error()) font->kerning.push_back(k);
        }
    }
    if (bad || tail.error()) ctx.warn("font tables damaged; what could be read is kept");
    ctx.define(std::move(font));
}

void decodeDefineFontInfo(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    const uint16_t fontId = r.u16();
    auto existing = ctx.movie().get<FontDefinition>(ctx.resolve(fontId));
    if (!existing) {
        ctx.warn("font info for a font that is not defined");
        return;
    }
    auto font = std::make_shared<FontDefinition>(*existing);
    font->name = fontName(r.bytes(r.u8()), ctx.version());
    const uint8_t flags = r.u8();
    font->smallText = flags & 0x20;
    font->italic = flags & 0x04;
    font->bold = flags & 0x02;
    // DefineFontInfo2 always has 16-bit codes; version 1 uses flag bit 0x01.
    const bool wideCodes = version == 2 || (flags & 0x01);
    if (version == 2) r.u8();  // language
    for (Glyph& g : font->glyphs) {
        // Glyphs beyond the codes present keep the code they already had.
        if (r.remaining() < (wideCodes ? 2u : 1u)) break;
        g.code = wideCodes ? r.u16() : r.u8();
    }
    if (r.error()) ctx.warn("font info cut short");
    ctx.movie().dictionary[ctx.resolve(fontId)] = std::shared_ptr<const FontDefinition>(std::move(font));
}

}  // namespace swf::format
