/*
 * Builds movies in the SWF format in memory. Little-endian byte fields go through ByteOut, and
 * bit-packed records go through BitOut; rect, matrix and colorTransform pick the smallest field
 * width that holds every value. ShapeWriter collects fill and line styles plus relative edge
 * records, then writes them with index widths taken from the style counts. The free tag functions
 * each return a Tag of code and body; encodeTags gives each tag its short or long header, and
 * frames counts ShowFrame tags and appends End. MovieWriter starts its tag list with the
 * background colour, and build wraps stage, frame rate and tags in a zlib-compressed file behind a
 * CWS header.
 */
#include "tools/demo/MovieWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace demo {
namespace {

enum TagCode : uint16_t {
    kEnd = 0, kShowFrame = 1, kSetBackgroundColor = 9, kDefineBitsLossless = 20, kDefineShape2 = 22,
    kPlaceObject2 = 26, kDefineShape3 = 32, kDefineText2 = 33, kDefineEditText = 37, kDefineSprite = 39,
    kDefineFont2 = 48,
};

// Little-endian fields.
class ByteOut {
public:
    ByteOut& u8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    ByteOut& u16(uint16_t v) { return u8(uint8_t(v & 0xFF)).u8(uint8_t(v >> 8)); }
    ByteOut& i16(int16_t v) { return u16(uint16_t(v)); }
    // Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
    ByteOut& u32(uint32_t v) { return u16(uint16_t(v & 0xFFFF)).u16(uint16_t(v >> 16)); }
    ByteOut& text(const std::string& s) {  // zero-terminated
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return u8(0);
    }
    ByteOut& raw(std::span<const uint8_t> b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    ByteOut& rgb(swf::Rgba c) { return u8(c.r).u8(c.g).u8(c.b); }
    ByteOut& rgba(swf::Rgba c) { return rgb(c).u8(c.a); }
    size_t size() const { return bytes_.size(); }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// Bit fields, most significant bit first; a record ends on a byte boundary.
class BitOut {
public:
    // Writes the low bits of value, highest first, and opens a zeroed byte whenever the last one
    // is full. ub(5, 3) on an empty stream gives the byte 0xA0 with 3 bits used; bits 0 writes
    // nothing.
    void ub(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= uint8_t(0x80u >> used_);
            used_ = (used_ + 1) & 7;
        }
    }
    void sb(int32_t value, int bits) {
        // Range check for an n-bit two's-complement field, -2^(n-1) to 2^(n-1)-1: with 3 bits, -4
        // fits and 4 throws. The low n bits of the value are then written.
        if (bits > 0 && bits < 32 && (value < -(int32_t{1} << (bits - 1)) || value >= (int32_t{1} << (bits - 1))))
            throw std::invalid_argument("value does not fit its signed bit field");
        ub(uint32_t(value), bits);
    }
    // The next write opens a new byte; the unused low bits of the current byte stay zero.
    void align() { used_ = 0; }
    Bytes take() {
        align();
        return std::move(bytes_);
    }

private:
    Bytes bytes_;
    int used_ = 0;  // bits written into the last byte; 0 on a boundary
};

// Bits needed for v as unsigned: 0 needs 0, and 5 needs 3.
int unsignedBits(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}
// For negatives, ~v gives the magnitude bits, and one more bit holds the sign: -4 gives 3 bits, 0
// gives 1, 3 gives 3.
int signedBits(int32_t v) { return unsignedBits(uint32_t(v < 0 ? ~v : v)) + 1; }
// 16.16 fixed point, rounded: 1.5 becomes 98304.
int32_t fixed16(double v) { return int32_t(std::lround(v * 65536.0)); }

Bytes rect(const swf::Rect& r) {
    // One width serves all four fields. A 240 by 80 pixel stage is 4800 by 1600 twips, and 4800
    // needs 13 bits plus a sign, so n is 14.
    const int n = std::max({signedBits(r.xMin), signedBits(r.xMax), signedBits(r.yMin), signedBits(r.yMax)});
    BitOut w;
    w.ub(uint32_t(n), 5);
    for (int32_t v : {r.xMin, r.xMax, r.yMin, r.yMax}) w.sb(v, n);
    return w.take();
}

Bytes matrix(const swf::Matrix& m) {
    BitOut w;
    // Each optional pair is a presence bit, then a 5-bit width, then both values in 16.16 fixed
    // point.
    auto pair = [&](bool present, double first, double second) {
        w.ub(present, 1);
        if (!present) return;
        const int32_t a = fixed16(first), b = fixed16(second);
        const int n = std::max(signedBits(a), signedBits(b));
        w.ub(uint32_t(n), 5);
        w.sb(a, n);
        w.sb(b, n);
    };
    // Scale is written only when it differs from 1, and rotate/skew only when non-zero, so an
    // unscaled, unrotated matrix costs two flag bits plus the translate part.
    pair(m.a != 1 || m.d != 1, m.a, m.d);
    pair(m.b != 0 || m.c != 0, m.b, m.c);
    // Translation is always present, rounded to whole twips; with both values zero the width is 0
    // and sb writes nothing.
    const auto tx = int32_t(std::lround(m.tx)), ty = int32_t(std::lround(m.ty));
    const int n = (tx || ty) ? std::max(signedBits(tx), signedBits(ty)) : 0;
    w.ub(uint32_t(n), 5);
    w.sb(tx, n);
    w.sb(ty, n);
    return w.take();
}

// CXFORMWITHALPHA: multipliers in 8.8, offsets whole.
Bytes colorTransform(const swf::ColorTransform& cx) {
    // Multipliers are scaled by 256 and rounded, so 1.0 is 256 and 0.5 is 128.
    const int32_t mul[4] = {int32_t(std::lround(cx.rMul * 256.0f)), int32_t(std::lround(cx.gMul * 256.0f)),
                            int32_t(std::lround(cx.bMul * 256.0f)), int32_t(std::lround(cx.aMul * 256.0f))};
    const int32_t add[4] = {int32_t(std::lround(cx.rAdd)), int32_t(std::lround(cx.gAdd)),
                            int32_t(std::lround(cx.bAdd)), int32_t(std::lround(cx.aAdd))};
    // Each half is left out when it would leave colours unchanged; the width covers only the
    // halves written, and stays 1 when neither is.
    const bool hasMul = std::any_of(mul, mul + 4, [](int32_t v) { return v != 256; });
    const bool hasAdd = std::any_of(add, add + 4, [](int32_t v) { return v != 0; });
    int n = 1;
    for (int i = 0; i < 4; ++i) {
        if (hasMul) n = std::max(n, signedBits(mul[i]));
        if (hasAdd) n = std::max(n, signedBits(add[i]));
    }
    BitOut w;
    w.ub(hasAdd, 1);
    w.ub(hasMul, 1);
    // The width field is 4 bits here, not the 5 used by matrices.
    w.ub(uint32_t(n), 4);
    if (hasMul) for (int32_t v : mul) w.sb(v, n);
    if (hasAdd) for (int32_t v : add) w.sb(v, n);
    return w.take();
}

void styleCount(ByteOut& w, size_t n) {
    // Counts of 255 or more use the 0xFF escape followed by a 16-bit count.
    if (n >= 0xFF) w.u8(0xFF).u16(uint16_t(n));
    else w.u8(uint8_t(n));
}

void fillStyle(ByteOut& w, const swf::FillStyle& f, int version) {
    using swf::FillKind;
    w.u8(uint8_t(f.kind));
    if (f.kind == FillKind::Solid) {
        // Version 3 shapes carry alpha with every colour; version 2 writes RGB only.
        version >= 3 ? w.rgba(f.color) : w.rgb(f.color);
    } else if (f.kind == FillKind::LinearGradient || f.kind == FillKind::RadialGradient) {
        w.raw(matrix(f.matrix));
        const auto& g = f.gradient;
        // The stop count shares a byte with spread (top two bits) and interpolation (next two),
        // which leaves four bits, so at most 15 stops.
        if (g.stops.size() > 15) throw std::invalid_argument("a gradient holds at most 15 stops");
        w.u8(uint8_t((unsigned(g.spread) << 6) | (unsigned(g.interpolation) << 4) | g.stops.size()));
        for (const auto& s : g.stops) {
            w.u8(s.ratio);
            version >= 3 ? w.rgba(s.color) : w.rgb(s.color);
        }
    } else if (f.kind == FillKind::FocalGradient) {
        throw std::invalid_argument("focal gradients are not written");
    } else {
        // Any other kind is written as a bitmap fill: the bitmap's id, then its matrix.
        w.u16(f.bitmapId).raw(matrix(f.matrix));
    }
}

Tag tag(uint16_t code, Bytes body) { return Tag{code, std::move(body)}; }

Bytes encodeTags(const std::vector<Tag>& tags) {
    ByteOut w;
    for (const Tag& t : tags) {
        // The short header has a 6-bit length, and 0x3F there means a 32-bit length follows. So a
        // 62-byte body fits inline, while 63 bytes or more takes the long form.
        const bool longHeader = t.body.size() >= 0x3F;
        w.u16(uint16_t((t.code << 6) | (longHeader ? 0x3F : t.body.size())));
        if (longHeader) w.u32(uint32_t(t.body.size()));
        w.raw(t.body);
    }
    return w.take();
}

// The tags, then End; the number of frames they show first.
Bytes frames(const std::vector<Tag>& tags) {
    // The frame count written in front is the number of ShowFrame tags.
    const auto shown = std::count_if(tags.begin(), tags.end(), [](const Tag& t) { return t.code == kShowFrame; });
    ByteOut w;
    w.u16(uint16_t(shown));
    std::vector<Tag> all = tags;
    // End is appended to a copy, leaving the caller's list unchanged.
    all.push_back(tag(kEnd, {}));
    w.raw(encodeTags(all));
    return w.take();
}

int edgeBits(std::initializer_list<int32_t> values) {
    // Edge widths are stored as n - 2 in four bits, so n runs from 2 to 17. The floor of 2 keeps
    // small deltas valid; longer edges throw.
    int n = 2;
    for (int32_t v : values) n = std::max(n, signedBits(v));
    if (n > 17) throw std::invalid_argument("edge too long for one record");
    return n;
}

}  // namespace

// ---------------------------------------------------------------- shapes

uint32_t ShapeWriter::addFill(const swf::FillStyle& f) {
    // The index is 1-based because 0 in a style change means no style.
    fills_.push_back(f);
    return uint32_t(fills_.size());
}

uint32_t ShapeWriter::addLine(const swf::LineStyle& l) {
    lines_.push_back(l);
    return uint32_t(lines_.size());
}

ShapeWriter::StyleChange& ShapeWriter::styleChange() {
    // Consecutive setStyles and moveTo calls fill the same trailing StyleChange, so together they
    // cost one record; an edge in between starts a new one.
    if (records_.empty() || !std::holds_alternative<StyleChange>(records_.back())) records_.emplace_back(StyleChange{});
    return std::get<StyleChange>(records_.back());
}

void ShapeWriter::setStyles(uint32_t fill0, uint32_t fill1, uint32_t line) {
    StyleChange& s = styleChange();
    s.fill0 = fill0;
    s.fill1 = fill1;
    s.line = line;
}

void ShapeWriter::moveTo(int32_t x, int32_t y) {
    // moveTo stays absolute, while lineTo and curveTo store deltas from the pen, which is why the
    // pen is tracked.
    styleChange().moveTo = std::make_pair(x, y);
    penX_ = x;
    penY_ = y;
}

void ShapeWriter::lineTo(int32_t x, int32_t y) {
    records_.emplace_back(Straight{x - penX_, y - penY_});
    penX_ = x;
    penY_ = y;
}

void ShapeWriter::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    // Control point relative to the pen, anchor relative to the control point.
    records_.emplace_back(Curved{cx - penX_, cy - penY_, x - cx, y - cy});
    penX_ = x;
    penY_ = y;
}

