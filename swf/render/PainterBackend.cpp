/*
 * Draws a draw list into a QImage with QPainter. render may hand the whole frame to a pool thread
 * and wait for it. renderHere fills the background and walks the items in order: mask markers set
 * up clip paths, layer markers redirect drawing into offscreen images that are composited down
 * later, and every other item goes to PainterImpl::draw. Shapes pass through a cache keyed by
 * definition pointer that holds geometry, padded bounds, brushes built for one colour transform,
 * and sprites, which are device-space images of the shape reused on later frames. PainterImpl's
 * painter, context and transform are set for one render and cleared after it, and endFrame then
 * drops cache entries that have not been used lately.
 */
#include "swf/render/Renderer.h"

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "swf/media/BitmapCache.h"
#include "swf/render/BitmapFill.h"
#include "swf/render/FillBrush.h"
#include "swf/render/LayerEffects.h"
#include "swf/render/LinePen.h"
#include "swf/render/ShapeGeometry.h"
#include "swf/render/ShapeSprite.h"
#include "swf/render/VideoDraw.h"
#include "swf/text/EditText.h"
#include "swf/text/GlyphPaths.h"
#include "swf/text/StaticText.h"

namespace swf {

namespace {

// Cache entries unused for this many frames are dropped (morph shapes arrive
// as new definitions every frame).
constexpr uint64_t kCacheMaxAge = 30;
// Sprites are dropped when not drawn in the frame of a sweep.
constexpr uint64_t kPainterSpriteSweepInterval = 10;

// One cache entry per shape definition. `keep` holds the definition alive, so the raw pointer used
// as the map key cannot be freed and handed to another definition while the entry exists.
struct ShapeEntry {
    std::shared_ptr<const ShapeDefinition> keep;  // keeps the key pointer valid
    ShapeGeometry geometry;
    QRectF bounds;  // of all paths, in shape twips
    // Half the widest line (with room for miter joins and square caps), in
    // shape twips for scaling lines and stage twips for non-scaling ones.
    double linePad = 0, fixedLinePad = 0;
    // Brushes for the fills of each group (parallel to StyleGroup::fills),
    // built for `brushCx`.
    std::vector<std::vector<QBrush>> brushes;
    // The colour transform the brushes were built for. ensureBrushes rebuilds every group's
    // brushes when a different one arrives.
    ColorTransform brushCx;
    // Separates "never built" from "built for a default ColorTransform", which brushCx alone could
    // not show.
    bool brushesBuilt = false;
    // The frame number of the entry's last use. endFrame compares it with the current frame.
    uint64_t lastUsed = 0;
    std::vector<ShapeSprite> sprites;  // one per way the shape is drawn (usually one)
};

// State that outlives a frame (shape cache, glyph paths, tinted bitmaps, sprite accounting, frame
// counter), plus pointers that are valid only while renderHere runs.
struct PainterImpl {
    std::unordered_map<const ShapeDefinition*, ShapeEntry> shapes;
    GlyphPathCache glyphs;
    const Movie* itemMovie = nullptr;  // the shape being drawn names bitmaps of this movie
    TintedBitmapCache tints;
    // The pixel total of all sprite images held. It grows when a sprite image is made and shrinks
    // when sprites or whole shapes are swept. cacheBytes reports it at 4 bytes per pixel.
    int64_t spritePixels = 0;
    // Set when a sprite was refused for lack of budget. It forces a sweep at the next endFrame,
    // whatever the frame number.
    bool spriteBudgetHit = false;
    uint64_t frame = 0;

    // Per-render state.
    QPainter* painter = nullptr;
    const RenderContext* ctx = nullptr;
    QTransform stageToDevice;
    QRectF deviceRect;

    // operator[] default-constructs an entry the first time a definition is seen. An entry without
    // `keep` is therefore new, so geometry is built and measured only once per definition.
    // lastUsed is stamped on every call, even for shapes later culled.
    ShapeEntry& shapeEntry(const std::shared_ptr<const ShapeDefinition>& shape) {
        ShapeEntry& e = shapes[shape.get()];
        if (!e.keep) {
            e.keep = shape;
            e.geometry = buildShapeGeometry(*shape);
            measure(e);
        }
        e.lastUsed = frame;
        return e;
    }

