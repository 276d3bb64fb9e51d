/*
 * Turns vector outlines into blended pixels through an AGG compound rasterizer: begin() resets it
 * with a clip box and fill rule, setStyles() tags the edges that follow with left and right style
 * indices, and moveTo/lineTo/quadTo/addPath feed it edges, with curves flattened to chords.
 * render() then sweeps each scanline once per style present. A row with one style has its spans
 * painted straight onto the surface. A row where several styles meet is summed per channel,
 * weighted by coverage, and blended once. renderCoverage() instead unites every style's coverage
 * into a mask, and Impl's scratch buffers grow on demand and are reused from span to span.
 */
#include "swf/render/ScanConverter.h"

#include <agg_rasterizer_compound_aa.h>
#include <agg_rasterizer_sl_clip.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "swf/render/PixelOps.h"

namespace swf {
namespace {

// Coordinates beyond this many pixels are clamped (hostile matrices); the
// clipper cuts everything outside the clip box anyway.
constexpr double kCoordLimit = 1e7;

// Non-finite values become 0 and the rest are clamped, so 3e9 becomes 1e7, which keeps the
// rasterizer's arithmetic within range.
double safe(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

}  // namespace

// The rasterizer, the scanline and scratch buffers, each grown when a span needs more and never
// shrunk.
struct ScanConverter::Impl {
    agg::rasterizer_compound_aa<agg::rasterizer_sl_clip_dbl> ras;
    agg::scanline_u8 sl;
    // The last point given, after clamping; quadTo and curves start from it.
    QPointF cur;
    std::vector<uint32_t> colours;
    // Indexed from the scanline's start column, with blue, green, red and alpha at offsets 0 to 3.
    std::vector<uint32_t> mix;  // four channel sums per pixel
    std::vector<uint8_t> covers;
    // Resize fills new elements with 255, and nothing writes to this buffer afterwards.
    std::vector<uint8_t> full;  // all 255

    // The covers of a span after antialiasing and the mask; returns the span
    // cut to the mask's columns (len 0 when nothing is left).
    const uint8_t* prepareCovers(const Surface& s, int y, int& x, int& len, const uint8_t* in, bool antialias) {
        // QRect's right() is inclusive, hence the +1: with clip columns 10..19, a span at x=5 with
        // len 20 becomes x=10, len 10, and `in` moves on by 5.
        int x0 = std::max(x, s.clip.left()), x1 = std::min(x + len, s.clip.right() + 1);
        if (s.mask) {
            x0 = std::max(x0, s.mask->rect.left());
            x1 = std::min(x1, s.mask->rect.right() + 1);
        }
        if (x1 <= x0) {
            len = 0;
            return in;
        }
        in += x0 - x;
        x = x0;
        len = x1 - x0;
        // Antialiased covers without a mask are passed on as the rasterizer's own, with no copy.
        if (antialias && !s.mask) return in;
        if (covers.size() < size_t(len)) covers.resize(size_t(len));
        uint8_t* out = covers.data();
        // The copy is needed because maskCovers writes in place and must not alter the
        // rasterizer's covers; without antialiasing, covers of 128 or more become 255 and the rest
        // 0.
        if (antialias) std::copy(in, in + len, out);
        else
            for (int i = 0; i < len; ++i) out[i] = in[i] >= 128 ? 255 : 0;
        // The mask row is indexed relative to the mask rectangle's left edge.
        if (s.mask) px::maskCovers(out, s.mask->row(y) + (x - s.mask->rect.left()), len);
        return out;
    }

    // A row is drawn only if it lies inside the clip and, when there is a mask, inside the mask's
    // rows.
    bool rowVisible(const Surface& s, int y) const {
        if (y < s.clip.top() || y > s.clip.bottom()) return false;
        return !s.mask || (y >= s.mask->rect.top() && y <= s.mask->rect.bottom());
    }

