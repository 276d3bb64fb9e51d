/*
 * Records the drawing calls as styled paths plus fill and line style tables, with coordinates in
 * twips. The pen, the point where the current fill began and whether that fill has edges are
 * shared by every call: a fill is closed back to its start when the fill changes, the pen moves or
 * endFill runs. Each path holds one fill and one line index, and a new path is started after any
 * style change or fill close. shape() builds a ShapeDefinition from this state and caches it until
 * the next edge is added.
 */
#include "swf/timeline/ShapeDrawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace swf {

namespace {
constexpr double kPixelTwips = 20;

// Alpha is a percent clamped to 0..100, and a non-finite alpha becomes 100. For example, 50 gives
// lround(127.5) = 128. Any bits above the low 24 of rgb are cut off by the byte casts.
Rgba rgba(uint32_t rgb, double alpha) {
    const double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 100.0) : 100.0;
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(a * 2.55))};
}

// Script numbers can be anything; keep coordinates finite and far from overflow.
double twips(double pixels) {
    // A finite value is clamped to ±1e7 px, so the result stays within ±2e8 twips; for example,
    // 3.5 px gives 70 twips.
    if (!std::isfinite(pixels)) return 0;
    return std::clamp(pixels, -1e7, 1e7) * kPixelTwips;
}
}  // namespace

// The path takes the current fill and line indices, so all of its edges share one style; runOpen_
// sends the following edges to it.
void ShapeDrawing::startPath() {
    StyledPath path;
    path.fill1 = fill_;
    path.line = line_;
    paths_.push_back(std::move(path));
    runOpen_ = true;
}

void ShapeDrawing::addEdge(const Edge& edge) {
    // The edge is dropped, but lineTo and curveTo still move the pen, so drawing continues from
    // the new point once the cap or the missing style no longer applies.
    if (edgeCount_ >= kMaxEdges) return;
    if (fill_ == 0 && line_ == 0) return;  // nothing would show it
    if (!runOpen_) startPath();
    paths_.back().edges.push_back(edge);
    ++edgeCount_;
    if (fill_) fillHasEdges_ = true;
    // Dropping the cached shape makes the next shape() call rebuild it with this edge.
    shape_.reset();
}

void ShapeDrawing::closeFill() {
    // The closing edge is a straight edge from the pen back to fillStart_. Clearing runOpen_ and
    // line_ first puts it in a path of its own with no line. For example, a fill begun at (0,0)
    // and drawn to (100,0) and then (100,100) px gets an edge from (2000,2000) to (0,0) twips.
    if (fill_ && fillHasEdges_ && !(pen_ == fillStart_)) {
        // The closing edge fills but draws no line.
        const uint32_t line = line_;
        line_ = 0;
        runOpen_ = false;
        addEdge(Edge{pen_, {}, fillStart_, false});
        line_ = line;
        pen_ = fillStart_;
    }
    // Whether or not an edge was added, the next edge starts a new path.
    runOpen_ = false;
    fillHasEdges_ = false;
}

void ShapeDrawing::beginFill(uint32_t rgb, double alpha) {
    // The previous fill is closed with its own style before the new one is appended. Styles are
    // never reused, so the 1-based index is the new table size.
    closeFill();
    FillStyle fill;
    fill.color = rgba(rgb, alpha);
    styles_.fills.push_back(fill);
    fill_ = static_cast<uint32_t>(styles_.fills.size());
    fillStart_ = pen_;
}

void ShapeDrawing::beginGradientFill(GradientKind kind, const std::vector<GradientEntry>& entries,
                                     const Matrix& matrix) {
    closeFill();
    FillStyle fill;
    fill.kind = kind == GradientKind::Linear ? FillKind::LinearGradient : FillKind::RadialGradient;
    fill.matrix = matrix;
    // At most 15 stops are kept, each ratio clamped to 0..255. With no entries, the old fill stays
    // closed and no fill is active.
    for (size_t i = 0; i < entries.size() && i < 15; ++i)
        fill.gradient.stops.push_back(GradientStop{uint8_t(std::clamp(entries[i].ratio, 0, 255)),
                                                   rgba(entries[i].rgb, entries[i].alpha)});
    if (fill.gradient.stops.empty()) {  // an unusable gradient fills nothing
        fill_ = 0;
        return;
    }
    styles_.fills.push_back(fill);
    fill_ = static_cast<uint32_t>(styles_.fills.size());
    fillStart_ = pen_;
}