    // Style indices in the paths are 1-based. Reach is half the width times max(1.5, miterLimit
    // for miter joins). For example, width 40 with miter limit 3 gives 60, and width 40 with a
    // round join gives 30. A line with either no-scale flag goes into fixedLinePad, because it
    // does not grow with the shape.
    static void measure(ShapeEntry& e) {
        for (const StyleGroup& g : e.geometry.groups) {
            const StyleTable& table = e.keep->styleTables[g.table];
            for (const FillPath& f : g.fills) e.bounds |= f.path.boundingRect();
            for (const LinePath& l : g.lines) {
                e.bounds |= l.path.boundingRect();
                const LineStyle& ls = table.lines[l.style - 1];
                const double reach = ls.width / 2.0 *
                    std::max(1.5, ls.join == JoinStyle::Miter ? double(ls.miterLimit) : 0.0);
                double& pad = (ls.noHScale || ls.noVScale) ? e.fixedLinePad : e.linePad;
                pad = std::max(pad, reach);
            }
        }
    }

    // Where the shape lands in device pixels, lines and antialiasing included.
    QRectF deviceBounds(const ShapeEntry& e, const QTransform& xf) const {
        // Each pad is scaled by the square root of its transform's determinant, which is the mean
        // scale factor. Example: linePad 60 twips under a uniform 0.05 scale gives 3 px, so the
        // rect grows by 4 px on each side (the extra pixel is for antialiasing).
        const double pad = std::max(e.linePad * std::sqrt(std::abs(xf.determinant())),
                                    e.fixedLinePad * std::sqrt(std::abs(stageToDevice.determinant())));
        return xf.mapRect(e.bounds).adjusted(-pad - 1, -pad - 1, pad + 1, pad + 1);
    }

    // One brush is made per fill, bitmap fills included, so that brushes[g][i] stays parallel to
    // group.fills and paintShape can index both with the same i.
    void ensureBrushes(ShapeEntry& e, const ColorTransform& cx) {
        if (e.brushesBuilt && e.brushCx == cx) return;
        e.brushes.resize(e.geometry.groups.size());
        for (size_t g = 0; g < e.geometry.groups.size(); ++g) {
            const StyleGroup& group = e.geometry.groups[g];
            const StyleTable& table = e.keep->styleTables[group.table];
            e.brushes[g].clear();
            for (const FillPath& f : group.fills)
                e.brushes[g].push_back(makeFillBrush(table.fills[f.style - 1], cx));
        }
        e.brushCx = cx;
        e.brushesBuilt = true;
    }

    // Bitmaps are looked up in the movie of the item being drawn. Smoothing applies only at High
    // quality and only to the two kinds listed. An identity transform draws the source as it is.
    // An alpha-only transform becomes painter opacity (capped at 1, nothing drawn at or below 0),
    // and opacity is reset afterwards so later fills are not faded. Any other transform draws a
    // tinted copy taken from the tints cache.
    void drawBitmap(QPainter& p, const FillPath& f, const FillStyle& fill, const ColorTransform& cx) {
        const QImage* source = ctx->bitmaps ? ctx->bitmaps->get(itemMovie, fill.bitmapId) : nullptr;
        if (!source || source->isNull()) return;
        const bool smooth = ctx->quality == Quality::High &&
                            (fill.kind == FillKind::RepeatingBitmap ||
                             fill.kind == FillKind::ClippedBitmap);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        if (cx.isIdentity()) {
            drawBitmapFill(p, f.path, fill, *source);
        } else if (isAlphaOnly(cx)) {
            if (cx.aMul <= 0) return;
            p.setOpacity(std::min(1.0f, cx.aMul));
            drawBitmapFill(p, f.path, fill, *source);
            p.setOpacity(1.0);
        } else {
            drawBitmapFill(p, f.path, fill, tints.get(*source, cx));
        }
    }

    // A brush that hides what lies under it (after the colour transform).
    static bool isOpaqueBrush(const QBrush& b) {
        // Brushes that are neither solid nor gradient (for example textures) fall through and
        // count as not opaque.
        if (b.style() == Qt::SolidPattern) return b.color().alpha() == 255;
        const QGradient* g = b.gradient();
        if (!g) return false;
        for (const QGradientStop& s : g->stops())
            if (s.second.alpha() != 255) return false;
        return true;
    }

