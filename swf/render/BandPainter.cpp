/*
 * Walks a frame plan's items in order within one clip rectangle and draws them onto a target
 * surface through the scan converter. BeginMask, EndMaskShapes and PopMask items bracket a mask.
 * The mask first collects coverage from the shapes that follow it, then limits drawing until its
 * pop. BeginLayer and EndLayer redirect drawing into an offscreen buffer, which the compositor
 * blends into the surface below when the layer ends. Shapes, sprites, text and video each have
 * their own draw path, all clipped to the band and to any active mask. The plan's antialias flag
 * and stage-to-device transform are kept for the helpers during one paint call.
 */
#include "swf/render/BandPainter.h"

#include <QPainterPathStroker>
#include <cmath>
#include <algorithm>
#include <memory>

#include "swf/render/LineStroke.h"
#include "swf/render/PixelOps.h"
#include "swf/render/effects/LayerLimits.h"
#include "swf/render/TextPicture.h"

namespace swf {
namespace {

using Kind = DrawItem::Kind;

// Items without layer parameters share one static default LayerParams, so the returned reference
// is always valid.
const LayerParams& paramsOf(const PlannedItem& p) {
    static const LayerParams plain;
    return p.item && p.item->layer ? *p.item->layer : plain;
}

}  // namespace

void BandPainter::paint(const FramePlan& plan, const Surface& target, const QRect& clip, size_t begin,
                        size_t end) {
    // Stored for drawText, drawVideoItem and drawShape's line widths, which do not receive the
    // plan.
    antialias_ = plan.antialias;
    stageToDevice_ = plan.stageToDevice;
    Surface surf = target;
    // The band is cut to the target's own clip, and no mask from the target carries over.
    surf.clip = clip & target.clip;
    surf.mask = nullptr;
    if (surf.clip.isEmpty()) return;

    // One open mask: its coverage buffer, the mask that was active before it (restored on
    // PopMask), and whether its shapes are still being collected.
    struct MaskLevel {
        CoverageMask mask;
        const CoverageMask* parent = nullptr;
        bool collecting = true;
    };
    // unique_ptr keeps each mask at a fixed address, because surf.mask and inner levels' parent
    // pointers point into it while the vector grows.
    std::vector<std::unique_ptr<MaskLevel>> masks;
    int nestedInGeometry = 0;  // mask brackets inside a mask's shapes are only counted
    // One open layer: its buffer, the surface to restore when it ends, and the parameters the
    // compositor blends it with.
    struct LayerLevel {
        LayerBuffer buffer;
        Surface below;
        const LayerParams* params;
    };
    std::vector<LayerLevel> layers;
    // Pops the innermost layer, restores the surface it replaced and composites its buffer onto
    // it. A layer whose image was never allocated is dropped. enclosed tells the compositor
    // whether another layer still surrounds this one.
    auto finishLayer = [&] {
        LayerLevel level = std::move(layers.back());
        layers.pop_back();
        surf = level.below;
        level.buffer.enclosed = !layers.empty();
        if (!level.buffer.image.isNull())
            compositor_(*level.params, level.buffer, surf, surf.clip, surf.mask);
    };

    end = std::min(end, plan.items.size());
    for (size_t i = begin; i < end; ++i) {
        const PlannedItem& p = plan.items[i];
        // While the innermost mask is collecting, items add coverage to it instead of drawing.
        const bool collecting = !masks.empty() && masks.back()->collecting;
        switch (p.kind) {
        case Kind::BeginMask: {
            // A mask opened among another mask's shapes is only counted, so that its brackets can
            // be matched. Its items still add coverage to the outer mask.
            if (collecting) {
                ++nestedInGeometry;
                break;
            }
            auto level = std::make_unique<MaskLevel>();
            level->parent = surf.mask;
            // The new mask covers only the item's area within the clip and any enclosing mask, so
            // its coverage buffer is no larger than what can show.
            QRect area = p.area & surf.clip;
            if (surf.mask) area &= surf.mask->rect;
            level->mask.reset(area);
            masks.push_back(std::move(level));
            break;
        }
        case Kind::EndMaskShapes:
            if (collecting && nestedInGeometry == 0) {
                MaskLevel& level = *masks.back();
                level.collecting = false;
                // A nested mask is multiplied by its parent row by row, so drawing under it
                // honours both. The offset aligns the parent's row with this mask's left edge.
                if (level.parent && !level.mask.rect.isEmpty())
                    for (int y = level.mask.rect.top(); y <= level.mask.rect.bottom(); ++y)
                        px::maskCovers(level.mask.row(y),
                                       level.parent->row(y) + (level.mask.rect.left() - level.parent->rect.left()),
                                       level.mask.rect.width());
                // From here on, items draw through this mask.
                surf.mask = &level.mask;
            }
            break;
        case Kind::PopMask:
            // A counted nested bracket is closed first. Otherwise the innermost mask is closed and
            // the mask before it is restored. A PopMask with no open mask does nothing.
            if (collecting && nestedInGeometry > 0) {
                --nestedInGeometry;
            } else if (!masks.empty()) {
                surf.mask = masks.back()->parent;
                masks.pop_back();
            }
            break;
        case Kind::BeginLayer: {
            // Layers among a mask's shapes are ignored, and their items add coverage directly.
            if (collecting) break;
            if (p.layerWhole) {  // drawn and filtered already: composite it and skip its content
                if (p.layerImage && !surf.clip.isEmpty() && p.box.intersects(surf.clip)) {
                    LayerBuffer layer = *p.layerImage;
                    layer.enclosed = !layers.empty();
                    compositor_(paramsOf(p), layer, surf, surf.clip, surf.mask);
                }
                // Jumps to layerEnd, and the loop's ++i continues after it. std::max keeps the
                // index from moving backwards.
                i = std::max(i, p.layerEnd);
                break;
            }
            // The level is pushed even when no buffer is made, so that its EndLayer still pops it.
            // In that case inner stays default-constructed and finishLayer skips compositing.
            LayerLevel level{{}, surf, &paramsOf(p)};
            const QRect rect = p.area & surf.clip;
            Surface inner;
            if (!rect.isEmpty() && effects::layerSizeAllowed(rect.width(), rect.height())) {
                level.buffer.image = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
                level.buffer.image.fill(0);
                level.buffer.origin = rect.topLeft();
                // Pixels are addressed as 32-bit words with the stride in pixels. The buffer's
                // rect is in device coordinates, so rows are still indexed by device y.
                inner.bits = reinterpret_cast<uint32_t*>(level.buffer.image.bits());
                inner.stride = int(level.buffer.image.bytesPerLine() / 4);
                inner.rect = inner.clip = rect;
            }
            layers.push_back(std::move(level));
            surf = inner;
            break;
        }
        case Kind::EndLayer:
            // An EndLayer seen while collecting is ignored, matching the skipped BeginLayer.
            if (!collecting && !layers.empty()) finishLayer();
            break;
        default:
            if (collecting) addCoverage(p, masks.back()->mask, surf.clip, plan.antialias);
            else if (!surf.clip.isEmpty() && p.box.intersects(surf.clip)) {
                // A prepared sprite image takes precedence over the item's kind.
                if (p.sprite) drawSprite(p, surf);
                else if (p.kind == Kind::Shape) drawShape(p, surf, plan.antialias);
                else if (p.kind == Kind::Video) drawVideoItem(p, surf);
                else drawText(p, surf);
            }
            break;
        }
    }
    while (!layers.empty()) finishLayer();
}

// For each group, the edges of all its fill styles go into one scan conversion with one paint per
// fill style. Then each line path is stroked and rendered on its own with its style's paint.
void BandPainter::drawShape(const PlannedItem& p, const Surface& s, bool antialias) {
    if (!p.shape) return;
    if (p.sprite) {
        drawSprite(p, s);
        return;
    }
    QRect clip = s.clip & p.box;
    if (s.mask) clip &= s.mask->rect;
    // Without prepared paints there is nothing to draw.
    if (clip.isEmpty() || !p.paints) return;
    const RasterShape& shape = *p.shape;
    for (size_t g = 0; g < shape.groups.size(); ++g) {
        const RasterShape::Group& group = shape.groups[g];
        if (group.hasFills) {
            sc_.begin(clip, shape.evenOdd);
            addFillEdges(sc_, shape, g, p.xf, false);
            paints_.clear();
            for (const PaintSource& src : p.paints->fills[g]) paints_.push_back(placePaint(src, p.xf));
            sc_.render(s, paints_.data(), int(paints_.size()), antialias);
        }
        const StyleTable& table = shape.keep->styleTables[group.table];
        for (const LinePath& line : group.lines) {
            const uint32_t style = line.style;
            // Line styles are 1-based, and 0 means no line. Indices beyond either the paint list
            // or the style table are skipped, so style 2 uses entry 1 of both.
            if (style < 1 || style > p.paints->lines[g].size() || style > table.lines.size()) continue;
            sc_.begin(clip, false);
            sc_.setStyles(0, -1);
            // stageToDevice_ is passed for lines whose widths do not scale.
            addLineStroke(sc_, table.lines[style - 1], line.path, p.xf, stageToDevice_);
            const Paint paint = placePaint(p.paints->lines[g][style - 1], p.xf);
            sc_.render(s, &paint, 1, antialias);
        }
    }
}

void BandPainter::drawSprite(const PlannedItem& p, const Surface& s) {
    const QImage& image = *p.sprite;
    const QRect rect(p.spriteAt, image.size());
    QRect area = rect & s.clip;
    if (s.mask) area &= s.mask->rect;
    if (area.isEmpty()) return;
    // Per-row spans are used only when there is exactly one per image row. Otherwise each row is
    // treated as fully covered with an empty solid span, so all of it is blended.
    const bool haveRows = p.spriteRows && p.spriteRows->size() == size_t(rect.height());
    // Half-open image column bounds of the visible part.
    const int left = area.left() - rect.left(), right = area.right() + 1 - rect.left();  // image columns
    const uint32_t* bits = reinterpret_cast<const uint32_t*>(image.constBits());
    const qsizetype stride = image.bytesPerLine() / 4;
    auto blend = [](uint32_t* d, const uint32_t* from, int n) {
        // Spans shorter than 16 pixels use the short-span blend.
        if (n < 16) px::blendShortSpanOpaqueCover(d, from, n);
        else px::blendSpanOpaqueCover(d, from, n);
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int iy = y - rect.top();
        const uint32_t* src = bits + iy * stride;
        // Points at image column 0 in this device row, so b and e index image and device alike.
        uint32_t* dst = s.row(y) + rect.left();
        SpriteRow r{0, rect.width(), 0, 0};
        if (haveRows) r = (*p.spriteRows)[size_t(iy)];
        const int b = std::max(r.begin, left), e = std::min(r.end, right);
        if (b >= e) continue;
        // Under a mask every pixel is blended by the mask's coverage, and nothing is copied
        // opaque.
        if (s.mask) {
            px::blendSpan(dst + b, src + b, s.mask->row(y) + (rect.left() + b - s.mask->rect.left()), e - b);
            continue;
        }
        // Transparent ends skipped, the opaque inside copied, the rest blended.
        const int sb = std::clamp(r.solidBegin, b, e), se = std::clamp(r.solidEnd, sb, e);
        blend(dst + b, src + b, sb - b);
        std::copy(src + sb, src + se, dst + sb);
        blend(dst + se, src + se, e - se);
    }
}

namespace {

// The device pixels a rectangle covers, its edges rounded to the nearest pixel
// boundary (a field's box cuts its text at whole pixels); kept near `limit`.
QRect roundedDeviceRect(const QRectF& r, const QRect& limit) {
    // Only the part within two pixels of limit is rounded. Edges then round to the nearest pixel
    // boundary, so left 10.4 and right 20.6 give columns 10 through 20.
    const QRectF near = r.intersected(QRectF(limit).adjusted(-2, -2, 2, 2));
    if (near.isEmpty()) return {};
    return QRect(QPoint(int(std::lround(near.left())), int(std::lround(near.top()))),
                 QPoint(int(std::lround(near.right())) - 1, int(std::lround(near.bottom())) - 1));
}

// A one-pixel line from `from` to `to` (device) as an area.
QPainterPath strokedLine(const QPolygonF& line, bool closed) {
    QPainterPath path;
    path.addPolygon(line);
    // The frame's outline is closed so that its last side is stroked too.
    if (closed) path.closeSubpath();
    QPainterPathStroker stroker;
    // One pixel wide, because the polygon is already in device coordinates.
    stroker.setWidth(1);
    return stroker.createStroke(path);
}

// Adds the marks that depend on the device: a field's frame on its outermost
// pixels and the caret as one whole column (both one pixel wide, along the
// box's edges when the field is turned).
void addDeviceMark(ScanConverter& sc, TextPicture::FillKind kind, const QRectF& box, const QTransform& xf) {
    // Upright means translation and scaling only, so the box maps to an axis-aligned rectangle.
    const bool upright = xf.type() <= QTransform::TxScale;
    if (kind == TextPicture::FillKind::Frame) {
        if (upright) {
            const QRectF r = xf.mapRect(box);
            QPainterPath ring;
            // Four one-pixel strips lie inside the mapped box. The side strips skip the top and
            // bottom rows so the corners are not covered twice.
            ring.addRect(QRectF(r.left(), r.top(), r.width(), 1));
            ring.addRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1));
            ring.addRect(QRectF(r.left(), r.top() + 1, 1, r.height() - 2));
            ring.addRect(QRectF(r.right() - 1, r.top() + 1, 1, r.height() - 2));
            sc.addPath(ring);
        } else {
            sc.addPath(strokedLine(xf.map(QPolygonF(box)), true));
        }
        return;
    }
    // The caret runs down the left edge of its outline box.
    const QPointF top = xf.map(box.topLeft()), bottom = xf.map(box.bottomLeft());
    if (upright) {
        // Flooring puts the caret in one whole pixel column, and the clamp bounds x first.
        const double x = std::floor(std::clamp(top.x(), -1e7, 1e7));
        QPainterPath column;
        // min and max keep the column valid when the y scale is flipped.
        column.addRect(QRectF(QPointF(x, std::min(top.y(), bottom.y())), QPointF(x + 1, std::max(top.y(), bottom.y()))));
        sc.addPath(column);
    } else {
        sc.addPath(strokedLine(QPolygonF({top, bottom}), false));
    }
}

}  // namespace