// Closed outline starting at (x, y). rect(0, 0, 640, 640) records a move and then the deltas (640,
// 0), (0, 640), (-640, 0), (0, -640).
void ShapeWriter::rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    lineTo(x, y);
}

Bytes ShapeWriter::records(uint32_t fillCount, uint32_t lineCount) const {
    // Style indexes in each change take just enough bits for the highest index: one fill needs 1
    // bit, three need 2, none need 0.
    const int fillBits = unsignedBits(fillCount), lineBits = unsignedBits(lineCount);
    BitOut w;
    w.ub(uint32_t(fillBits), 4);
    w.ub(uint32_t(lineBits), 4);
    for (const auto& record : records_) {
        if (const auto* s = std::get_if<StyleChange>(&record)) {
            w.ub(0, 2);  // a style change without new styles
            w.ub(s->line.has_value(), 1);
            w.ub(s->fill1.has_value(), 1);
            w.ub(s->fill0.has_value(), 1);
            // Flags come in the order line, fill1, fill0, move; the values then follow in the
            // reverse order, move first.
            w.ub(s->moveTo.has_value(), 1);
            if (s->moveTo) {
                const auto [x, y] = *s->moveTo;
                const int n = std::max(signedBits(x), signedBits(y));
                w.ub(uint32_t(n), 5);
                w.sb(x, n);
                w.sb(y, n);
            }
            if (s->fill0) w.ub(*s->fill0, fillBits);
            if (s->fill1) w.ub(*s->fill1, fillBits);
            if (s->line) w.ub(*s->line, lineBits);
        } else if (const auto* e = std::get_if<Straight>(&record)) {
            const int n = edgeBits({e->dx, e->dy});
            w.ub(0b11, 2);
            w.ub(uint32_t(n - 2), 4);
            // Horizontal and vertical edges store a single delta; a zero-length edge is written as
            // vertical with dy 0.
            const bool general = e->dx != 0 && e->dy != 0;
            w.ub(general, 1);
            if (general) {
                w.sb(e->dx, n);
                w.sb(e->dy, n);
            } else {
                w.ub(e->dx == 0, 1);  // vertical
                w.sb(e->dx == 0 ? e->dy : e->dx, n);
            }
        } else {
            const auto& c = std::get<Curved>(record);
            const int n = edgeBits({c.cdx, c.cdy, c.adx, c.ady});
            // Both control and anchor deltas share one width.
            w.ub(0b10, 2);
            w.ub(uint32_t(n - 2), 4);
            for (int32_t v : {c.cdx, c.cdy, c.adx, c.ady}) w.sb(v, n);
        }
    }
    w.ub(0, 6);  // end of shape
    return w.take();
}

