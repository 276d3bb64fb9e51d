/*
 * Prepares SWF shapes for the compound scan converter and builds the paints for their styles.
 * buildRasterShape keeps the definition shared through `keep` and measures bounds, line padding
 * and a byte estimate. For each style table a path uses, it records the fill count, closing edges
 * for fill contours that do not close (from findOpenContours) and the stroke paths from
 * buildShapeGeometry built without fills. addFillEdges later feeds a group's stored edges, with
 * the fill on each side, plus those closing edges into a ScanConverter. buildShapePaints makes one
 * PaintSource per fill and line style, indexed like the converter's 0-based style ids.
 */
#include "swf/render/ShapeRaster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "swf/render/BitmapFill.h"
#include "swf/render/FillBrush.h"
#include "swf/render/PixelOps.h"
#include "swf/render/Renderer.h"

namespace swf {
namespace {

// Fill styles beyond this are ignored (the scan converter's ids are 16-bit).
constexpr uint32_t kMaxStyles = 65000;

// A point together with a fill style, so that net edge counts are kept per style; the chain walks
// use style 0 as plain point keys.
struct PointStyle {
    uint64_t x, y;
    int style;
    friend bool operator==(const PointStyle&, const PointStyle&) = default;
};

PointStyle keyOf(Point p, int style) {
    // Adding 0.0 folds -0.0 into +0.0 so both hash alike.
    return {std::bit_cast<uint64_t>(p.x + 0.0), std::bit_cast<uint64_t>(p.y + 0.0), style};
}

struct PointStyleHash {
    size_t operator()(const PointStyle& k) const {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= k.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        // Folds the style in as well, so the same point under different styles lands in different
        // buckets.
        h ^= uint64_t(k.style) * 0xD6E8FEB86659FD93ull;
        return size_t(h ^ (h >> 29));
    }
};

// `f` is a 1-based SWF fill index, and 0 means no fill: with count 3, fills 1 to 3 pass, and 0 and
// 4 do not.
bool validFill(uint32_t f, int count) { return f >= 1 && f <= uint32_t(count); }

// Closing edges for the fill contours of one group that do not close: each
// chain of edges (fill on its right) that ends away from where it began is
// closed by a straight edge back to its start.
std::vector<RasterShape::ClosingEdge> findOpenContours(const ShapeDefinition& shape, uint32_t table,
                                                       int fillCount) {
    // Net count of edges leaving each point, per style: zero everywhere when all contours close.
    std::unordered_map<PointStyle, int, PointStyleHash> net;
    for (const StyledPath& p : shape.paths) {
        // An edge with the same fill on both sides lies inside that fill; addFillEdges skips it
        // too, so it must not count here.
        if (p.styleTable != table || p.fill0 == p.fill1) continue;
        for (const Edge& e : p.edges) {
            // The fill1 side is on the right, so the edge leaves `from`; fill0 edges are counted
            // reversed. For a closed square of fill 1, each corner gets +1 and -1 and ends at
            // zero.
            if (validFill(p.fill1, fillCount)) {
                ++net[keyOf(e.from, int(p.fill1))];
                --net[keyOf(e.to, int(p.fill1))];
            }
            if (validFill(p.fill0, fillCount)) {
                ++net[keyOf(e.to, int(p.fill0))];
                --net[keyOf(e.from, int(p.fill0))];
            }
        }
    }
    // Only styles with a nonzero count somewhere have an open chain; all other styles skip the
    // walks below.
    std::vector<int> openStyles;
    for (const auto& [key, count] : net)
        if (count != 0 && std::find(openStyles.begin(), openStyles.end(), key.style) == openStyles.end())
            openStyles.push_back(key.style);
    std::vector<RasterShape::ClosingEdge> closing;
    for (int style : openStyles) {
        struct Directed {
            Point from, to;
        };
        std::vector<Directed> edges;
        for (const StyledPath& p : shape.paths) {
            if (p.styleTable != table || p.fill0 == p.fill1) continue;
            for (const Edge& e : p.edges) {
                // Same direction rule as the counting above: each edge is stored with this style
                // on its right.
                if (p.fill1 == uint32_t(style)) edges.push_back({e.from, e.to});
                if (p.fill0 == uint32_t(style)) edges.push_back({e.to, e.from});
            }
        }
        std::unordered_multimap<PointStyle, size_t, PointStyleHash> starts;
        // All edges here share one style, so style 0 serves as the key.
        for (size_t i = 0; i < edges.size(); ++i) starts.emplace(keyOf(edges[i].from, 0), i);
        std::vector<bool> used(edges.size(), false);
        // Returns the first unused edge starting at `p`, or SIZE_MAX when none is left.
        auto take = [&](Point p) -> size_t {
            auto [lo, hi] = starts.equal_range(keyOf(p, 0));
            for (auto it = lo; it != hi; ++it)
                if (!used[it->second]) return it->second;
            return SIZE_MAX;
        };
        // Follows unused edges from `first` as far as they go; a chain that ends
        // away from its start gets a straight edge back.
        auto walk = [&](size_t first) {
            used[first] = true;
            const Point start = edges[first].from;
            Point cur = edges[first].to;
            while (!(keyOf(cur, 0) == keyOf(start, 0))) {
                const size_t i = take(cur);
                if (i == SIZE_MAX) break;
                used[i] = true;
                cur = edges[i].to;
            }
            // The chord runs from the chain's end back to its start; `style - 1` turns the 1-based
            // fill into the converter's 0-based id.
            if (!(keyOf(cur, 0) == keyOf(start, 0))) closing.push_back({cur, start, style - 1});
        };
        // Open chains first, each walked from its real start (a point with more
        // edges leaving than arriving): a walk begun in the middle of a chain
        // would cut it into pieces, each closed by its own chord (the chords of
        // a ring's inner curves would fill its hole with a polygon).
        for (size_t first = 0; first < edges.size(); ++first) {
            if (used[first]) continue;
            // Only points with a positive surplus start a walk. For an open chain A→B→C, A has +1,
            // B 0 and C -1, so the walk begins at A; decrementing lets a point where two chains
            // begin start exactly two walks.
            auto surplus = net.find(keyOf(edges[first].from, style));
            if (surplus == net.end() || surplus->second <= 0) continue;
            --surplus->second;
            walk(first);
        }
        // What is left closes on itself.
        for (size_t first = 0; first < edges.size(); ++first)
            if (!used[first]) walk(first);
    }
    return closing;
}

bool isSmoothedKind(FillKind kind) {
    // The non-smoothed bitmap kinds are never smoothed, whatever the quality.
    return kind == FillKind::RepeatingBitmap || kind == FillKind::ClippedBitmap;
}

}  // namespace

RasterShape buildRasterShape(std::shared_ptr<const ShapeDefinition> shape) {
    RasterShape r;
    r.keep = std::move(shape);
    const ShapeDefinition& s = *r.keep;
    r.evenOdd = !s.usesFillWindingRule;
    // Only stroke paths are needed here; fills go straight from the stored edges to the scan
    // converter.
    ShapeGeometry lines = buildShapeGeometry(s, false);
    std::vector<bool> tableUsed(s.styleTables.size(), false);
    std::vector<bool> tableHasFills(s.styleTables.size(), false);
    for (const StyledPath& p : s.paths) {
        if (p.styleTable >= s.styleTables.size() || p.edges.empty()) continue;
        tableUsed[p.styleTable] = true;
        const int count = int(std::min<size_t>(s.styleTables[p.styleTable].fills.size(), kMaxStyles));
        // A table counts as filled only if some path has a valid fill on a side and different
        // fills on its two sides.
        if ((validFill(p.fill0, count) || validFill(p.fill1, count)) && p.fill0 != p.fill1)
            tableHasFills[p.styleTable] = true;
        for (const Edge& e : p.edges) {
            // A zero-sized QRectF is null and a union ignores it, so each point is widened by a
            // tiny size to count.
            r.bounds |= QRectF(QPointF(e.from.x, e.from.y), QSizeF(0.001, 0.001));
            r.bounds |= QRectF(QPointF(e.to.x, e.to.y), QSizeF(0.001, 0.001));
            if (e.curved) r.bounds |= QRectF(QPointF(e.control.x, e.control.y), QSizeF(0.001, 0.001));
        }
        r.bytes += int64_t(p.edges.size() * sizeof(Edge));
    }
    size_t lineGroup = 0;
    for (uint32_t t = 0; t < s.styleTables.size(); ++t) {
        if (!tableUsed[t]) continue;
        const StyleTable& table = s.styleTables[t];
        RasterShape::Group g;
        g.table = t;
        g.fillCount = int(std::min<size_t>(table.fills.size(), kMaxStyles));
        g.hasFills = tableHasFills[t];
        if (g.hasFills) g.closing = findOpenContours(s, t, g.fillCount);
        while (lineGroup < lines.groups.size() && lines.groups[lineGroup].table < t) ++lineGroup;
        if (lineGroup < lines.groups.size() && lines.groups[lineGroup].table == t)
            g.lines = std::move(lines.groups[lineGroup].lines);
        for (const LinePath& l : g.lines) {
            const LineStyle& ls = table.lines[l.style - 1];
            // Reach is half the width times the larger of 1.5 and the miter limit for miter joins:
            // width 40 with miter limit 3 gives 60, and a round join gives 30.
            const double reach = ls.width / 2.0 *
                                 std::max(1.5, ls.join == JoinStyle::Miter ? double(ls.miterLimit) : 0.0);
            // Lines with noHScale or noVScale are padded separately, since their width is not
            // scaled with the shape.
            double& pad = (ls.noHScale || ls.noVScale) ? r.fixedLinePad : r.linePad;
            pad = std::max(pad, reach);
            // Each stroke path element is counted as 24 bytes in this rough estimate.
            r.bytes += int64_t(l.path.elementCount()) * 24;
            if (ls.hasFill && isBitmapFill(ls.fill.kind)) r.usesBitmaps = true;
        }
        for (const FillStyle& f : table.fills)
            if (isBitmapFill(f.kind)) r.usesBitmaps = true;
        r.groups.push_back(std::move(g));
    }
    r.bytes += int64_t(sizeof(RasterShape));
    return r;
}

void addFillEdges(ScanConverter& sc, const RasterShape& shape, size_t g, const QTransform& xf,
                  bool asCoverage) {
    const RasterShape::Group& group = shape.groups[g];
    auto map = [&](Point p) { return xf.map(QPointF(p.x, p.y)); };
    // Maps a 1-based fill to the converter's 0-based id, or -1 when invalid; for coverage every
    // valid fill becomes 0. Fills 1 and 2 then both give 0, so the edge between them is skipped,
    // since it changes no coverage.
    auto styleOf = [&](uint32_t f) { return validFill(f, group.fillCount) ? (asCoverage ? 0 : int(f) - 1) : -1; };
    for (const StyledPath& p : shape.keep->paths) {
        if (p.styleTable != group.table) continue;
        const int left = styleOf(p.fill0), right = styleOf(p.fill1);
        if (left == right) continue;  // inside one fill, or no fill at all
        sc.setStyles(left, right);
        bool started = false;
        Point cur;
        for (const Edge& e : p.edges) {
            // A new subpath starts whenever an edge does not continue from where the previous one
            // ended.
            if (!started || !(e.from == cur)) sc.moveTo(map(e.from));
            started = true;
            if (e.curved) sc.quadTo(map(e.control), map(e.to));
            else sc.lineTo(map(e.to));
            cur = e.to;
        }
    }
    for (const RasterShape::ClosingEdge& c : group.closing) {
        // Closing edges have no fill on their left and their style on the right, as
        // findOpenContours built them.
        sc.setStyles(-1, asCoverage ? 0 : c.style);
        sc.moveTo(map(c.from));
        sc.lineTo(map(c.to));
    }
}

PaintSource makePaintSource(const FillStyle& fill, const ColorTransform& cx, Quality quality,
                            const BitmapLookup& bitmapFor) {
    PaintSource s;
    s.matrix = fill.matrix;
    switch (fill.kind) {
    case FillKind::Solid: {
        const Rgba c = cx.apply(fill.color);
        s.kind = PaintSource::Kind::Solid;
        // The colour is transformed before premultiplying, and opacity is judged on the
        // transformed alpha.
        s.colour = px::premultiply(c);
        s.opaque = c.a == 255;
        break;
    }
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalGradient: {
        auto table = std::make_shared<GradientTable>(makeGradientTable(fill.gradient, cx));
        s.opaque = table->opaque;
        s.table = std::move(table);
        s.spread = fill.gradient.spread;
        s.kind = fill.kind == FillKind::LinearGradient   ? PaintSource::Kind::Linear
                 : fill.kind == FillKind::RadialGradient ? PaintSource::Kind::Radial
                                                         : PaintSource::Kind::Focal;
        // Keeps the focal point strictly inside the unit range, away from ±1.
        s.focal = std::clamp(fill.gradient.focalPoint, -0.999f, 0.999f);
        break;
    }
    default: {
        if (!isBitmapFill(fill.kind) || !bitmapFor) break;
        QImage image;
        if (cx.isIdentity() || isAlphaOnly(cx)) {
            image = bitmapFor(fill.bitmapId, nullptr);
            // When the transform only scales alpha, the untinted image is used with a constant
            // alpha: aMul 0.5 gives lround(127.5) = 128.
            s.alpha = cx.isIdentity() ? 255 : uint32_t(std::lround(std::clamp(cx.aMul, 0.0f, 1.0f) * 255));
        } else {
            image = bitmapFor(fill.bitmapId, &cx);
        }
        // A missing or empty image leaves the source with only its matrix set.
        if (image.isNull() || image.width() <= 0 || image.height() <= 0) break;
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        s.kind = PaintSource::Kind::Bitmap;
        s.bitmap = std::move(image);
        s.repeat = fill.kind == FillKind::RepeatingBitmap || fill.kind == FillKind::NonSmoothedRepeatingBitmap;
        // Smoothing needs both high quality and a smoothed bitmap kind.
        s.smooth = quality == Quality::High && isSmoothedKind(fill.kind);
        break;
    }
    }
    return s;
}

ShapePaints buildShapePaints(const RasterShape& shape, const ColorTransform& cx, Quality quality,
                             const BitmapLookup& bitmapFor) {
    ShapePaints paints;
    for (const RasterShape::Group& g : shape.groups) {
        const StyleTable& table = shape.keep->styleTables[g.table];
        // One vector per group, even an empty one, so `fills[g]` and `lines[g]` line up with
        // `shape.groups[g]`.
        std::vector<PaintSource>& fills = paints.fills.emplace_back();
        if (g.hasFills) {
            fills.reserve(size_t(g.fillCount));
            for (int f = 0; f < g.fillCount; ++f) {
                // Index f matches the 0-based style id that addFillEdges passes to the scan
                // converter.
                fills.push_back(makePaintSource(table.fills[size_t(f)], cx, quality, bitmapFor));
                paints.bytes += fills.back().bytes();
            }
        }
        std::vector<PaintSource>& lines = paints.lines.emplace_back();
        for (const LineStyle& ls : table.lines) {
            // Without stroke paths this group needs no line paints, and its vector stays empty.
            if (g.lines.empty()) break;
            if (ls.hasFill) lines.push_back(makePaintSource(ls.fill, cx, quality, bitmapFor));
            else lines.push_back(makePaintSource(FillStyle{FillKind::Solid, ls.color, {}, {}, 0}, cx, quality, bitmapFor));
            paints.bytes += lines.back().bytes();
        }
    }
    return paints;
}

}  // namespace swf
