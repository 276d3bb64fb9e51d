#include "swf/render/ShapeGeometry.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace swf {
namespace {

struct PointKey {
    uint64_t x, y;
    friend bool operator==(const PointKey&, const PointKey&) = default;
};

PointKey keyOf(Point p) {
    // Adding 0.0 folds -0.0 into +0.0 so both hash alike.
    return {std::bit_cast<uint64_t>(p.x + 0.0), std::bit_cast<uint64_t>(p.y + 0.0)};
}

struct PointKeyHash {
    size_t operator()(const PointKey& k) const {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (k.y + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
        return size_t(h ^ (h >> 29));
    }
};

void appendEdge(QPainterPath& path, const DirectedEdge& e) {
    if (e.curved)
        path.quadTo(e.control.x, e.control.y, e.to.x, e.to.y);
    else
        path.lineTo(e.to.x, e.to.y);
}

DirectedEdge reversed(const Edge& e) { return {e.to, e.control, e.from, e.curved}; }
DirectedEdge forward(const Edge& e) { return {e.from, e.control, e.to, e.curved}; }

}  // namespace

QPainterPath chainContours(const std::vector<DirectedEdge>& edges, Qt::FillRule rule) {
    QPainterPath path;
    path.setFillRule(rule);
    const size_t n = edges.size();
    if (n == 0) return path;

    // For every start point, a linked list of the edges starting there.
    std::unordered_map<PointKey, uint32_t, PointKeyHash> head;
    head.reserve(n);
    std::vector<uint32_t> next(n, UINT32_MAX);
    for (size_t i = n; i-- > 0;) {
        auto [it, inserted] = head.try_emplace(keyOf(edges[i].from), uint32_t(i));
        if (!inserted) {
            next[i] = it->second;
            it->second = uint32_t(i);
        }
    }
    std::vector<bool> used(n, false);
    auto takeFrom = [&](Point p) -> int64_t {
        auto it = head.find(keyOf(p));
        if (it == head.end()) return -1;
        uint32_t i = it->second;
        while (i != UINT32_MAX && used[i]) i = next[i];
        it->second = i;  // skip consumed edges next time
        if (i == UINT32_MAX) return -1;
        return i;
    };

    auto walk = [&](size_t first) {
        used[first] = true;
        const Point start = edges[first].from;
        path.moveTo(start.x, start.y);
        appendEdge(path, edges[first]);
        Point cur = edges[first].to;
        // Each step consumes an edge, so this ends after at most n steps.
        while (!(keyOf(cur) == keyOf(start))) {
            const int64_t i = takeFrom(cur);
            if (i < 0) break;
            used[size_t(i)] = true;
            appendEdge(path, edges[size_t(i)]);
            cur = edges[size_t(i)].to;
        }
        path.closeSubpath();
    };
    // A chain that does not close (its end a few twips from its start, as
    // rounding leaves it) is walked from its real start, a point with more
    // edges leaving than arriving: begun in its middle, it would be cut into
    // pieces, each closed by its own chord.
    std::unordered_map<PointKey, int, PointKeyHash> surplus;
    for (const DirectedEdge& e : edges) {
        ++surplus[keyOf(e.from)];
        --surplus[keyOf(e.to)];
    }
    for (size_t first = 0; first < n; ++first) {
        if (used[first]) continue;
        int& more = surplus[keyOf(edges[first].from)];
        if (more <= 0) continue;
        --more;
        walk(first);
    }
    for (size_t first = 0; first < n; ++first)
        if (!used[first]) walk(first);
    return path;
}

namespace {

// Stroke path of one line style, remembering where its current subpath began.
struct LineBuilder {
    QPainterPath path;
    Point start, cur;
    bool open = false;
    bool noClose = false;