    // One device pixel wide, whatever the transform.
    static QPen seamPen(const QBrush& b) {
        // A cosmetic pen's width is measured in device pixels, so the seam stays one pixel wide at
        // any zoom.
        QPen pen(b, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setCosmetic(true);
        return pen;
    }

    // Fills and strokes the shape with `p` already set to shape-to-device.
    void paintShape(QPainter& p, ShapeEntry& e, const QTransform& xf, const ColorTransform& cx) {
        ensureBrushes(e, cx);
        for (size_t g = 0; g < e.geometry.groups.size(); ++g) {
            const StyleGroup& group = e.geometry.groups[g];
            const StyleTable& table = e.keep->styleTables[group.table];
            for (size_t i = 0; i < group.fills.size(); ++i) {
                const FillPath& f = group.fills[i];
                const FillStyle& fill = table.fills[f.style - 1];
                if (isBitmapFill(fill.kind)) drawBitmap(p, f, fill, cx);
                else {
                    p.fillPath(f.path, e.brushes[g][i]);
                    // Seams are stroked only under opaque brushes. A translucent stroke over the
                    // filled edge would cover those pixels twice and show as a line.
                    if (!f.seams.isEmpty() && ctx->quality != Quality::Low && isOpaqueBrush(e.brushes[g][i]))
                        p.strokePath(f.seams, seamPen(e.brushes[g][i]));
                }
            }
            // A group's lines are stroked after all of its fills, so they sit on top of them.
            // Groups are painted in their stored order.
            for (const LinePath& l : group.lines) {
                const LineStyle& ls = table.lines[l.style - 1];
                strokeLine(p, l.path, makeLinePen(ls, xf, stageToDevice, cx, ctx->bitmaps, itemMovie), ls.startCap,
                           ls.endCap);
            }
        }
    }

    void drawShape(const DrawItem& item) {
        itemMovie = item.movie;
        const QTransform xf = snapTranslation(toQTransform(item.matrix) * stageToDevice);
        ShapeEntry& e = shapeEntry(item.shape);
        const QRectF box = deviceBounds(e, xf);
        // Culling happens after shapeEntry, so an off-screen shape still counts as used and is not
        // swept.
        if (!box.intersects(deviceRect)) return;
        // When no sprite can be used, the shape is painted directly through the frame's painter.
        if (drawFromSprite(item, e, xf, box)) return;
        painter->setTransform(xf);
        paintShape(*painter, e, xf, item.colorTransform);
    }

    // Blits the shape from its cached device-space image, making the image when
    // the shape was already drawn the same way on an earlier frame.
    bool drawFromSprite(const DrawItem& item, ShapeEntry& e, const QTransform& xf, const QRectF& box) {
        // In QTransform's type order, rotation and shear come at or below TxShear, so only
        // projective transforms are refused here.
        if (xf.type() > QTransform::TxShear) return false;
        QPoint whole;
        const SpriteKey key = spriteKey(xf, item.colorTransform, uint8_t(ctx->quality), &whole);
        ShapeSprite* sprite = nullptr;
        for (ShapeSprite& s : e.sprites)
            if (s.key == key) sprite = &s;
        // The first time a key is seen, only the key is recorded. An image is made on a later
        // frame when the same key recurs, so a shape drawn one way only once never costs an
        // offscreen image.
        if (!sprite) {
            e.sprites.push_back({key, {}, {}, frame, frame, {}});
            return false;
        }
        sprite->lastUsed = frame;
        if (sprite->image.isNull()) {
            // firstSeen equal to the current frame means the key was recorded earlier in this same
            // frame, by another instance of the shape.
            if (sprite->firstSeen == frame) return false;  // a second instance in this frame
            const QRect area = box.toAlignedRect();
            const int64_t pixels = int64_t(area.width()) * area.height();
            if (area.isEmpty() || pixels > kMaxSpritePixels) return false;
            // A refusal for budget sets the flag that makes endFrame sweep at the end of this
            // frame.
            if (spritePixels + pixels > kSpritePixelBudget) {
                spriteBudgetHit = true;
                return false;
            }
            QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull()) return false;
            image.fill(Qt::transparent);
            {
                QPainter sp(&image);
                sp.setRenderHint(QPainter::Antialiasing, ctx->quality != Quality::Low);
                // Shifting by the area's top-left corner puts that corner at the image origin, so
                // the shape lands inside the image.
                sp.setTransform(xf * QTransform::fromTranslate(-area.left(), -area.top()));
                paintShape(sp, e, xf, item.colorTransform);
            }
            sprite->image = std::move(image);
            // The offset is stored relative to `whole`, so drawing at whole + offset puts the
            // image back at area.topLeft() for the transform it was made with.
            sprite->offset = area.topLeft() - whole;
            spritePixels += pixels;
        }
        // drawImage here works in device coordinates. drawShape sets the transform again whenever
        // it paints directly.
        painter->resetTransform();
        painter->drawImage(whole + sprite->offset, sprite->image);
        return true;
    }

