/*
 * Builds text definitions and registers each with ctx.define: DefineText/DefineText2 produce a
 * TextDefinition, and DefineEditText produces an EditTextDefinition. DefineText reads a header,
 * then a run of text records, each made of a flag byte, optional style fields and bit-packed glyph
 * entries; if the body ends early, the records already read are kept. DefineEditText reads two
 * flag bytes whose bits decide which optional fields follow, and drops the whole field on any read
 * error.
 */
#include "swf/format/TextDecoder.h"

#include <memory>

#include "swf/format/Records.h"

namespace swf::format {

void decodeDefineText(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    auto text = std::make_shared<TextDefinition>();
    text->id = r.u16();
    text->tagVersion = static_cast<uint8_t>(version);
    text->bounds = readRect(r);
    text->matrix = readMatrix(r);
    // These are the widths in bits of each glyph index and advance; they are checked against 32
    // before any record is read.
    const unsigned glyphBits = r.u8(), advanceBits = r.u8();
    if (glyphBits > 32 || advanceBits > 32) {
        ctx.warn("text glyph field widths out of range; text skipped");
        return;
    }
    bool complete = false;
    // The loop ends at an end record (complete) or at a read error or budget refusal (incomplete).
    while (!r.error()) {
        const uint8_t flags = r.u8();
        if (r.error()) break;
        // Only a byte with bit 0x80 set starts a style record; any other byte, 0 included, is
        // taken as the end record.
        if (flags == 0 || !(flags & 0x80)) {
            complete = true;
            break;
        }
        TextRecord rec;
        rec.hasFont = flags & 0x08;
        rec.hasColor = flags & 0x04;
        rec.hasYOffset = flags & 0x02;
        rec.hasXOffset = flags & 0x01;
        // The fields are read in record order: font ID, colour, X, Y, then the height, which is
        // present only together with a font.
        if (rec.hasFont) rec.fontId = r.u16();
        // DefineText2 (version 2) stores RGBA colours; DefineText stores RGB.
        if (rec.hasColor) rec.color = version == 2 ? readRgba(r) : readRgb(r);
        if (rec.hasXOffset) rec.xOffset = r.i16();
        if (rec.hasYOffset) rec.yOffset = r.i16();
        if (rec.hasFont) rec.height = r.u16();
        const unsigned count = r.u8();
        // Charges one unit per glyph plus one for the record. On refusal the loop ends with
        // complete still false, so the warning below also fires.
        if (!ctx.charge(count + 1)) break;
        for (unsigned i = 0; i < count && !r.error(); ++i) {
            GlyphEntry g;
            // Glyph entries are bit-packed across byte boundaries; an entry whose read failed is
            // not kept.
            g.index = r.ub(glyphBits);
            g.advance = r.sb(advanceBits);
            if (!r.error()) rec.glyphs.push_back(g);
        }
        // Each record's glyph bits end on a byte boundary, so the next flag byte starts on a whole
        // byte.
        r.align();
        text->records.push_back(std::move(rec));
    }
    if (!complete) ctx.warn("text records cut short; the records read are kept");
    // The definition is registered even when the records ended early.
    ctx.define(std::move(text));
}

void decodeDefineEditText(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    auto e = std::make_shared<EditTextDefinition>();
    e->id = r.u16();
    e->bounds = readRect(r);
    // Flag bits are tested from the high bit down, in the order the optional fields and behaviours
    // are listed.
    const uint8_t f1 = r.u8(), f2 = r.u8();
    e->hasText = f1 & 0x80;
    e->wordWrap = f1 & 0x40;
    e->multiline = f1 & 0x20;
    e->password = f1 & 0x10;
    e->readOnly = f1 & 0x08;
    e->hasTextColor = f1 & 0x04;
    e->hasMaxLength = f1 & 0x02;
    e->hasFont = f1 & 0x01;
    e->hasFontClass = f2 & 0x80;
    e->autoSize = f2 & 0x40;
    e->hasLayout = f2 & 0x20;
    e->noSelect = f2 & 0x10;
    e->border = f2 & 0x08;
    e->wasStatic = f2 & 0x04;
    e->html = f2 & 0x02;
    e->useOutlines = f2 & 0x01;
    if (e->hasFont) e->fontId = r.u16();
    // A font can be given by class name instead of ID; the height follows either form.
    if (e->hasFontClass) e->fontClass = readString(r, ctx.version());
    if (e->hasFont || e->hasFontClass) e->fontHeight = r.u16();
    if (e->hasTextColor) e->textColor = readRgba(r);
    if (e->hasMaxLength) e->maxLength = r.u16();
    if (e->hasLayout) {
        const uint8_t align = r.u8();
        // Alignment values above 3 fall back to Left.
        e->align = align <= 3 ? static_cast<TextAlign>(align) : TextAlign::Left;
        e->leftMargin = r.u16();
        e->rightMargin = r.u16();
        e->indent = r.u16();
        e->leading = r.i16();
    }
    // The variable name is always present; the initial text follows only when hasText is set.
    e->variableName = readString(r, ctx.version());
    if (e->hasText) e->initialText = readString(r, ctx.version());
    // A single check after all reads decides whether the field is kept.
    if (r.error()) {
        ctx.warn("edit text cut short; field skipped");
        return;
    }
    ctx.define(std::move(e));
}

}  // namespace swf::format
