// Style and shape record encoders of the test builder.
#include <cmath>
#include <stdexcept>

#include "tests/support/SwfBuilder.h"

namespace swftest {

using swf::FillKind;

swf::FillStyle gradientFill(FillKind kind, std::vector<swf::GradientStop> stops, const swf::Matrix& m) {
    swf::FillStyle f;
    f.kind = kind;
    f.matrix = m;
    f.gradient.stops = std::move(stops);
    return f;
}

swf::FillStyle bitmapFill(uint16_t bitmapId, FillKind kind, const swf::Matrix& m) {
    swf::FillStyle f;
    f.kind = kind;
    f.bitmapId = bitmapId;
    f.matrix = m;
    return f;
}

// Any kind that is neither Solid nor one of these three is encoded as a bitmap fill by
// encodeFillStyle.
static bool isGradient(FillKind k) {
    return k == FillKind::LinearGradient || k == FillKind::RadialGradient || k == FillKind::FocalGradient;
}

Bytes encodeGradient(const swf::Gradient& g, bool rgba, bool focal) {
    ByteWriter w;
    // Spread occupies bits 7–6, interpolation bits 5–4 and the stop count the low 4 bits. The
    // focal point follows the stops in 8.8 format.
    w.u8(static_cast<uint8_t>((static_cast<unsigned>(g.spread) << 6) |
                              (static_cast<unsigned>(g.interpolation) << 4) | (g.stops.size() & 0x0F)));
    for (const auto& s : g.stops) {
        w.u8(s.ratio);
        rgba ? w.rgba(s.color) : w.rgb(s.color);
    }
    if (focal) w.fixed8(g.focalPoint);
    return w.take();
}

Bytes encodeFillStyle(const swf::FillStyle& f, int shapeVersion) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(f.kind));
    if (f.kind == FillKind::Solid) {
        // Colours carry alpha from shape version 3 on.
        shapeVersion >= 3 ? w.rgba(f.color) : w.rgb(f.color);
    } else if (isGradient(f.kind)) {
        w.raw(encodeMatrix(f.matrix));
        // Gradients are written as matrix first, then the gradient record, with RGBA stops from
        // version 3 and a focal point only for FocalGradient.
        w.raw(encodeGradient(f.gradient, shapeVersion >= 3, f.kind == FillKind::FocalGradient));
    } else {
        w.u16(f.bitmapId);
        w.raw(encodeMatrix(f.matrix));
    }
    return w.take();
}

static void writeCount(ByteWriter& w, size_t n) {
    // Counts below 255 take one byte. From 255 up, 0xFF is written followed by a 16-bit count, so
    // 300 becomes FF 2C 01.
    if (n >= 0xFF) {
        w.u8(0xFF);
        w.u16(static_cast<uint16_t>(n));
    } else {
        w.u8(static_cast<uint8_t>(n));
    }
}

Bytes encodeFillStyles(const std::vector<swf::FillStyle>& fills, int shapeVersion) {
    ByteWriter w;
    writeCount(w, fills.size());
    for (const auto& f : fills) w.raw(encodeFillStyle(f, shapeVersion));
    return w.take();
}

// The flag bits of a LINESTYLE2 record and the miter limit that follows for miter joins.
static void writeLineStyle2Flags(ByteWriter& w, const swf::LineStyle& l) {
    // Sixteen flag bits in this order: start cap (2), join (2), hasFill, noHScale, noVScale,
    // pixelHinting, 5 reserved zero bits, noClose and end cap (2).
    BitWriter b;
    b.ub(static_cast<uint32_t>(l.startCap), 2);
    b.ub(static_cast<uint32_t>(l.join), 2);
    b.ub(l.hasFill, 1);
    b.ub(l.noHScale, 1);
    b.ub(l.noVScale, 1);
    b.ub(l.pixelHinting, 1);
    b.ub(0, 5);
    b.ub(l.noClose, 1);
    b.ub(static_cast<uint32_t>(l.endCap), 2);
    w.raw(b.take());
    if (l.join == swf::JoinStyle::Miter) w.fixed8(l.miterLimit);
}

Bytes encodeLineStyle(const swf::LineStyle& l, int shapeVersion) {
    ByteWriter w;
    w.u16(l.width);
    // Versions below 4 write only width and colour, RGB before version 3 and RGBA from it. Version
    // 4 writes flags and then a fill style or an RGBA colour.
    if (shapeVersion < 4) {
        shapeVersion >= 3 ? w.rgba(l.color) : w.rgb(l.color);
        return w.take();
    }
    writeLineStyle2Flags(w, l);
    // The nested fill is encoded as version 4, so a solid fill carries alpha.
    if (l.hasFill) w.raw(encodeFillStyle(l.fill, 4));
    else w.rgba(l.color);
    return w.take();
}

