/*
 * Decodes DefineMorphShape and DefineMorphShape2 into a MorphShapeDefinition of paired start and
 * end styles and paths. readMorphFill and readMorphLine read each style as a start/end pair. The
 * start edges are decoded with decodeShapeRecords against one style table. The end edges carry no
 * styles, so they are decoded separately and redistributed by pairEndPaths, giving each end path
 * the style indices and edge count of its start path. Unreadable styles drop the shape; trouble in
 * the edges only produces warnings.
 */
#include "swf/format/MorphShapeDecoder.h"

#include <algorithm>
#include <memory>

#include "swf/format/Records.h"
#include "swf/format/ShapeDecoder.h"
#include "swf/format/StyleDecoder.h"

namespace swf::format {
namespace {

// The type byte is shared by both ends and each parameter follows twice, start then end. Returns
// false for a type that is neither solid, gradient nor bitmap, or when the reader has failed.
bool readMorphFill(ByteReader& r, FillStyle& start, FillStyle& end) {
    const uint8_t type = r.u8();
    start = FillStyle{};
    start.kind = static_cast<FillKind>(type);
    // Copying start here gives end the same kind and defaults before the parts that differ are
    // filled in.
    end = start;
    if (type == 0x00) {
        start.color = readRgba(r);
        end.color = readRgba(r);
    } else if (isGradientFill(start.kind)) {
        start.matrix = readMatrix(r);
        end.matrix = readMatrix(r);
        const uint8_t head = r.u8();
        // Head byte: top 2 bits spread, next 2 interpolation, low 4 stop count; e.g. 0x43 gives
        // spread 1, interpolation 0 and 3 stops, shared by both ends.
        const unsigned spread = head >> 6, interpolation = (head >> 4) & 3, count = head & 0x0F;
        for (Gradient* g : {&start.gradient, &end.gradient}) {
            // Spread value 3 names no mode and falls back to Pad.
            g->spread = spread <= 2 ? static_cast<SpreadMode>(spread) : SpreadMode::Pad;
            g->interpolation = interpolation == 1 ? InterpolationMode::LinearRgb : InterpolationMode::Normal;
        }
        // Per stop the bytes interleave: start ratio and colour, then end ratio and colour.
        for (unsigned i = 0; i < count && !r.error(); ++i) {
            GradientStop s, e;
            s.ratio = r.u8();
            s.color = readRgba(r);
            e.ratio = r.u8();
            e.color = readRgba(r);
            start.gradient.stops.push_back(s);
            end.gradient.stops.push_back(e);
        }
        if (start.kind == FillKind::FocalGradient) {
            start.gradient.focalPoint = std::clamp(r.fixed8(), -1.0f, 1.0f);
            end.gradient.focalPoint = std::clamp(r.fixed8(), -1.0f, 1.0f);
        }
        // An empty gradient gets one transparent black stop, so later code can count on at least
        // one stop.
        for (Gradient* g : {&start.gradient, &end.gradient})
            if (g->stops.empty()) g->stops.push_back(GradientStop{0, Rgba{0, 0, 0, 0}});
    } else if (isBitmapFill(start.kind)) {
        // One id serves both ends.
        start.bitmapId = end.bitmapId = r.u16();
        start.matrix = readMatrix(r);
        end.matrix = readMatrix(r);
    } else {
        return false;
    }
    return !r.error();
}

// Reads the start and end widths, the version-2 flags, then either a morph fill or a pair of
// colours.
bool readMorphLine(ByteReader& r, int version, LineStyle& start, LineStyle& end) {
    start = LineStyle{};
    start.width = r.u16();
    const uint16_t endWidth = r.u16();
    if (version >= 2) readLineStyle2Flags(r, start);
    // end copies start after the flags are read, so both ends share them and differ here only in
    // width.
    end = start;
    end.width = endWidth;
    if (start.hasFill) {
        if (!readMorphFill(r, start.fill, end.fill)) return false;
        // The line colour mirrors the fill's colour field, which readMorphFill sets only for solid
        // fills.
        start.color = start.fill.color;
        end.color = end.fill.color;
    } else {
        start.color = readRgba(r);
        end.color = readRgba(r);
    }
    return !r.error();
}

// Splits the end shape's edges into runs matching the start paths edge for edge.
std::vector<StyledPath> pairEndPaths(const std::vector<StyledPath>& startPaths, const std::vector<Edge>& endEdges,
                                     bool& mismatch) {
    std::vector<StyledPath> out;
    size_t next = 0;
    for (const StyledPath& sp : startPaths) {
        StyledPath ep = sp;
        // Start edges are overwritten in order by the next end edge; e.g. start paths of 2 and 3
        // edges take end edges 0–1 and 2–4.
        for (Edge& e : ep.edges) {
            if (next < endEdges.size()) e = endEdges[next++];
            else mismatch = true;  // missing end edges stay where they start
        }
        out.push_back(std::move(ep));
    }
    // Leftover end edges are dropped and also count as a mismatch.
    if (next != endEdges.size()) mismatch = true;
    return out;
}

}  // namespace

void decodeDefineMorphShape(DecodeContext& ctx, const RawTag& t, int version) {
    ByteReader r(t.body);
    auto morph = std::make_shared<MorphShapeDefinition>();
    morph->id = r.u16();
    morph->tagVersion = static_cast<uint8_t>(version);
    morph->startBounds = readRect(r);
    morph->endBounds = readRect(r);
    // The version-2 edge bounds and stroke flags are read only to step past them.
    if (version == 2) {
        readRect(r);  // start edge bounds
        readRect(r);  // end edge bounds
        r.u8();       // stroke scaling flags
    }
    // The offset counts from the byte after this field, which is why offsetBase is taken right
    // after the read.
    const uint32_t endEdgesOffset = r.u32();
    const size_t offsetBase = r.position();

    bool ok = true;
    const uint16_t fillCount = readStyleCount(r, true);
    for (uint16_t i = 0; i < fillCount && ok; ++i) {
        FillStyle s, e;
        ok = readMorphFill(r, s, e);
        morph->startStyles.fills.push_back(std::move(s));
        morph->endStyles.fills.push_back(std::move(e));
    }
    // ok stops both loops at the first bad style; the pair read in that pass is still pushed, but
    // the shape is then dropped below.
    const uint16_t lineCount = ok ? readStyleCount(r, true) : 0;
    for (uint16_t i = 0; i < lineCount && ok; ++i) {
        LineStyle s, e;
        ok = readMorphLine(r, version, s, e);
        morph->startStyles.lines.push_back(std::move(s));
        morph->endStyles.lines.push_back(std::move(e));
    }
    if (!ok || r.error()) {
        ctx.warn("morph shape styles unreadable; shape skipped");
        return;
    }

    // Seeding the decoder with a copy of the start styles makes table index 0 refer to them.
    std::vector<StyleTable> tables{morph->startStyles};
    ShapeRecordsResult start = decodeShapeRecords(r, ctx, 3, &tables);
    // The definition holds one style table per end, so added tables are ignored and every start
    // path is forced back to table 0.
    if (tables.size() > 1) ctx.warn("morph shape changes styles mid-shape; only the first table is used");
    for (StyledPath& p : start.paths) p.styleTable = 0;

    // The end edges start at the stored offset; a bad offset falls back to
    // reading on from the start edges.
    if (endEdgesOffset != 0 && offsetBase + endEdgesOffset <= r.size()) r.seek(offsetBase + endEdgesOffset);
    // With no tables, a new-styles record ends decoding; the end paths take their styles from the
    // start paths in pairEndPaths.
    ShapeRecordsResult end = decodeShapeRecords(r, ctx, 3, nullptr);
    std::vector<Edge> endEdges;
    // The end shape's own run breaks are discarded by flattening its edges into one list.
    for (const StyledPath& p : end.paths) endEdges.insert(endEdges.end(), p.edges.begin(), p.edges.end());

    bool mismatch = false;
    morph->endPaths = pairEndPaths(start.paths, endEdges, mismatch);
    // Moved only after pairEndPaths has copied from start.paths.
    morph->startPaths = std::move(start.paths);
    if (!start.complete || !end.complete) ctx.warn("morph shape edges cut short");
    if (mismatch) ctx.warn("morph shape start and end edges differ in number");
    // The shape is defined even when edges were cut short or mismatched.
    ctx.define(std::move(morph));
}

}  // namespace swf::format