Bytes ShapeWriter::withStyles(int version) const {
    ByteOut w;
    // Styles come before the records, so the records can refer to them by index.
    styleCount(w, fills_.size());
    for (const auto& f : fills_) fillStyle(w, f, version);
    styleCount(w, lines_.size());
    for (const auto& l : lines_) {
        w.u16(l.width);
        version >= 3 ? w.rgba(l.color) : w.rgb(l.color);
    }
    w.raw(records(uint32_t(fills_.size()), uint32_t(lines_.size())));
    return w.take();
}

// Glyph outlines have no style arrays: one fill index, 1 bit wide, and no line styles.
Bytes ShapeWriter::glyphRecords() const { return records(1, 0); }

swf::FillStyle gradientFill(swf::FillKind kind, std::vector<swf::GradientStop> stops, const swf::Matrix& m) {
    swf::FillStyle f;
    f.kind = kind;
    f.matrix = m;
    f.gradient.stops = std::move(stops);
    return f;
}

swf::FillStyle bitmapFill(uint16_t bitmapId, swf::FillKind kind, const swf::Matrix& m) {
    swf::FillStyle f;
    f.kind = kind;
    f.bitmapId = bitmapId;
    f.matrix = m;
    return f;
}

swf::LineStyle solidLine(uint16_t width, swf::Rgba c) {
    swf::LineStyle l;
    l.width = width;
    l.color = c;
    return l;
}

