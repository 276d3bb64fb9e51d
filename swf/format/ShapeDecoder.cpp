/*
 * Decodes SHAPE records into runs of edges sharing the same fill and line styles, and decodes
 * DefineShape tags around them. decodeShapeRecords reads style-change and edge records in a loop,
 * tracking the pen position and current style indices. PathCollector closes a run at each style
 * change and records which style table the run uses. When a table vector is given, new tables
 * found mid-shape are appended and later runs refer to them by index. decodeDefineShape reads
 * bounds, flags and the first table, then hands the records to decodeShapeRecords.
 */
#include "swf/format/ShapeDecoder.h"

#include <memory>

#include "swf/format/Records.h"
#include "swf/format/StyleDecoder.h"

namespace swf::format {
namespace {

class PathCollector {
public:
    // Runs start on the last table already present, so a caller that seeds one table gets index 0.
    explicit PathCollector(std::vector<StyleTable>* tables) : tables_(tables) {
        if (tables_ && !tables_->empty()) cur_.styleTable = static_cast<uint32_t>(tables_->size() - 1);
    }

    // Starts a new run (keeping the current styles) if the current one has edges.
    void breakRun() {
        if (!cur_.edges.empty()) {
            // The run is copied together with its styles, so the next run continues with the same
            // indices.
            paths_.push_back(cur_);
            cur_.edges.clear();
        }
    }
    StyledPath& current() { return cur_; }

    void startNewTable(StyleTable table) {
        tables_->push_back(std::move(table));
        cur_.styleTable = static_cast<uint32_t>(tables_->size() - 1);
    }

    // Index 0 where it points past the current table. True if all were valid.
    bool clampIndices() {
        if (!tables_ || tables_->empty()) return true;
        const StyleTable& t = (*tables_)[cur_.styleTable];
        bool ok = true;
        auto clamp = [&](uint32_t& i, size_t n) {
            // Only values above the table size reset to 0; an index equal to the size, and 0, are
            // kept.
            if (i > n) {
                i = 0;
                ok = false;
            }
        };
        clamp(cur_.fill0, t.fills.size());
        clamp(cur_.fill1, t.fills.size());
        clamp(cur_.line, t.lines.size());
        return ok;
    }

    std::vector<StyledPath> finish() {
        // Flushes the final run, which no style change closed.
        breakRun();
        return std::move(paths_);
    }

private:
    std::vector<StyleTable>* tables_;
    std::vector<StyledPath> paths_;
    StyledPath cur_;
};

}  // namespace

ShapeRecordsResult decodeShapeRecords(ByteReader& r, DecodeContext& ctx, int shapeVersion,
                                      std::vector<StyleTable>* tables) {
    ShapeRecordsResult result;
    PathCollector paths(tables);
    r.align();
    // Style index widths; they change when a new table arrives.
    unsigned fillBits = r.ub(4), lineBits = r.ub(4);
    Point pen;
    bool badIndex = false;
    while (!r.error()) {
        if (r.ub(1) == 0) {  // style change or end
            // Five flags: new styles, line, fill1, fill0, move; all zero marks the end record.
            const uint32_t flags = r.ub(5);
            if (flags == 0) {
                // complete is set only here, so a shape that runs out of bits before an end record
                // stays incomplete.
                result.complete = !r.error();
                break;
            }
            const bool newStyles = flags & 0x10, lineChange = flags & 0x08, fill1Change = flags & 0x04,
                       fill0Change = flags & 0x02, move = flags & 0x01;
            // Breaking before applying the changes keeps earlier edges under the old styles.
            paths.breakRun();
            StyledPath& cur = paths.current();
            if (move) {
                const unsigned n = r.ub(5);
                // Move-to is absolute, unlike edge deltas.
                pen.x = r.sb(n);
                pen.y = r.sb(n);
            }
            if (fill0Change) cur.fill0 = r.ub(fillBits);
            if (fill1Change) cur.fill1 = r.ub(fillBits);
            if (lineChange) cur.line = r.ub(lineBits);
            if (newStyles) {
                // With no table vector there is nowhere to keep new styles, so decoding stops and
                // complete stays false.
                if (!tables) break;
                StyleTable table;
                if (!readFillStyles(r, shapeVersion, table.fills) || !readLineStyles(r, shapeVersion, table.lines)) {
                    r.fail();
                    break;
                }
                paths.startNewTable(std::move(table));
                // Indices given in the same record refer to the new table.
                if (!fill0Change) cur.fill0 = 0;
                if (!fill1Change) cur.fill1 = 0;
                if (!lineChange) cur.line = 0;
                fillBits = r.ub(4);
                lineBits = r.ub(4);
            }
            if (!paths.clampIndices()) badIndex = true;
            continue;
        }
        Edge e;
        e.from = pen;
        const bool straight = r.ub(1);
        // Delta width is the 4-bit field plus 2; e.g. 3 gives 5-bit deltas.
        const unsigned n = r.ub(4) + 2;
        if (straight) {
            int32_t dx = 0, dy = 0;
            // A general line has both deltas; otherwise one bit picks vertical (dy only) or
            // horizontal (dx only).
            if (r.ub(1)) {
                dx = r.sb(n);
                dy = r.sb(n);
            } else if (r.ub(1)) {
                dy = r.sb(n);
            } else {
                dx = r.sb(n);
            }
            e.to = {pen.x + dx, pen.y + dy};
        } else {
            const int32_t cdx = r.sb(n), cdy = r.sb(n), adx = r.sb(n), ady = r.sb(n);
            e.curved = true;
            e.control = {pen.x + cdx, pen.y + cdy};
            // The anchor delta is relative to the control point; e.g. pen (0,0), control delta
            // (10,0) and anchor delta (0,10) end at (10,10).
            e.to = {e.control.x + adx, e.control.y + ady};
        }
        // An edge is dropped and the loop ends if the reader failed or charge refused.
        if (r.error() || !ctx.charge(1)) break;
        pen = e.to;
        paths.current().edges.push_back(e);
    }
    if (badIndex) ctx.warn("shape refers to a style that does not exist; drawn without it");
    result.paths = paths.finish();
    return result;
}

void decodeDefineShape(DecodeContext& ctx, const RawTag& t, int shapeVersion) {
    ByteReader r(t.body);
    auto shape = std::make_shared<ShapeDefinition>();
    shape->id = r.u16();
    shape->tagVersion = static_cast<uint8_t>(shapeVersion);
    shape->bounds = readRect(r);
    shape->edgeBounds = shape->bounds;
    // Only version 4 carries separate edge bounds and stroke flags; other versions reuse bounds.
    if (shapeVersion == 4) {
        shape->edgeBounds = readRect(r);
        const uint8_t flags = r.u8();
        shape->usesFillWindingRule = flags & 0x04;
        shape->usesNonScalingStrokes = flags & 0x02;
        shape->usesScalingStrokes = flags & 0x01;
    }
    StyleTable table;
    if (!readFillStyles(r, shapeVersion, table.fills) || !readLineStyles(r, shapeVersion, table.lines)) {
        ctx.warn("shape styles unreadable; shape skipped");
        return;
    }
    shape->styleTables.push_back(std::move(table));
    // Records start on table 0, the tag's own table, and may append more.
    ShapeRecordsResult records = decodeShapeRecords(r, ctx, shapeVersion, &shape->styleTables);
    // The partial edges are kept and the shape is still defined.
    if (!records.complete) ctx.warn("shape records cut short; the edges read so far are kept");
    shape->paths = std::move(records.paths);
    ctx.define(std::move(shape));
}

}  // namespace swf::format