Bytes encodeLineStyles(const std::vector<swf::LineStyle>& lines, int shapeVersion) {
    ByteWriter w;
    writeCount(w, lines.size());
    for (const auto& l : lines) w.raw(encodeLineStyle(l, shapeVersion));
    return w.take();
}

// ---------------------------------------------------------------- ShapeBuilder

uint32_t ShapeBuilder::addFill(const swf::FillStyle& f) {
    // Returns a 1-based index, because index 0 in a style change selects no style.
    fills_.push_back(f);
    return static_cast<uint32_t>(fills_.size());
}

uint32_t ShapeBuilder::addLine(const swf::LineStyle& l) {
    lines_.push_back(l);
    return static_cast<uint32_t>(lines_.size());
}

ShapeBuilder::StyleChange& ShapeBuilder::pending() {
    // Trailing style settings and moveTo calls merge into one record. A new one is started after
    // an edge or after a NewStyles record, so that later indices use the new table's widths.
    if (records_.empty() || !std::holds_alternative<StyleChange>(records_.back()) ||
        std::get<StyleChange>(records_.back()).newStyles)
        records_.emplace_back(StyleChange{});
    return std::get<StyleChange>(records_.back());
}

// Assigning 0 still marks the slot present, so index 0 is written explicitly.
ShapeBuilder& ShapeBuilder::setStyles(uint32_t fill0, uint32_t fill1, uint32_t line) {
    auto& p = pending();
    p.fill0 = fill0;
    p.fill1 = fill1;
    p.line = line;
    return *this;
}
ShapeBuilder& ShapeBuilder::setFill0(uint32_t i) { pending().fill0 = i; return *this; }
ShapeBuilder& ShapeBuilder::setFill1(uint32_t i) { pending().fill1 = i; return *this; }
ShapeBuilder& ShapeBuilder::setLine(uint32_t i) { pending().line = i; return *this; }

ShapeBuilder& ShapeBuilder::moveTo(int32_t x, int32_t y) {
    // Coordinates are absolute. The pen is updated so that later edges are stored relative to this
    // point.
    pending().moveTo = std::make_pair(x, y);
    penX_ = x;
    penY_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::lineTo(int32_t x, int32_t y) {
    // Stores the delta from the pen.
    records_.emplace_back(Straight{x - penX_, y - penY_});
    penX_ = x;
    penY_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    // The control point is taken relative to the pen and the anchor relative to the control point.
    records_.emplace_back(Curved{cx - penX_, cy - penY_, x - cx, y - cy});
    penX_ = x;
    penY_ = y;
    return *this;
}

ShapeBuilder& ShapeBuilder::rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Four straight edges close back to the start. square(…, 0, 0, 40) draws rect(0, 0, 800, 800).
    moveTo(x, y);
    lineTo(x + w, y);
    lineTo(x + w, y + h);
    lineTo(x, y + h);
    lineTo(x, y);
    return *this;
}

ShapeBuilder& ShapeBuilder::newStyles(std::vector<swf::FillStyle> fills, std::vector<swf::LineStyle> lines) {
    // Kept in a record of its own so that indices chosen afterwards are
    // written with the new table's bit widths.
    StyleChange sc;
    sc.newStyles = true;
    sc.fills = std::move(fills);
    sc.lines = std::move(lines);
    records_.emplace_back(std::move(sc));
    return *this;
}

static int edgeBits(std::initializer_list<int32_t> values) {
    // The minimum is 2 because the record stores n − 2. The maximum is 17 because the 4-bit field
    // holds at most 15. A delta of 800 needs 11 bits, written as 9.
    int n = 2;
    for (int32_t v : values) n = std::max(n, BitWriter::bitsForSigned(v));
    if (n > 17) throw std::invalid_argument("edge delta too large for one record");
    return n;
}

