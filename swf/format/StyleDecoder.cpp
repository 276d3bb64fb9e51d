/*
 * Reads the fill-style, line-style and gradient records of DefineShape 1-4 from a ByteReader.
 * readFillStyles and readLineStyles read a count with readStyleCount and then one record per
 * entry. Version 4 line styles go through the LINESTYLE2 flags and may embed a full fill style
 * read by readFillStyle. Failure is reported as a false return, caused either by the reader's
 * error flag or by an unknown fill type whose length cannot be skipped. The list readers stop at
 * the first failure and leave the styles read so far in the output.
 */
#include "swf/format/StyleDecoder.h"

#include <algorithm>

#include "swf/format/Records.h"

namespace swf::format {

bool isGradientFill(FillKind k) {
    return k == FillKind::LinearGradient || k == FillKind::RadialGradient || k == FillKind::FocalGradient;
}

bool isBitmapFill(FillKind k) {
    return k == FillKind::RepeatingBitmap || k == FillKind::ClippedBitmap ||
           k == FillKind::NonSmoothedRepeatingBitmap || k == FillKind::NonSmoothedClippedBitmap;
}

// The fields are 2 bits wide, so codes 0-2 map straight onto the enums and the remaining code 3
// falls back to Round.
CapStyle capFromBits(uint32_t v) { return v <= 2 ? static_cast<CapStyle>(v) : CapStyle::Round; }
JoinStyle joinFromBits(uint32_t v) { return v <= 2 ? static_cast<JoinStyle>(v) : JoinStyle::Round; }

bool readGradient(ByteReader& r, bool rgba, bool focal, Gradient& out) {
    const uint8_t head = r.u8();
    // The head byte is split into spread (top 2 bits), interpolation (next 2) and stop count (low
    // 4). For example, 0x43 gives spread 1, interpolation 0 and 3 stops.
    const unsigned spread = head >> 6, interpolation = (head >> 4) & 3, count = head & 0x0F;
    // Spread 3 falls back to Pad, and any interpolation other than 1 becomes Normal.
    out.spread = spread <= 2 ? static_cast<SpreadMode>(spread) : SpreadMode::Pad;
    out.interpolation = interpolation == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Normal;
    out.stops.clear();
    // The error flag is checked before each stop, so a gradient that is cut short does not keep
    // looping.
    for (unsigned i = 0; i < count && !r.error(); ++i) {
        GradientStop s;
        s.ratio = r.u8();
        s.color = rgba ? readRgba(r) : readRgb(r);
        out.stops.push_back(s);
    }
    // The focal point is 8.8 fixed point, read after the stops and clamped to -1..1.
    if (focal) out.focalPoint = std::clamp(r.fixed8(), -1.0f, 1.0f);
    // An empty stop list gets one transparent black stop at ratio 0, so the returned gradient
    // never has zero stops.
    if (out.stops.empty()) out.stops.push_back(GradientStop{0, Rgba{0, 0, 0, 0}});
    return !r.error();
}

bool readFillStyle(ByteReader& r, int shapeVersion, FillStyle& out) {
    const uint8_t type = r.u8();
    // out is reset so that fields of a different fill kind do not survive. The kind is cast from
    // the raw byte before it is known to be valid.
    out = FillStyle{};
    out.kind = static_cast<FillKind>(type);
    if (type == 0x00) {
        // Type 0 is a solid fill. DefineShape3 and later store RGBA, earlier versions RGB.
        out.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
    } else if (isGradientFill(out.kind)) {
        out.matrix = readMatrix(r);
        // The return value of readGradient is not used; its read errors still reach the caller
        // through the r.error() check at the end.
        readGradient(r, shapeVersion >= 3, out.kind == FillKind::FocalGradient, out.gradient);
    } else if (isBitmapFill(out.kind)) {
        out.bitmapId = r.u16();
        out.matrix = readMatrix(r);
    } else {
        return false;  // unknown type: the size of the rest is unknown
    }
    return !r.error();
}

uint16_t readStyleCount(ByteReader& r, bool allowExtended) {
    uint16_t n = r.u8();
    // 0xFF escapes to a u16 count only from version 2 on; in version 1, 0xFF is itself the count
    // 255.
    if (n == 0xFF && allowExtended) n = r.u16();
    return n;
}

bool readFillStyles(ByteReader& r, int shapeVersion, std::vector<FillStyle>& out) {
    const uint16_t n = readStyleCount(r, shapeVersion >= 2);
    out.clear();
    // Reading stops at the first unreadable style, leaving out with the styles read before it.
    for (uint16_t i = 0; i < n; ++i) {
        FillStyle f;
        if (!readFillStyle(r, shapeVersion, f)) return false;
        out.push_back(std::move(f));
    }
    return !r.error();
}

void readLineStyle2Flags(ByteReader& r, LineStyle& l) {
    l.startCap = capFromBits(r.ub(2));
    l.join = joinFromBits(r.ub(2));
    l.hasFill = r.ub(1);
    l.noHScale = r.ub(1);
    l.noVScale = r.ub(1);
    l.pixelHinting = r.ub(1);
    // Five reserved bits are skipped so that noClose and the end cap are read from their own bits.
    r.ub(5);
    l.noClose = r.ub(1);
    l.endCap = capFromBits(r.ub(2));
    // The miter limit is 8.8 fixed point, so a u16 of 512 gives 2.0.
    if (l.join == JoinStyle::Miter) l.miterLimit = static_cast<float>(r.u16()) / 256.0f;
}

static bool readLineStyle2(ByteReader& r, LineStyle& l) {
    readLineStyle2Flags(r, l);
    if (l.hasFill) {
        // The embedded fill is read with version 4 rules (RGBA). For a solid fill its colour is
        // also copied to l.color.
        if (!readFillStyle(r, 4, l.fill)) return false;
        if (l.fill.kind == FillKind::Solid) l.color = l.fill.color;
    } else {
        l.color = readRgba(r);
    }
    return !r.error();
}

bool readLineStyles(ByteReader& r, int shapeVersion, std::vector<LineStyle>& out) {
    const uint16_t n = readStyleCount(r, shapeVersion >= 2);
    out.clear();
    for (uint16_t i = 0; i < n; ++i) {
        LineStyle l;
        // The width comes first in every version; only the part after it depends on shapeVersion.
        l.width = r.u16();
        if (shapeVersion >= 4) {
            if (!readLineStyle2(r, l)) return false;
        } else {
            l.color = shapeVersion >= 3 ? readRgba(r) : readRgb(r);
        }
        if (r.error()) return false;
        out.push_back(std::move(l));
    }
    // Each record's errors were checked inside the loop, so reaching here means every record was
    // read.
    return true;
}

}  // namespace swf::format