// ---------------------------------------------------------------- tags

Tag showFrame() { return tag(kShowFrame, {}); }

Tag defineShape(uint16_t id, int version, const swf::Rect& bounds, const ShapeWriter& shape) {
    // Only the two versions whose colour layout fillStyle handles: 3 with alpha, 2 without.
    if (version != 2 && version != 3) throw std::invalid_argument("DefineShape2 or DefineShape3 only");
    ByteOut w;
    w.u16(id).raw(rect(bounds)).raw(shape.withStyles(version));
    return tag(version == 3 ? kDefineShape3 : kDefineShape2, w.take());
}

Tag defineBitsLossless(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint32_t>& argb) {
    if (argb.size() != size_t{width} * height) throw std::invalid_argument("pixel count");
    ByteOut pixels;
    // Pixels are written as alpha, red, green, blue, with alpha forced to 0xFF whatever the
    // input's top byte holds.
    for (uint32_t p : argb) pixels.u8(0xFF).u8(uint8_t(p >> 16)).u8(uint8_t(p >> 8)).u8(uint8_t(p));
    const Bytes plain = pixels.take();
    // compressBound gives zlib's worst case for this input; after compress2 the buffer is cut to
    // the real size.
    uLongf packedSize = compressBound(plain.size());
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data(), plain.size(), 6) != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.resize(packedSize);
    ByteOut w;
    w.u16(id).u8(5).u16(width).u16(height).raw(packed);  // format 5: 32-bit pixels
    return tag(kDefineBitsLossless, w.take());
}

