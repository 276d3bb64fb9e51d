// Font and text tag writers of the test builder.
#include <stdexcept>

#include "tests/support/SwfBuilder.h"

namespace swftest {

Tag defineFont(uint16_t id, const std::vector<ShapeBuilder>& glyphs) {
    std::vector<Bytes> shapes;
    // Shapes are encoded first, so their sizes are known when the offsets are written.
    for (const auto& g : glyphs) shapes.push_back(g.encodeRecordsOnly(1, 1u, 0u));
    ByteWriter w;
    w.u16(id);
    // Offsets count from the start of the table of one 16-bit entry per glyph: three glyphs of 5,
    // 7 and 4 bytes give 6, 11, 18.
    size_t offset = glyphs.size() * 2;
    for (const auto& s : shapes) {
        w.u16(static_cast<uint16_t>(offset));
        offset += s.size();
    }
    for (const auto& s : shapes) w.raw(s);
    return rawTag(tagcode::DefineFont, w.take());
}

static Tag defineFontN(const FontDesc& f, int version) {
    const int shapeVersion = 1;
    // Version 3 always uses wide codes; version 2 uses them only when FontDesc asks.
    const bool wideCodes = version == 3 || f.wideCodes;
    std::vector<Bytes> shapes;
    size_t shapeBytes = 0;
    for (const auto& g : f.glyphs) {
        shapes.push_back(g.outline.encodeRecordsOnly(shapeVersion, 1u, 0u));
        shapeBytes += shapes.back().size();
    }
    const size_t n = f.glyphs.size();
    // Unless set explicitly, wide offsets are chosen when the last offset, n+1 two-byte entries
    // plus all shape bytes, would pass 0xFFFF.
    const bool wideOffsets = f.wideOffsets.value_or((n + 1) * 2 + shapeBytes > 0xFFFF);
    const size_t offsetSize = wideOffsets ? 4 : 2;

    ByteWriter w;
    w.u16(f.id);
    w.u8(static_cast<uint8_t>((f.hasLayout ? 0x80 : 0) | (f.shiftJis ? 0x40 : 0) | (f.smallText ? 0x20 : 0) |
                              (f.ansi ? 0x10 : 0) | (wideOffsets ? 0x08 : 0) | (wideCodes ? 0x04 : 0) |
                              (f.italic ? 0x02 : 0) | (f.bold ? 0x01 : 0)));
    w.u8(f.language);
    // The name length is stored in one byte.
    if (f.name.size() > 255) throw std::invalid_argument("font name too long");
    w.u8(static_cast<uint8_t>(f.name.size()));
    w.raw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(f.name.data()), f.name.size()));
    w.u16(static_cast<uint16_t>(n));
    auto writeOffset = [&](size_t v) { wideOffsets ? w.u32(static_cast<uint32_t>(v)) : w.u16(static_cast<uint16_t>(v)); };
    // The table holds one entry per glyph plus the code-table offset, hence n+1 entries before the
    // first shape.
    size_t offset = (n + 1) * offsetSize;
    for (const auto& s : shapes) {
        writeOffset(offset);
        offset += s.size();
    }
    // The last entry points past every shape to where the code table starts.
    writeOffset(offset);  // code table offset
    for (const auto& s : shapes) w.raw(s);
    // Narrow codes keep only the low byte of each glyph code.
    for (const auto& g : f.glyphs) wideCodes ? w.u16(g.code) : w.u8(static_cast<uint8_t>(g.code));
    // Advances and bounds follow glyph order, so index i in each array refers to the same glyph.
    if (f.hasLayout) {
        w.i16(f.ascent).i16(f.descent).i16(f.leading);
        for (const auto& g : f.glyphs) w.i16(g.advance);
        for (const auto& g : f.glyphs) w.raw(encodeRect(g.bounds));
        w.u16(static_cast<uint16_t>(f.kerning.size()));
        for (const auto& k : f.kerning) {
            // Kerning codes use the same width as the code table.
            if (wideCodes) w.u16(k.left).u16(k.right);
            else w.u8(static_cast<uint8_t>(k.left)).u8(static_cast<uint8_t>(k.right));
            w.i16(k.adjustment);
        }
    }
    return rawTag(version == 3 ? tagcode::DefineFont3 : tagcode::DefineFont2, w.take());
}

Tag defineFont2(const FontDesc& f) { return defineFontN(f, 2); }
Tag defineFont3(const FontDesc& f) { return defineFontN(f, 3); }