    void finishSubpath() {
        if (open && !noClose && keyOf(start) == keyOf(cur) && path.elementCount() > 2)
            path.closeSubpath();
        open = false;
    }
    void add(const Edge& e) {
        if (!open || !(keyOf(cur) == keyOf(e.from))) {
            finishSubpath();
            path.moveTo(e.from.x, e.from.y);
            start = e.from;
            open = true;
        }
        appendEdge(path, forward(e));
        cur = e.to;
    }
};

// Solid and gradient fills whose every colour is opaque.
bool isOpaque(const FillStyle& f) {
    switch (f.kind) {
    case FillKind::Solid: return f.color.a == 255;
    case FillKind::LinearGradient:
    case FillKind::RadialGradient:
    case FillKind::FocalGradient:
        for (const GradientStop& s : f.gradient.stops)
            if (s.color.a != 255) return false;
        return !f.gradient.stops.empty();
    default: return false;  // bitmaps may hold transparent pixels
    }
}

}  // namespace

ShapeGeometry buildShapeGeometry(const ShapeDefinition& shape, bool withFills) {
    ShapeGeometry geometry;
    const Qt::FillRule rule = shape.usesFillWindingRule ? Qt::WindingFill : Qt::OddEvenFill;
    const size_t tableCount = shape.styleTables.size();

    // Which tables are used at all, so empty groups are not built.
    std::vector<bool> tableUsed(tableCount, false);
    for (const StyledPath& p : shape.paths)
        if (p.styleTable < tableCount && !p.edges.empty()) tableUsed[p.styleTable] = true;

    for (uint32_t t = 0; t < tableCount; ++t) {
        if (!tableUsed[t]) continue;
        const StyleTable& table = shape.styleTables[t];
        const size_t fillCount = table.fills.size(), lineCount = table.lines.size();
        std::vector<std::vector<DirectedEdge>> fillEdges(fillCount + 1);
        std::vector<LineBuilder> lines(lineCount + 1);
        std::vector<LineBuilder> seams(fillCount + 1);
        for (LineBuilder& s : seams) s.noClose = true;

        for (const StyledPath& p : shape.paths) {
            if (p.styleTable != t) continue;
            const bool f0 = p.fill0 >= 1 && p.fill0 <= fillCount;
            const bool f1 = p.fill1 >= 1 && p.fill1 <= fillCount;
            // Both sides with the same fill: the edge lies inside that fill and adds nothing.
            const bool sameFill = f0 && f1 && p.fill0 == p.fill1;
            if (withFills && !sameFill) {
                if (f1)
                    for (const Edge& e : p.edges) fillEdges[p.fill1].push_back(forward(e));
                if (f0)
                    for (const Edge& e : p.edges) fillEdges[p.fill0].push_back(reversed(e));
                // Fills are drawn in style order: the lower one lies under the seam.
                if (f0 && f1 && isOpaque(table.fills[p.fill0 - 1]) && isOpaque(table.fills[p.fill1 - 1])) {
                    LineBuilder& seam = seams[std::min(p.fill0, p.fill1)];
                    for (const Edge& e : p.edges) seam.add(e);
                }
            }
            if (p.line >= 1 && p.line <= lineCount) {
                LineBuilder& lb = lines[p.line];
                lb.noClose = table.lines[p.line - 1].noClose;
                for (const Edge& e : p.edges) lb.add(e);
            }
        }

        StyleGroup group;
        group.table = t;
        for (uint32_t f = 1; f <= fillCount; ++f) {
            if (fillEdges[f].empty()) continue;
            seams[f].finishSubpath();
            group.fills.push_back({f, chainContours(fillEdges[f], rule), std::move(seams[f].path)});
        }
        for (uint32_t l = 1; l <= lineCount; ++l) {
            if (lines[l].path.isEmpty()) continue;
            lines[l].finishSubpath();
            group.lines.push_back({l, std::move(lines[l].path)});
        }
        if (!group.fills.empty() || !group.lines.empty()) geometry.groups.push_back(std::move(group));
    }
    return geometry;
}

}  // namespace swf