Tag defineFont2(const Font& f) {
    std::vector<Bytes> shapes;
    size_t shapeBytes = 0;
    for (const auto& g : f.glyphs) {
        shapes.push_back(g.outline.glyphRecords());
        shapeBytes += shapes.back().size();
    }
    const size_t count = f.glyphs.size();
    // Offsets count from the start of the offset table, which has count + 1 entries; 16-bit
    // entries are used unless table plus shapes exceed 0xFFFF.
    const bool wideOffsets = (count + 1) * 2 + shapeBytes > 0xFFFF;
    if (f.name.size() > 255) throw std::invalid_argument("font name too long");
    ByteOut w;
    w.u16(f.id);
    w.u8(uint8_t(0x80 | (wideOffsets ? 0x08 : 0) | 0x04));  // layout, wide codes
    w.u8(0);                                                // no language
    w.u8(uint8_t(f.name.size()));
    w.raw(std::span(reinterpret_cast<const uint8_t*>(f.name.data()), f.name.size()));
    w.u16(uint16_t(count));
    // With two 10-byte glyph shapes and 16-bit offsets, the table is 6 bytes, the offsets are 6
    // and 16, and the code table starts at 26.
    size_t offset = (count + 1) * (wideOffsets ? 4 : 2);
    auto writeOffset = [&](size_t v) { wideOffsets ? w.u32(uint32_t(v)) : w.u16(uint16_t(v)); };
    for (const auto& s : shapes) {
        writeOffset(offset);
        offset += s.size();
    }
    writeOffset(offset);  // where the code table starts
    for (const auto& s : shapes) w.raw(s);
    // Codes, then the layout block: ascent, descent and leading, then one advance and one bounds
    // rect per glyph, in glyph order.
    for (const auto& g : f.glyphs) w.u16(g.code);
    w.i16(f.ascent).i16(f.descent).i16(0);  // no leading
    for (const auto& g : f.glyphs) w.i16(g.advance);
    for (const auto& g : f.glyphs) w.raw(rect(g.bounds));
    w.u16(0);  // no kerning pairs
    return tag(kDefineFont2, w.take());
}

Tag defineText2(uint16_t id, const swf::Rect& bounds, const std::vector<TextRun>& runs) {
    // Every glyph entry in every run shares one index width and one advance width, taken from the
    // largest values and at least 1 bit.
    int glyphBits = 1, advanceBits = 1;
    for (const auto& r : runs)
        for (const auto& [index, advance] : r.glyphs) {
            glyphBits = std::max(glyphBits, unsignedBits(index));
            advanceBits = std::max(advanceBits, signedBits(advance));
        }
    ByteOut w;
    w.u16(id).raw(rect(bounds)).raw(matrix({}));
    w.u8(uint8_t(glyphBits)).u8(uint8_t(advanceBits));
    for (const auto& r : runs) {
        if (r.glyphs.size() > 255) throw std::invalid_argument("too many glyphs in one run");
        w.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);  // font, colour, y and x follow
        w.u16(r.fontId).rgba(r.color).i16(r.x).i16(r.y).u16(r.height);
        // The glyph count is a single byte, hence the 255 limit.
        w.u8(uint8_t(r.glyphs.size()));
        BitOut b;
        for (const auto& [index, advance] : r.glyphs) {
            b.ub(index, glyphBits);
            b.sb(advance, advanceBits);
        }
        // take() aligns, so each run's bit-packed glyphs end on a byte boundary before the next
        // run's flags.
        w.raw(b.take());
    }
    w.u8(0);  // end of the runs
    return tag(kDefineText2, w.take());
}