Tag defineFontInfo(uint16_t fontId, const std::string& name, const std::vector<uint16_t>& codes,
                   bool wideCodes, int version, uint8_t language) {
    // DefineFontInfo2 always uses wide codes, whatever the caller passed.
    if (version == 2) wideCodes = true;
    ByteWriter w;
    w.u16(fontId).u8(static_cast<uint8_t>(name.size()));
    w.raw(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    w.u8(wideCodes ? 0x01 : 0x00);
    if (version == 2) w.u8(language);
    for (uint16_t c : codes) wideCodes ? w.u16(c) : w.u8(static_cast<uint8_t>(c));
    return rawTag(version == 2 ? tagcode::DefineFontInfo2 : tagcode::DefineFontInfo, w.take());
}

Tag defineText(uint16_t id, int version, const swf::Rect& bounds, const swf::Matrix& m,
               const std::vector<TextRecordDesc>& records) {
    // One pair of widths serves the whole tag, so each starts at 1 and grows to the widest index
    // and advance across all records.
    int glyphBits = 1, advanceBits = 1;
    for (const auto& r : records)
        for (auto [index, advance] : r.glyphs) {
            glyphBits = std::max(glyphBits, BitWriter::bitsForUnsigned(index));
            advanceBits = std::max(advanceBits, BitWriter::bitsForSigned(advance));
        }
    ByteWriter w;
    w.u16(id).raw(encodeRect(bounds)).raw(encodeMatrix(m));
    w.u8(static_cast<uint8_t>(glyphBits)).u8(static_cast<uint8_t>(advanceBits));
    for (const auto& r : records) {
        // The top bit is always set, and each lower bit marks an optional field that follows.
        w.u8(static_cast<uint8_t>(0x80 | (r.fontId ? 0x08 : 0) | (r.color ? 0x04 : 0) | (r.y ? 0x02 : 0) |
                                  (r.x ? 0x01 : 0)));
        if (r.fontId) w.u16(*r.fontId);
        if (r.color) version == 2 ? w.rgba(*r.color) : w.rgb(*r.color);
        if (r.x) w.i16(*r.x);
        if (r.y) w.i16(*r.y);
        // The height is written only together with a font id.
        if (r.fontId) w.u16(r.height);
        if (r.glyphs.size() > 255) throw std::invalid_argument("too many glyphs in one record");
        w.u8(static_cast<uint8_t>(r.glyphs.size()));
        BitWriter b;
        for (auto [index, advance] : r.glyphs) {
            b.ub(index, glyphBits);
            b.sb(advance, advanceBits);
        }
        // A fresh BitWriter per record makes each glyph run end on a byte boundary.
        w.raw(b.take());
    }
    // A zero byte ends the record list.
    w.u8(0);
    return rawTag(version == 2 ? tagcode::DefineText2 : tagcode::DefineText, w.take());
}

Tag defineEditText(const swf::EditTextDefinition& e) {
    ByteWriter w;
    w.u16(e.id).raw(encodeRect(e.bounds));
    w.u8(static_cast<uint8_t>((e.hasText ? 0x80 : 0) | (e.wordWrap ? 0x40 : 0) | (e.multiline ? 0x20 : 0) |
                              (e.password ? 0x10 : 0) | (e.readOnly ? 0x08 : 0) | (e.hasTextColor ? 0x04 : 0) |
                              (e.hasMaxLength ? 0x02 : 0) | (e.hasFont ? 0x01 : 0)));
    w.u8(static_cast<uint8_t>((e.hasFontClass ? 0x80 : 0) | (e.autoSize ? 0x40 : 0) | (e.hasLayout ? 0x20 : 0) |
                              (e.noSelect ? 0x10 : 0) | (e.border ? 0x08 : 0) | (e.wasStatic ? 0x04 : 0) |
                              (e.html ? 0x02 : 0) | (e.useOutlines ? 0x01 : 0)));
    if (e.hasFont) w.u16(e.fontId);
    if (e.hasFontClass) w.str(e.fontClass);
    // The font height follows either a font id or a font class.
    if (e.hasFont || e.hasFontClass) w.u16(e.fontHeight);
    if (e.hasTextColor) w.rgba(e.textColor);
    if (e.hasMaxLength) w.u16(e.maxLength);
    if (e.hasLayout) {
        w.u8(static_cast<uint8_t>(e.align)).u16(e.leftMargin).u16(e.rightMargin).u16(e.indent).i16(e.leading);
    }
    // The variable name is always written, even when empty.
    w.str(e.variableName);
    if (e.hasText) w.str(e.initialText);
    return rawTag(tagcode::DefineEditText, w.take());
}

}  // namespace swftest