    // Solid paints blend their single colour directly; other paints first generate a row of
    // colours into the scratch buffer.
    void paintSpan(const Surface& s, const Paint& paint, int x, int y, int len, const uint8_t* cov) {
        s.reach(y, x, len);
        uint32_t* dst = s.row(y) + x;
        const PaintSource* src = paint.source;
        if (src && src->isSolid()) {
            px::blendSolid(dst, src->colour, cov, len);
            return;
        }
        if (colours.size() < size_t(len)) colours.resize(size_t(len));
        paint.generate(colours.data(), x, y, len);
        px::blendSpan(dst, colours.data(), cov, len);
    }
};

ScanConverter::ScanConverter() : d(std::make_unique<Impl>()) {}
ScanConverter::~ScanConverter() = default;

// Must come before a new shape's edges: it drops earlier edges and sets the clip box with
// exclusive right and bottom edges; layer_direct orders styles by index.
void ScanConverter::begin(const QRect& clip, bool evenOdd) {
    d->ras.reset();
    d->ras.clip_box(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
    d->ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
    d->ras.layer_order(agg::layer_direct);
}

// The indices chosen here are the ones render() uses to pick from its paints array.
void ScanConverter::setStyles(int left, int right) { d->ras.styles(left, right); }

void ScanConverter::moveTo(QPointF p) {
    d->cur = QPointF(safe(p.x()), safe(p.y()));
    d->ras.move_to_d(d->cur.x(), d->cur.y());
}

void ScanConverter::lineTo(QPointF p) {
    d->cur = QPointF(safe(p.x()), safe(p.y()));
    d->ras.line_to_d(d->cur.x(), d->cur.y());
}

void ScanConverter::quadTo(QPointF control, QPointF to) {
    const QPointF p0 = d->cur, c(safe(control.x()), safe(control.y())), p2(safe(to.x()), safe(to.y()));
    // A chord of a quadratic strays |p0 - 2c + p2| / (8 n^2) from it with n
    // segments: within 1/64 px, so that areas come out right too.
    const QPointF dd = p0 - 2 * c + p2;
    const double dev = std::hypot(dd.x(), dd.y());
    // From dev / (8 n^2) <= 1/64 follows n^2 >= 8 dev: dev = 50 gives 20 segments, clamped to
    // 1..256.
    const int n = std::clamp(int(std::ceil(std::sqrt(dev * 8))), 1, 256);
    // Only interior points are computed here; the exact end point is added after the loop.
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n, s = 1 - t;
        const QPointF p = s * s * p0 + 2 * s * t * c + t * t * p2;
        d->ras.line_to_d(p.x(), p.y());
    }
    d->ras.line_to_d(p2.x(), p2.y());
    d->cur = p2;
}

// Qt flattens the path into polygons; polygons with fewer than two points are skipped, and each
// one is closed back to its first point.
void ScanConverter::addPath(const QPainterPath& path) {
    const QList<QPolygonF> polys = path.toSubpathPolygons();
    for (const QPolygonF& poly : polys) {
        if (poly.size() < 2) continue;
        moveTo(poly.front());
        for (qsizetype i = 1; i < poly.size(); ++i) lineTo(poly[i]);
        lineTo(poly.front());
    }
}

// Maps each element through xf and flattens curves itself; a subpath is closed at the next move or
// at the end, only if it has not already returned to its start.
void ScanConverter::addPath(const QPainterPath& path, const QTransform& xf) {
    const int n = path.elementCount();
    QPointF start, cur;
    bool open = false;
    auto close = [&] {
        if (open && cur != start) lineTo(start);
        open = false;
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        const QPointF p = xf.map(QPointF(e.x, e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            close();
            moveTo(p);
            start = cur = d->cur;
            open = true;
            break;
        case QPainterPath::LineToElement:
            lineTo(p);
            cur = d->cur;
            break;
        case QPainterPath::CurveToElement: {
            // A cubic without its two following data elements ends the walk; the final close()
            // still runs.
            if (i + 2 >= n) {
                i = n;
                break;
            }
            const QPainterPath::Element& e2 = path.elementAt(i + 1);
            const QPainterPath::Element& e3 = path.elementAt(i + 2);
            // p0 is the current point after clamping, while the other three points are mapped but
            // not yet clamped (lineTo clamps them).
            const QPointF p0 = d->cur, c1 = p, c2 = xf.map(QPointF(e2.x, e2.y)), p3 = xf.map(QPointF(e3.x, e3.y));
            // A cubic's chords stray at most 3/4 of its largest second difference
            // over n^2 (per unit of t squared): within 1/64 px as for quadratics.
            const QPointF d1 = p0 - 2 * c1 + c2, d2 = c1 - 2 * c2 + p3;
            const double dev = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            // From 3/4 dev / n^2 <= 1/64 follows n^2 >= 48 dev: dev = 3 gives 12 steps. A
            // non-finite deviation from an extreme transform falls back to a single chord.
            const int steps = std::isfinite(dev) ? std::clamp(int(std::ceil(std::sqrt(dev * 48))), 1, 256) : 1;
            for (int k = 1; k < steps; ++k) {
                const double t = double(k) / steps, s = 1 - t;
                lineTo(s * s * s * p0 + 3 * s * s * t * c1 + 3 * s * t * t * c2 + t * t * t * p3);
            }
            lineTo(p3);
            cur = d->cur;
            // Skips the two data elements that this cubic has consumed.
            i += 2;
            break;
        }
        default: break;  // curve data outside a curve: ignored
        }
    }
    close();
}

// Returns at once when the rasterizer holds no edges; the scanline is sized to the extent the
// rasterizer found.
void ScanConverter::render(const Surface& surface, const Paint* paints, int paintCount, bool antialias) {
    auto& ras = d->ras;
    auto& sl = d->sl;
    if (!ras.rewind_scanlines()) return;
    sl.reset(ras.min_x(), ras.max_x());
    unsigned styleCount;
    while ((styleCount = ras.sweep_styles()) > 0) {
        if (styleCount == 1) {
            // One style on this row: paint its spans straight away.
            if (!ras.sweep_scanline(sl, 0)) continue;
            const int y = sl.y();
            const unsigned style = ras.style(0);
            // Style indices with no matching paint draw nothing.
            if (style >= unsigned(paintCount) || !d->rowVisible(surface, y)) continue;
            auto span = sl.begin();
            for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
                int x = span->x, len = span->len;
                const uint8_t* cov = d->prepareCovers(surface, y, x, len, span->covers, antialias);
                if (len > 0) d->paintSpan(surface, paints[style], x, y, len, cov);
            }
            continue;
        }
        // Several styles meet on this row: sum each one's colour weighted by
        // its coverage, then blend the sum once.
        const int start = ras.scanline_start();
        const int width = int(ras.scanline_length());
        if (d->mix.size() < size_t(width) * 4) d->mix.resize(size_t(width) * 4);
        std::fill(d->mix.begin(), d->mix.begin() + width * 4, 0u);
        // y keeps INT32_MIN if no style yields a scanline; lo and hi bound the columns actually
        // summed, so the blend touches only those.
        int y = INT32_MIN, lo = INT32_MAX, hi = INT32_MIN;
        for (unsigned i = 0; i < styleCount; ++i) {
            if (!ras.sweep_scanline(sl, int(i))) continue;
            y = sl.y();
            const unsigned style = ras.style(i);
            if (style >= unsigned(paintCount)) continue;
            const Paint& paint = paints[style];
            auto span = sl.begin();
            for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
                int x = span->x, len = span->len;
                if (x < start || x + len > start + width) continue;  // cannot happen; stay in bounds
                const uint8_t* cov = span->covers;
                if (!antialias) {
                    if (d->covers.size() < size_t(len)) d->covers.resize(size_t(len));
                    for (int k = 0; k < len; ++k) d->covers[size_t(k)] = cov[k] >= 128 ? 255 : 0;
                    cov = d->covers.data();
                }
                const uint32_t* colour;
                if (paint.source && paint.source->isSolid()) {
                    if (d->colours.size() < size_t(len)) d->colours.resize(size_t(len));
                    std::fill(d->colours.begin(), d->colours.begin() + len, paint.source->colour);
                } else {
                    if (d->colours.size() < size_t(len)) d->colours.resize(size_t(len));
                    paint.generate(d->colours.data(), x, sl.y(), len);
                }
                colour = d->colours.data();
                // Each channel gets colour times cover, at most 255 * 255 per style.
                uint32_t* acc = d->mix.data() + size_t(x - start) * 4;
                for (int k = 0; k < len; ++k) {
                    const uint32_t c = colour[k], w = cov[k];
                    acc[4 * k + 0] += (c & 0xFF) * w;
                    acc[4 * k + 1] += ((c >> 8) & 0xFF) * w;
                    acc[4 * k + 2] += ((c >> 16) & 0xFF) * w;
                    acc[4 * k + 3] += (c >> 24) * w;
                }
                lo = std::min(lo, x);
                hi = std::max(hi, x + len);
            }
        }
        if (y == INT32_MIN || lo >= hi || !d->rowVisible(surface, y)) continue;
        // The summed colour, as premultiplied pixels, with full cover (the
        // coverage is in the sums); the mask and clip still apply.
        int x = lo, len = hi - lo;
        if (d->colours.size() < size_t(len)) d->colours.resize(size_t(len));
        const uint32_t* acc = d->mix.data() + size_t(lo - start) * 4;
        for (int k = 0; k < len; ++k) {
            // Divides by 255 with rounding: two opaque styles with covers 128 and 127 sum to 65025
            // in alpha, giving 255. Colour channels are clamped to alpha so the result stays a
            // valid premultiplied pixel.
            const uint32_t a = std::min(255u, (acc[4 * k + 3] + 127) / 255);
            const uint32_t r = std::min(a, (acc[4 * k + 2] + 127) / 255);
            const uint32_t g = std::min(a, (acc[4 * k + 1] + 127) / 255);
            const uint32_t b = std::min(a, (acc[4 * k + 0] + 127) / 255);
            d->colours[size_t(k)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        // Full cover for every pixel, since the coverage already lies in the sums; prepareCovers
        // may still cut the span to the clip and the mask.
        if (d->full.size() < size_t(len)) d->full.resize(size_t(len), 255);
        const int x0 = x;
        const uint8_t* cov = d->prepareCovers(surface, y, x, len, d->full.data(), true);
        if (len <= 0) continue;
        surface.reach(y, x, len);
        // The colours are offset by the columns that prepareCovers cut from the span's left end.
        px::blendSpan(surface.row(y) + x, d->colours.data() + (x - x0), cov, len);
    }
}

// Sweeps every style alike and unites its coverage into the mask, limited to the part of the clip
// inside the mask's rectangle.
void ScanConverter::renderCoverage(CoverageMask& mask, const QRect& clip, bool antialias) {
    auto& ras = d->ras;
    auto& sl = d->sl;
    if (!ras.rewind_scanlines()) return;
    sl.reset(ras.min_x(), ras.max_x());
    const QRect area = clip & mask.rect;
    unsigned styleCount;
    while ((styleCount = ras.sweep_styles()) > 0) {
        for (unsigned i = 0; i < styleCount; ++i) {
            if (!ras.sweep_scanline(sl, int(i))) continue;
            const int y = sl.y();
            if (y < area.top() || y > area.bottom()) continue;
            auto span = sl.begin();
            for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
                const int x0 = std::max(int(span->x), area.left());
                const int x1 = std::min(int(span->x) + int(span->len), area.right() + 1);
                if (x1 <= x0) continue;
                // Skips the covers of columns cut off on the left.
                const uint8_t* cov = span->covers + (x0 - span->x);
                const int len = x1 - x0;
                if (!antialias) {
                    if (d->covers.size() < size_t(len)) d->covers.resize(size_t(len));
                    for (int k = 0; k < len; ++k) d->covers[size_t(k)] = cov[k] >= 128 ? 255 : 0;
                    cov = d->covers.data();
                }
                // The mask row is indexed relative to the mask rectangle's left edge;
                // accumulateCoverage unites rather than adds, so overlapping styles never exceed
                // 255.
                px::accumulateCoverage(mask.row(y) + (x0 - mask.rect.left()), cov, len);
            }
        }
    }
}

}  // namespace swf