    // Device-space outline of an item, for masks.
    QPainterPath outline(const DrawItem& item) {
        // Masks use only fill paths: lines do not add to a shape's mask, and edit text contributes
        // its bounds rectangle.
        const QTransform xf = toQTransform(item.matrix) * stageToDevice;
        QPainterPath out;
        switch (item.kind) {
        case DrawItem::Kind::Shape: {
            if (!item.shape) break;
            const ShapeEntry& e = shapeEntry(item.shape);
            for (const StyleGroup& g : e.geometry.groups)
                for (const FillPath& f : g.fills) out = unite(out, xf.map(f.path));
            break;
        }
        case DrawItem::Kind::Text:
            if (item.text) out = staticTextOutline(*item.text, item.movie ? item.movie : ctx->movie, glyphs, xf);
            break;
        case DrawItem::Kind::EditText:
            if (item.editText) {
                const Rect& b = item.editText->bounds;
                QPainterPath r;
                r.addRect(QRectF(b.xMin, b.yMin, b.width(), b.height()));
                out = xf.map(r);
            }
            break;
        case DrawItem::Kind::Video:
            if (item.video) out = videoOutline(*item.video, xf);
            break;
        default: break;
        }
        return out;
    }

    static QPainterPath unite(const QPainterPath& a, const QPainterPath& b) {
        if (a.isEmpty()) return b;
        if (b.isEmpty()) return a;
        return a.united(b);
    }

    // Text items without a movie of their own use the context's movie. Styled edit-text content is
    // preferred when present.
    void draw(const DrawItem& item) {
        switch (item.kind) {
        case DrawItem::Kind::Shape:
            if (item.shape) drawShape(item);
            break;
        case DrawItem::Kind::Text:
            if (item.text)
                drawStaticText(*painter, *item.text, item.movie ? item.movie : ctx->movie, glyphs,
                               toQTransform(item.matrix) * stageToDevice, item.colorTransform);
            break;
        case DrawItem::Kind::EditText:
            if (item.editText && item.editTextStyled)
                drawEditText(*painter, *item.editText, *item.editTextStyled, item.movie ? item.movie : ctx->movie, glyphs,
                             toQTransform(item.matrix) * stageToDevice, item.colorTransform, item.editView.get());
            else if (item.editText)
                drawEditText(*painter, *item.editText, item.editTextContent, item.movie ? item.movie : ctx->movie, glyphs,
                             toQTransform(item.matrix) * stageToDevice, item.colorTransform, item.editView.get());
            break;
        case DrawItem::Kind::Video:
            if (item.video && ctx->videos)
                drawVideo(*painter, item, *ctx->videos, toQTransform(item.matrix) * stageToDevice,
                          ctx->quality != Quality::Low);
            break;
        default: break;
        }
    }

