/*
 * Turns a FILTERLIST into Filter values, with one switch case for each known filter kind. Each
 * case reads its fields in file order and clamps or replaces values out of range. readFilterList
 * appends a filter only if the reader shows no error after it. An unknown id ends the list at once
 * and marks it unreadable, since its length is unknown. An oversized convolution matrix is skipped
 * and extra gradient colours are trimmed, each with a warning, and reading goes on.
 */
#include "swf/format/FilterList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "swf/core/FilterFields.h"
#include "swf/format/Records.h"

namespace swf::format {
namespace {

// Held to the ranges the filter descriptions give (swf/core/FilterFields.h).
double blurAmount(ByteReader& r) { return std::clamp(r.fixed16(), kFilterBlurRange.lo, kFilterBlurRange.hi); }
float strength(ByteReader& r) {
    return std::clamp(r.fixed8(), float(kFilterStrengthRange.lo), float(kFilterStrengthRange.hi));
}
// Pass counts above kMaxFilterPasses are capped at it.
uint8_t passes(unsigned bits) { return static_cast<uint8_t>(std::min<unsigned>(bits, kMaxFilterPasses)); }

// Applied to the raw IEEE floats, so NaN or infinity becomes the neutral value given.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
// The four little-endian bytes are reinterpreted as an IEEE single.
float readFloat(ByteReader& r) { return std::bit_cast<float>(r.u32()); }

// Inner, knockout and composite-source in the top three bits; bevels add on-top.
ShadowFlags shadowFlags(uint8_t b, bool withOnTop) {
    ShadowFlags f;
    f.inner = b & 0x80;
    f.knockout = b & 0x40;
    f.compositeSource = b & 0x20;
    f.onTop = withOnTop && (b & 0x10);
    return f;
}

template <class G>
G readGradientFilter(ByteReader& r, FilterListResult& out) {
    G g;
    const unsigned count = r.u8();
    std::vector<Rgba> colors;
    colors.reserve(count);
    // All the colours come first, then all the ratios. Every ratio is read, even past the stop
    // cap, so the fields after them stay in place.
    for (unsigned i = 0; i < count; ++i) colors.push_back(readRgba(r));
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t ratio = r.u8();
        // colors holds count entries, so colors[i] is in range; stops beyond
        // kMaxFilterGradientStops are dropped.
        if (i < unsigned(kMaxFilterGradientStops)) g.stops.push_back({ratio, colors[i]});
    }
    if (count > unsigned(kMaxFilterGradientStops))
        out.warnings.push_back("gradient filter with " + std::to_string(count) + " colours; first " +
                               std::to_string(kMaxFilterGradientStops) + " kept");
    g.blurX = blurAmount(r);
    g.blurY = blurAmount(r);
    g.angle = r.fixed16();
    g.distance = r.fixed16();
    g.strength = strength(r);
    const uint8_t flags = r.u8();
    g.flags = shadowFlags(flags, true);
    // Gradient filters keep passes in the low four bits, below the on-top flag at 0x10.
    g.passes = passes(flags & 0x0F);
    return g;
}

// False when the filter's bytes are read but the filter is not kept.
bool readConvolution(ByteReader& r, ConvolutionFilter& c, FilterListResult& out) {
    const unsigned columns = r.u8(), rows = r.u8();
    c.divisor = finiteOr(readFloat(r), 1);
    c.bias = finiteOr(readFloat(r), 0);
    // Computed in size_t; it is at most 255 * 255 = 65025 values.
    const size_t count = size_t(columns) * rows;
    const bool keep = columns <= unsigned(kMaxConvolutionSide) && rows <= unsigned(kMaxConvolutionSide);
    if (keep) {
        c.columns = static_cast<uint8_t>(columns);
        c.rows = static_cast<uint8_t>(rows);
        c.matrix.reserve(count);
        for (size_t i = 0; i < count && !r.error(); ++i) c.matrix.push_back(finiteOr(readFloat(r), 0));
    } else {
        // An oversized matrix is skipped whole (count * 4 bytes), so the default colour and flags
        // are still read from the right place.
        r.skip(count * 4);
        out.warnings.push_back("convolution filter of " + std::to_string(columns) + "x" + std::to_string(rows) +
                               " dropped (at most " + std::to_string(kMaxConvolutionSide) + " a side)");
    }
    c.defaultColor = readRgba(r);
    const uint8_t flags = r.u8();
    c.clamp = flags & 0x02;
    c.preserveAlpha = flags & 0x01;
    return keep;
}

// One filter after its id; nothing for a filter that is read but not kept.
// `known` turns false for an id this reader does not know.
std::optional<Filter> readFilter(ByteReader& r, uint8_t id, FilterListResult& out, bool& known) {
    // Ids from kFilterKindCount up are unknown; the caller stops there because the filter's length
    // cannot be known.
    if (id >= kFilterKindCount) {
        known = false;
        return std::nullopt;
    }
    switch (static_cast<FilterKind>(id)) {
        case FilterKind::DropShadow: {
            DropShadowFilter f;
            f.color = readRgba(r);
            f.blurX = blurAmount(r);
            f.blurY = blurAmount(r);
            f.angle = r.fixed16();
            f.distance = r.fixed16();
            f.strength = strength(r);
            const uint8_t flags = r.u8();
            f.flags = shadowFlags(flags, false);
            // Drop shadow and glow have no on-top flag, so passes use the low five bits.
            f.passes = passes(flags & 0x1F);
            return f;
        }
        case FilterKind::Blur: {
            BlurFilter f;
            f.blurX = blurAmount(r);
            f.blurY = blurAmount(r);
            // Blur keeps passes in the top five bits of the byte; the low three are not read.
            f.passes = passes(r.u8() >> 3);
            return f;
        }
        case FilterKind::Glow: {
            GlowFilter f;
            f.color = readRgba(r);
            f.blurX = blurAmount(r);
            f.blurY = blurAmount(r);
            f.strength = strength(r);
            const uint8_t flags = r.u8();
            f.flags = shadowFlags(flags, false);
            f.passes = passes(flags & 0x1F);
            return f;
        }
        case FilterKind::Bevel: {
            BevelFilter f;
            f.shadowColor = readRgba(r);
            f.highlightColor = readRgba(r);
            f.blurX = blurAmount(r);
            f.blurY = blurAmount(r);
            f.angle = r.fixed16();
            f.distance = r.fixed16();
            f.strength = strength(r);
            const uint8_t flags = r.u8();
            f.flags = shadowFlags(flags, true);
            f.passes = passes(flags & 0x0F);
            return f;
        }
        case FilterKind::GradientGlow: return readGradientFilter<GradientGlowFilter>(r, out);
        case FilterKind::GradientBevel: return readGradientFilter<GradientBevelFilter>(r, out);
        case FilterKind::Convolution: {
            ConvolutionFilter f;
            if (readConvolution(r, f, out)) return f;
            return std::nullopt;
        }
        case FilterKind::ColorMatrix: {
            ColorMatrixFilter f;
            for (float& v : f.matrix) v = finiteOr(readFloat(r), 0);
            return f;
        }
    }
    return std::nullopt;
}

}  // namespace

FilterListResult readFilterList(ByteReader& r) {
    FilterListResult out;
    const unsigned count = r.u8();
    // The loop stops at the first reader error and keeps the filters already read.
    for (unsigned i = 0; i < count && !r.error(); ++i) {
        const uint8_t id = r.u8();
        bool known = true;
        std::optional<Filter> f = readFilter(r, id, out, known);
        if (!known) {
            out.warnings.push_back("unknown filter id " + std::to_string(id));
            out.readable = false;
            return out;
        }
        // A filter is kept only if its own fields were read whole and it was not dropped.
        if (f && !r.error()) out.filters.push_back(std::move(*f));
    }
    if (r.error()) out.readable = false;  // filters read whole before the cut are kept
    return out;
}

}  // namespace swf::format