void ShapeDrawing::endFill() {
    closeFill();
    fill_ = 0;
}

void ShapeDrawing::lineStyle(std::optional<double> thickness, uint32_t rgb, double alpha) {
    // The next edge starts a new path that carries the new line index.
    runOpen_ = false;
    if (!thickness || !std::isfinite(*thickness)) {
        line_ = 0;
        return;
    }
    LineStyle line;
    // The width is the thickness clamped to 0..255 px, in twips, truncated: 1.5 px gives 30, and 0
    // gives a zero width.
    line.width = static_cast<uint16_t>(std::clamp(*thickness, 0.0, 255.0) * kPixelTwips);
    line.color = rgba(rgb, alpha);
    styles_.lines.push_back(line);
    line_ = static_cast<uint32_t>(styles_.lines.size());
}

void ShapeDrawing::moveTo(double x, double y) {
    // A fill cannot stay open across a move, and the point moved to is where a fill begun now
    // would close.
    closeFill();
    pen_ = {twips(x), twips(y)};
    fillStart_ = pen_;
}

void ShapeDrawing::lineTo(double x, double y) {
    const Point to{twips(x), twips(y)};
    addEdge(Edge{pen_, {}, to, false});
    pen_ = to;
}

void ShapeDrawing::curveTo(double cx, double cy, double x, double y) {
    const Point to{twips(x), twips(y)};
    addEdge(Edge{pen_, {twips(cx), twips(cy)}, to, true});
    pen_ = to;
}

// Assigning a fresh object also clears the cached shape and the edge count, so the edge cap starts
// over.
void ShapeDrawing::clear() { *this = ShapeDrawing{}; }

std::shared_ptr<const ShapeDefinition> ShapeDrawing::shape() {
    // Each path gets its first edge as it is made, so paths_ being empty means nothing was drawn.
    if (paths_.empty()) return nullptr;
    if (shape_) return shape_;
    auto shape = std::make_shared<ShapeDefinition>();
    shape->tagVersion = 3;
    shape->styleTables.push_back(styles_);
    shape->paths = paths_;
    // Open fills show closed, as if endFill came now.
    if (fill_ && fillHasEdges_ && !(pen_ == fillStart_)) {
        StyledPath closing;
        closing.fill1 = fill_;
        closing.edges.push_back(Edge{pen_, {}, fillStart_, false});
        shape->paths.push_back(std::move(closing));
    }
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const StyledPath& path : shape->paths) {
        // Paths with a line pad every point by half the line width, and by at least 10 twips (half
        // a pixel): width 40 pads 20, and a hairline pads 10. Fill-only paths get no padding.
        // Control points count too, so a curve's box may be larger than the curve itself.
        double pad = 0;
        if (path.line >= 1 && path.line <= styles_.lines.size())
            pad = std::max(styles_.lines[path.line - 1].width / 2.0, 1.0 * kPixelTwips / 2);
        for (const Edge& e : path.edges) {
            for (const Point& p : {e.from, e.to, e.curved ? e.control : e.to}) {
                minX = std::min(minX, p.x - pad);
                maxX = std::max(maxX, p.x + pad);
                minY = std::min(minY, p.y - pad);
                maxY = std::max(maxY, p.y + pad);
            }
        }
    }
    // The test only fails when no edge was seen, and then the bounds keep their default.
    if (minX <= maxX) {
        shape->bounds = {int32_t(std::floor(minX)), int32_t(std::ceil(maxX)), int32_t(std::floor(minY)),
                         int32_t(std::ceil(maxY))};
    }
    shape->edgeBounds = shape->bounds;
    shape_ = std::move(shape);
    return shape_;
}

// Scales the 32768-twip gradient square to width by height pixels, rotates it and centres it on
// the box. For width 100, sx is 2000/32768, so the square's half-side of 16384 becomes 1000 twips,
// which is 50 px.
Matrix ShapeDrawing::gradientBox(double width, double height, double rotation, double x, double y) {
    const double sx = width * kPixelTwips / 32768.0, sy = height * kPixelTwips / 32768.0;
    const double c = std::cos(rotation), s = std::sin(rotation);
    return {sx * c, sx * s, -sy * s, sy * c, (x + width / 2) * kPixelTwips, (y + height / 2) * kPixelTwips};
}

}  // namespace swf