void BandPainter::drawText(const PlannedItem& p, const Surface& s) {
    const TextPicture* picture = p.item->textPicture.get();
    if (!picture) return;
    QRect area = s.clip & p.box;
    if (s.mask) area &= s.mask->rect;
    if (area.isEmpty()) return;
    // toItem maps the picture into the item, then p.xf maps it to the device.
    const QTransform xf = picture->toItem * p.xf;
    // Clipped fills are cut to the field's box: a rectangle when the field is
    // upright, a coverage mask of the box otherwise.
    QRect clippedArea = area;
    Surface clipped = s;
    CoverageMask boxMask;
    if (picture->clip) {
        if (xf.type() <= QTransform::TxScale) {
            // For an upright field the box clip is a pixel-rounded rectangle intersected into
            // clippedArea.
            clippedArea &= roundedDeviceRect(xf.mapRect(*picture->clip), area);
        } else {
            // When the field is rotated or sheared, its box is rendered as coverage and multiplied
            // row by row by any existing mask. The clipped surface then draws through it.
            boxMask.reset(clippedArea);
            sc_.begin(clippedArea, false);
            sc_.setStyles(0, -1);
            QPainterPath box;
            box.addRect(*picture->clip);
            sc_.addPath(box, xf);
            sc_.renderCoverage(boxMask, clippedArea, antialias_);
            if (s.mask)
                for (int y = clippedArea.top(); y <= clippedArea.bottom(); ++y)
                    px::maskCovers(boxMask.row(y), s.mask->row(y) + (clippedArea.left() - s.mask->rect.left()),
                                   clippedArea.width());
            clipped.mask = &boxMask;
        }
    }
    const ColorTransform& cx = p.item->colorTransform;
    for (const TextPicture::Fill& fill : picture->fills) {
        const QRect& clip = fill.clipped ? clippedArea : area;
        if (clip.isEmpty()) continue;
        const Rgba color = cx.apply(fill.color);
        // Fills made fully transparent by the colour transform are skipped.
        if (color.a == 0) continue;
        PaintSource source;
        source.kind = PaintSource::Kind::Solid;
        source.colour = px::premultiply(color);
        source.opaque = color.a == 255;
        const Paint paint{&source};
        sc_.begin(clip, false);
        sc_.setStyles(0, -1);
        if (fill.kind == TextPicture::FillKind::Outlines) {
            const uint32_t end = std::min<uint32_t>(fill.first + fill.count, uint32_t(picture->outlines.size()));
            for (uint32_t i = fill.first; i < end; ++i) {
                const TextPicture::Outline& o = picture->outlines[i];
                // Glyphs this band does not show are not added.
                if (!xf.mapRect(o.box).adjusted(-1, -1, 1, 1).intersects(QRectF(clip))) continue;
                sc_.addPath(o.path, o.toPicture() * xf);
            }
        } else if (fill.first < picture->outlines.size()) {
            // Frame and caret marks use the box of the outline at fill.first. When that index is
            // out of range nothing is added.
            addDeviceMark(sc_, fill.kind, picture->outlines[fill.first].box, xf);
        }
        // Clipped fills render through the clipped surface, which may carry the box mask.
        sc_.render(fill.clipped ? clipped : s, &paint, 1, antialias_);
    }
}