void ShapeBuilder::writeRecords(BitWriter& w, int shapeVersion, uint32_t fillCount, uint32_t lineCount) const {
    // Index widths come from the table sizes: 1 fill needs 1 bit, 3 need 2 and 0 need 0.
    int fillBits = BitWriter::bitsForUnsigned(fillCount);
    int lineBits = BitWriter::bitsForUnsigned(lineCount);
    w.ub(fillBits, 4);
    w.ub(lineBits, 4);
    for (const Record& rec : records_) {
        if (auto* sc = std::get_if<StyleChange>(&rec)) {
            // A style-change record is type bit 0 followed by the flags newStyles, line, fill1,
            // fill0 and moveTo, in that order.
            w.ub(0, 1);
            w.ub(sc->newStyles, 1);
            w.ub(sc->line.has_value(), 1);
            w.ub(sc->fill1.has_value(), 1);
            w.ub(sc->fill0.has_value(), 1);
            w.ub(sc->moveTo.has_value(), 1);
            if (sc->moveTo) {
                auto [x, y] = *sc->moveTo;
                // The move width has no lower bound of 2, so a move to (0, 0) uses width 1.
                int n = std::max(BitWriter::bitsForSigned(x), BitWriter::bitsForSigned(y));
                w.ub(n, 5);
                w.sb(x, n);
                w.sb(y, n);
            }
            if (sc->fill0) w.ub(*sc->fill0, fillBits);
            if (sc->fill1) w.ub(*sc->fill1, fillBits);
            if (sc->line) w.ub(*sc->line, lineBits);
            if (sc->newStyles) {
                // New style tables start on a byte boundary and are copied byte by byte through
                // the bit writer. The new index widths then apply to all following records and are
                // written as a fresh 4+4-bit header.
                w.align();
                ByteWriter styles;
                styles.raw(encodeFillStyles(sc->fills, shapeVersion));
                styles.raw(encodeLineStyles(sc->lines, shapeVersion));
                for (uint8_t b : styles.bytes()) w.ub(b, 8);
                fillBits = BitWriter::bitsForUnsigned(static_cast<uint32_t>(sc->fills.size()));
                lineBits = BitWriter::bitsForUnsigned(static_cast<uint32_t>(sc->lines.size()));
                w.ub(fillBits, 4);
                w.ub(lineBits, 4);
            }
        } else if (auto* s = std::get_if<Straight>(&rec)) {
            // A straight edge starts with type bits 1, 1 and the width minus 2.
            int n = edgeBits({s->dx, s->dy});
            w.ub(1, 1);
            w.ub(1, 1);
            w.ub(n - 2, 4);
            // An edge with both deltas nonzero writes both deltas. Otherwise a vertical flag
            // selects which single delta is written, and a zero-length line counts as horizontal
            // with dx 0.
            const bool general = s->dx != 0 && s->dy != 0;
            w.ub(general, 1);
            if (general) {
                w.sb(s->dx, n);
                w.sb(s->dy, n);
            } else {
                const bool vertical = s->dx == 0;
                w.ub(vertical, 1);
                w.sb(vertical ? s->dy : s->dx, n);
            }
        } else {
            const auto& c = std::get<Curved>(rec);
            int n = edgeBits({c.cdx, c.cdy, c.adx, c.ady});
            // A curved edge is type bits 1, 0 followed by the control and anchor deltas, all at
            // one width.
            w.ub(1, 1);
            w.ub(0, 1);
            w.ub(n - 2, 4);
            w.sb(c.cdx, n);
            w.sb(c.cdy, n);
            w.sb(c.adx, n);
            w.sb(c.ady, n);
        }
    }
    // The end record is six zero bits, read as a non-edge record with no flags, and align pads the
    // last byte.
    w.ub(0, 6);  // end of shape
    w.align();
}

Bytes ShapeBuilder::encodeWithStyles(int shapeVersion) const {
    ByteWriter out;
    // The style tables come before the records, and their sizes set the initial index widths.
    out.raw(encodeFillStyles(fills_, shapeVersion));
    out.raw(encodeLineStyles(lines_, shapeVersion));
    BitWriter w;
    writeRecords(w, shapeVersion, static_cast<uint32_t>(fills_.size()), static_cast<uint32_t>(lines_.size()));
    out.raw(w.take());
    return out.take();
}

Bytes ShapeBuilder::encodeRecordsOnly(int shapeVersion, std::optional<uint32_t> fillCount,
                                      std::optional<uint32_t> lineCount) const {
    BitWriter w;
    // Explicit counts set the index widths when the style tables are written elsewhere, as in
    // morph shapes.
    writeRecords(w, shapeVersion, fillCount.value_or(static_cast<uint32_t>(fills_.size())),
                 lineCount.value_or(static_cast<uint32_t>(lines_.size())));
    return w.take();
}

// ---------------------------------------------------------------- shape tags