    // Every few frames (or when the sprite budget ran out) drops sprites not
    // drawn lately and shapes unused for a while.
    void endFrame() {
        // Sprites are swept every 10 frames, and at any frame where the budget ran out. Shapes are
        // swept only on frames that are multiples of 30. Example: frame 20 sweeps sprites only;
        // frame 30 sweeps both.
        if (frame % kPainterSpriteSweepInterval != 0 && !spriteBudgetHit) return;
        spriteBudgetHit = false;
        const bool sweepShapes = frame % kCacheMaxAge == 0;
        for (auto it = shapes.begin(); it != shapes.end();) {
            ShapeEntry& e = it->second;
            // A shape last used at frame 10 survives the sweep at frame 30 (20 is not over 30) and
            // is dropped at 60 (50 is).
            if (sweepShapes && frame - e.lastUsed > kCacheMaxAge) {
                // Sprite pixels are subtracted before the entry is erased, so spritePixels keeps
                // matching what is actually held.
                for (const ShapeSprite& s : e.sprites) spritePixels -= pixelCount(s.image);
                it = shapes.erase(it);
                continue;
            }
            std::erase_if(e.sprites, [&](const ShapeSprite& s) {
                if (frame - s.lastUsed < kSpriteKeepFrames) return false;
                spritePixels -= pixelCount(s.image);
                return true;
            });
            ++it;
        }
    }
};

// The QPainter back end: each fill style filled as its own path.
class PainterBackend final : public RenderBackend {
public:
    void render(const DrawList& list, const RenderContext& context, QImage& target,
                std::vector<QRect>& changed) override;
    // spritePixels is zeroed because every sprite is dropped along with the shape entries.
    void clearCache() override {
        impl_.shapes.clear();
        impl_.glyphs.clear();
        impl_.tints.clear();
        impl_.spritePixels = 0;
    }
    int64_t cacheBytes() const override { return impl_.spritePixels * 4; }

private:
    void renderHere(const DrawList& list, const RenderContext& context, QImage& target);
    PainterImpl impl_;
};

}  // namespace

std::unique_ptr<RenderBackend> makePainterBackend() { return std::make_unique<PainterBackend>(); }

void PainterBackend::render(const DrawList& list, const RenderContext& context, QImage& target,
                            std::vector<QRect>& changed) {
    // The background is refilled each frame, so the whole target is reported as changed.
    changed.push_back(target.rect());
    // Qt's raster engine splits every large batch of spans across the global
    // thread pool unless it already runs on one of the pool's threads. For
    // many small shapes that costs far more in hand-offs than it saves (3-4x
    // the CPU time), so the frame is drawn on one pool thread while the caller
    // waits; when no pool thread is free it is drawn here.
    QThreadPool* pool = QThreadPool::globalInstance();
    // On a pool thread the frame is drawn directly. tryStart fails when no thread is free. The
    // lambda's captured references stay valid because this thread blocks on `done` until the task
    // releases it.
    if (!pool->contains(QThread::currentThread())) {
        QSemaphore done;
        if (pool->tryStart([&] {
                renderHere(list, context, target);
                done.release();
            })) {
            done.acquire();
            return;
        }
    }
    renderHere(list, context, target);
}

void PainterBackend::renderHere(const DrawList& list, const RenderContext& context, QImage& target) {
    if (target.isNull()) return;
    const Rgba bg = list.background;
    // The background is filled with red, green and blue only, so it is always opaque.
    target.fill(QColor(bg.r, bg.g, bg.b));

    PainterImpl& d = impl_;
    // The counter is advanced before any drawing, so sprite firstSeen and lastUsed stamps in this
    // render carry the new frame number.
    ++d.frame;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, context.quality != Quality::Low);
    d.painter = &painter;
    d.ctx = &context;
    d.stageToDevice = toQTransform(context.stageToPixels);
    d.deviceRect = QRectF(0, 0, target.width(), target.height());