// Fills the video rectangle, mapped by p.xf, with the prepared video paint.
void BandPainter::drawVideoItem(const PlannedItem& p, const Surface& s) {
    QRect clip = s.clip & p.box;
    if (s.mask) clip &= s.mask->rect;
    if (clip.isEmpty() || !p.videoPaint) return;
    QPainterPath rect;
    rect.addRect(p.videoRect);
    sc_.begin(clip, false);
    sc_.setStyles(0, -1);
    sc_.addPath(rect, p.xf);
    const Paint paint = placePaint(*p.videoPaint, p.xf);
    sc_.render(s, &paint, 1, antialias_);
}

// Writes the item's shape into the mask's coverage instead of drawing colour. Only the part within
// the clip, the mask's rectangle and the item's box counts.
void BandPainter::addCoverage(const PlannedItem& p, CoverageMask& mask, const QRect& clip, bool antialias) {
    const QRect area = clip & mask.rect & p.box;
    if (area.isEmpty()) return;
    const DrawItem& item = *p.item;
    switch (p.kind) {
    case Kind::Shape:
        if (!p.shape) return;
        // Each group with fills is converted and rendered into the same mask separately.
        for (size_t g = 0; g < p.shape->groups.size(); ++g) {
            if (!p.shape->groups[g].hasFills) continue;
            sc_.begin(area, p.shape->evenOdd);
            addFillEdges(sc_, *p.shape, g, p.xf, true);
            sc_.renderCoverage(mask, area, antialias);
        }
        break;
    case Kind::Text: {
        const TextPicture* picture = item.textPicture.get();
        if (!picture) return;
        const QTransform xf = picture->toItem * p.xf;
        // All outline fills of a text item go into one conversion whatever their colour, while
        // frame and caret fills add nothing.
        sc_.begin(area, false);
        sc_.setStyles(0, -1);
        for (const TextPicture::Fill& fill : picture->fills) {
            if (fill.kind != TextPicture::FillKind::Outlines) continue;
            const uint32_t end = std::min<uint32_t>(fill.first + fill.count, uint32_t(picture->outlines.size()));
            for (uint32_t i = fill.first; i < end; ++i)
                sc_.addPath(picture->outlines[i].path, picture->outlines[i].toPicture() * xf);
        }
        sc_.renderCoverage(mask, area, antialias);
        break;
    }
    case Kind::EditText: {
        if (!item.editText) return;
        // An edit text field contributes its bounds rectangle, not its glyphs.
        const Rect& b = item.editText->bounds;
        QPainterPath r;
        r.addRect(QRectF(b.xMin, b.yMin, b.width(), b.height()));
        sc_.begin(area, false);
        sc_.setStyles(0, -1);
        sc_.addPath(p.xf.map(r));
        sc_.renderCoverage(mask, area, antialias);
        break;
    }
    // Other kinds add no coverage.
    default: break;
    }
}

}  // namespace swf