Tag defineEditText(const swf::EditTextDefinition& e) {
    ByteOut w;
    w.u16(e.id).raw(rect(e.bounds));
    w.u8(uint8_t((e.hasText ? 0x80 : 0) | (e.wordWrap ? 0x40 : 0) | (e.multiline ? 0x20 : 0) | (e.password ? 0x10 : 0) |
                 (e.readOnly ? 0x08 : 0) | (e.hasTextColor ? 0x04 : 0) | (e.hasMaxLength ? 0x02 : 0) |
                 (e.hasFont ? 0x01 : 0)));
    w.u8(uint8_t((e.hasFontClass ? 0x80 : 0) | (e.autoSize ? 0x40 : 0) | (e.hasLayout ? 0x20 : 0) |
                 (e.noSelect ? 0x10 : 0) | (e.border ? 0x08 : 0) | (e.wasStatic ? 0x04 : 0) | (e.html ? 0x02 : 0) |
                 (e.useOutlines ? 0x01 : 0)));
    if (e.hasFont) w.u16(e.fontId);
    if (e.hasFontClass) w.text(e.fontClass);
    // The height follows either font form.
    if (e.hasFont || e.hasFontClass) w.u16(e.fontHeight);
    if (e.hasTextColor) w.rgba(e.textColor);
    if (e.hasMaxLength) w.u16(e.maxLength);
    if (e.hasLayout) w.u8(uint8_t(e.align)).u16(e.leftMargin).u16(e.rightMargin).u16(e.indent).i16(e.leading);
    // The variable name is always written, zero-terminated even when empty; the initial text
    // follows only with hasText.
    w.text(e.variableName);
    if (e.hasText) w.text(e.initialText);
    return tag(kDefineEditText, w.take());
}

Tag placeObject2(const Placement& p) {
    ByteOut w;
    // The flags say which optional fields follow, and those fields then come in a fixed order:
    // depth, character, matrix, colour transform.
    w.u8(uint8_t((p.colorTransform ? 0x08 : 0) | (p.matrix ? 0x04 : 0) | (p.characterId ? 0x02 : 0) |
                 (p.move ? 0x01 : 0)));
    w.u16(p.depth);
    if (p.characterId) w.u16(*p.characterId);
    if (p.matrix) w.raw(matrix(*p.matrix));
    if (p.colorTransform) w.raw(colorTransform(*p.colorTransform));
    return tag(kPlaceObject2, w.take());
}

Tag defineSprite(uint16_t id, const std::vector<Tag>& tags) {
    ByteOut w;
    // A sprite body is a frame count, tags and End, the same layout as the movie's own timeline.
    w.u16(id).raw(frames(tags));
    return tag(kDefineSprite, w.take());
}

// ---------------------------------------------------------------- the file

MovieWriter::MovieWriter(uint8_t version, int32_t widthPixels, int32_t heightPixels, double frameRate,
                         swf::Rgba background)
    : version_(version),
      stage_{0, widthPixels * swf::kTwipsPerPixel, 0, heightPixels * swf::kTwipsPerPixel},
      frameRate_(frameRate) {
    ByteOut w;
    w.rgb(background);
    // The background tag goes in first, ahead of any tag that add receives later.
    add(tag(kSetBackgroundColor, w.take()));
}

Bytes MovieWriter::build() const {
    ByteOut body;
    // Frame rate in 8.8 fixed point: 12 frames a second is 3072.
    body.raw(rect(stage_)).u16(uint16_t(std::lround(frameRate_ * 256.0))).raw(frames(tags_));
    const Bytes plain = body.take();
    uLongf packedSize = compressBound(plain.size());
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, plain.data(), plain.size(), 6) != Z_OK)
        throw std::runtime_error("zlib failed");
    packed.resize(packedSize);
    ByteOut file;
    // The length is that of the uncompressed file, the body plus the 8-byte header, so a 100-byte
    // body gives 108.
    file.u8('C').u8('W').u8('S').u8(version_).u32(uint32_t(plain.size() + 8)).raw(packed);
    return file.take();
}

}  // namespace demo