    // Mask nesting: each level collects its mask geometry, then clips the
    // items up to its PopMask. Markers inside mask geometry are only counted.
    struct MaskLevel {
        QPainterPath geometry;
        bool collecting = true;
    };
    // A stack of open masks. nestedInGeometry counts BeginMask markers met while geometry is being
    // collected, so their PopMask markers are matched and skipped rather than closing the outer
    // mask.
    std::vector<MaskLevel> masks;
    int nestedInGeometry = 0;
    // Layers: each drawn into an image the size of the target with a painter
    // of its own, then cut to its content, filtered and composited down.
    struct LayerLevel {
        const DrawItem* item;
        std::unique_ptr<QImage> image;  // the painter keeps its address
        std::unique_ptr<QPainter> painter;
        QPainter* below;
    };
    std::vector<LayerLevel> layers;
    const LayerCompositor compositor = context.compositor ? context.compositor : LayerCompositor(compositeLayerEffects);
    // Pops the innermost layer, ends its painter and restores the painter below it, which draws
    // into the target or the next layer's image. Content is cut to contentBounds (or bounds)
    // mapped to device space plus 2 px, clipped to the image; when both are empty the whole image
    // is used.
    auto finishLayer = [&] {
        LayerLevel level = std::move(layers.back());
        layers.pop_back();
        level.painter->end();
        d.painter = level.below;
        QImage& below = layers.empty() ? target : *layers.back().image;
        static const LayerParams plain;
        const LayerParams& params = level.item->layer ? *level.item->layer : plain;
        QRect content = level.image->rect();
        const Rect& b = params.contentBounds.empty() ? params.bounds : params.contentBounds;
        if (!b.empty())
            content &= d.stageToDevice.mapRect(QRectF(b.xMin, b.yMin, b.width(), b.height()))
                           .adjusted(-2, -2, 2, 2)
                           .intersected(QRectF(level.image->rect()))
                           .toAlignedRect();
        if (content.isEmpty()) return;
        LayerBuffer buffer{level.image->copy(content), content.topLeft(), false, !layers.empty(),
                           layerFilterScale(params, context.stageToPixels)};
        buffer = filterLayer(params, buffer, below.rect());  // nothing beyond the pixels below can show
        // The Alpha blend mode can change pixels outside the layer's own content, so it works over
        // the whole image below. Other modes touch only the overlap.
        const QRect region = params.blendMode == BlendMode::Alpha
                                 ? below.rect()
                                 : QRect(buffer.origin, buffer.image.size()) & below.rect();
        if (region.isEmpty()) return;
        auto surfaceOf = [](QImage& image, const QRect& rect) {
            Surface s;
            s.bits = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image.constBits()));
            s.stride = int(image.bytesPerLine() / 4);
            s.rect = s.clip = rect;
            return s;
        };
        // The compositor writes raw pixels and bypasses QPainter's clip. Under a mask it therefore
        // composites into a copy, which is drawn back in Source mode, so only pixels inside the
        // clip are replaced.
        if (!d.painter->hasClipping()) {  // straight into the pixels below
            compositor(params, buffer, surfaceOf(below, below.rect()), region, nullptr);
            return;
        }
        // Under a mask: composite into a copy, then copy that back through the clip.
        QImage part = below.copy(region);
        compositor(params, buffer, surfaceOf(part, region), region, nullptr);
        d.painter->save();
        d.painter->resetTransform();
        d.painter->setCompositionMode(QPainter::CompositionMode_Source);
        d.painter->drawImage(region.topLeft(), part);
        d.painter->restore();
    };
    for (const DrawItem& item : list.items) {
        // True while the innermost mask is still gathering its geometry.
        const bool collecting = !masks.empty() && masks.back().collecting;
        switch (item.kind) {
        case DrawItem::Kind::BeginMask:
            if (collecting) ++nestedInGeometry;
            else masks.push_back({});
            break;
        case DrawItem::Kind::EndMaskShapes:
            // The mask geometry is already in device space, so the transform is reset before it is
            // intersected with any outer clip. save pairs with the restore done at PopMask.
            if (collecting && nestedInGeometry == 0) {
                masks.back().collecting = false;
                d.painter->save();
                d.painter->resetTransform();
                d.painter->setClipPath(masks.back().geometry, Qt::IntersectClip);
            }
            break;
        case DrawItem::Kind::PopMask:
            if (collecting && nestedInGeometry > 0) {
                --nestedInGeometry;
            } else if (!masks.empty()) {
                // A mask popped while it was still collecting never applied a clip, so there is
                // nothing to restore.
                if (!masks.back().collecting) d.painter->restore();
                masks.pop_back();
            }
            break;
        case DrawItem::Kind::BeginLayer:
            // Layer markers inside mask geometry are ignored, and EndLayer is ignored the same
            // way, so the layer stack stays balanced.
            if (collecting) break;
            // Each layer image is the size of the target and starts fully transparent.
            layers.push_back({&item, std::make_unique<QImage>(target.size(), QImage::Format_ARGB32_Premultiplied),
                              nullptr, d.painter});
            layers.back().image->fill(0);
            layers.back().painter = std::make_unique<QPainter>(layers.back().image.get());
            layers.back().painter->setRenderHint(QPainter::Antialiasing, context.quality != Quality::Low);
            d.painter = layers.back().painter.get();
            break;
        case DrawItem::Kind::EndLayer:
            if (!collecting && !layers.empty()) finishLayer();
            break;
        default:
            // While a mask is collecting, items add their device outlines to its geometry instead
            // of being drawn.
            if (collecting) masks.back().geometry = PainterImpl::unite(masks.back().geometry, d.outline(item));
            else d.draw(item);
            break;
        }
    }
    while (!layers.empty()) finishLayer();
    painter.end();
    // The per-render pointers are cleared only after the painter has ended. endFrame comes last,
    // so the sweep sees this frame's usage stamps.
    d.painter = nullptr;
    d.ctx = nullptr;
    d.endFrame();
}

}  // namespace swf