Tag defineShape(uint16_t id, int version, const swf::Rect& bounds, const ShapeBuilder& shape,
                const Shape4Options& opt4) {
    // Indexed by version − 1, which the check below keeps within 0..3.
    static constexpr uint16_t codes[] = {tagcode::DefineShape, tagcode::DefineShape2,
                                         tagcode::DefineShape3, tagcode::DefineShape4};
    if (version < 1 || version > 4) throw std::invalid_argument("shape version");
    ByteWriter w;
    w.u16(id);
    w.raw(encodeRect(bounds));
    if (version == 4) {
        // Edge bounds default to the shape bounds. In the flag byte, bit 2 is the fill winding
        // rule, bit 1 non-scaling strokes and bit 0 scaling strokes.
        w.raw(encodeRect(opt4.edgeBounds.value_or(bounds)));
        w.u8(static_cast<uint8_t>((opt4.fillWindingRule ? 4 : 0) | (opt4.nonScalingStrokes ? 2 : 0) |
                                  (opt4.scalingStrokes ? 1 : 0)));
    }
    w.raw(shape.encodeWithStyles(version));
    return rawTag(codes[version - 1], w.take());
}

static void writeMorphFill(ByteWriter& w, const swf::FillStyle& s, const swf::FillStyle& e) {
    // Kind, gradient header and bitmap id come from the start style only, and colours are always
    // RGBA.
    w.u8(static_cast<uint8_t>(s.kind));
    if (s.kind == FillKind::Solid) {
        w.rgba(s.color).rgba(e.color);
    } else if (isGradient(s.kind)) {
        w.raw(encodeMatrix(s.matrix)).raw(encodeMatrix(e.matrix));
        const auto& sg = s.gradient.stops;
        const auto& eg = e.gradient.stops;
        w.u8(static_cast<uint8_t>((static_cast<unsigned>(s.gradient.spread) << 6) |
                                  (static_cast<unsigned>(s.gradient.interpolation) << 4) | (sg.size() & 0x0F)));
        for (size_t i = 0; i < sg.size(); ++i) {
            w.u8(sg[i].ratio).rgba(sg[i].color);
            // Where the end gradient has fewer stops, the start stop is repeated, so each start
            // stop has a pair.
            const auto& es = i < eg.size() ? eg[i] : sg[i];
            w.u8(es.ratio).rgba(es.color);
        }
        if (s.kind == FillKind::FocalGradient) w.fixed8(s.gradient.focalPoint).fixed8(e.gradient.focalPoint);
    } else {
        w.u16(s.bitmapId);
        w.raw(encodeMatrix(s.matrix)).raw(encodeMatrix(e.matrix));
    }
}

static void writeMorphLine(ByteWriter& w, const swf::LineStyle& s, const swf::LineStyle& e, int version) {
    w.u16(s.width).u16(e.width);
    // Version 1 writes only widths and colour pairs. Otherwise the flags are taken from the start
    // style only.
    if (version == 1) {
        w.rgba(s.color).rgba(e.color);
        return;
    }
    writeLineStyle2Flags(w, s);
    if (s.hasFill) writeMorphFill(w, s.fill, e.fill);
    else w.rgba(s.color).rgba(e.color);
}

Tag defineMorphShape(const MorphShapeDesc& m) {
    ByteWriter w;
    w.u16(m.id);
    w.raw(encodeRect(m.startBounds)).raw(encodeRect(m.endBounds));
    if (m.version == 2) {
        w.raw(encodeRect(m.startEdgeBounds)).raw(encodeRect(m.endEdgeBounds));
        // The zero byte is the version 2 flag byte, with every flag clear.
        w.u8(0);
    }
    ByteWriter styles;
    writeCount(styles, m.fills.size());
    for (const auto& [s, e] : m.fills) writeMorphFill(styles, s, e);
    writeCount(styles, m.lines.size());
    for (const auto& [s, e] : m.lines) writeMorphLine(styles, s, e, m.version);
    Bytes startEdges = m.start.encodeRecordsOnly(3, static_cast<uint32_t>(m.fills.size()),
                                                 static_cast<uint32_t>(m.lines.size()));
    // The offset spans the style tables and start edges, so it points from just after this field
    // to the end edges.
    w.u32(static_cast<uint32_t>(styles.size() + startEdges.size()));
    w.raw(styles.bytes()).raw(startEdges);
    // End edges are written with counts 0, so any style indices in them take 0 bits.
    w.raw(m.end.encodeRecordsOnly(3, 0u, 0u));
    return rawTag(m.version == 2 ? tagcode::DefineMorphShape2 : tagcode::DefineMorphShape, w.take());
}

}  // namespace swftest
