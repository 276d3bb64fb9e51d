// The default back end: shapes scan-converted in one pass each (ScanConverter),
// masks as coverage, layers handed to a compositor, only the changed areas of
// a frame drawn again, and large areas split into two bands drawn at once.

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <list>
#include <unordered_map>

#include "swf/media/BitmapCache.h"
#include "swf/media/VideoCache.h"
#include "swf/render/BandPainter.h"
#include "swf/render/BitmapFill.h"
#include "swf/render/FillBrush.h"
#include "swf/render/FrameDiff.h"
#include "swf/render/ImageBufferPool.h"
#include "swf/render/LayerCache.h"
#include "swf/render/LayerEffects.h"
#include "swf/render/Renderer.h"
#include "swf/render/ShapeSprite.h"
#include "swf/render/TextPicture.h"
#include "swf/render/effects/LayerLimits.h"

namespace swf {
namespace {

using Kind = DrawItem::Kind;

// Shapes (edges, paints, gradient tables) not drawn for this many frames are
// dropped at the next sweep; all of them together stay within a byte budget.
constexpr uint64_t kShapeMaxAge = 30;
constexpr int64_t kShapeByteBudget = 48ll * 1024 * 1024;
// Shape images: room for a busy scene seen at the four quarter-pixel offsets of a slow move.
constexpr int64_t kSpriteByteBudget = 96ll * 1024 * 1024;
constexpr uint64_t kSpriteSweepInterval = 10;
// Ways of drawing one shape remembered at once (images or candidates for one).
constexpr size_t kSpritesPerShape = 8;
// Paint sets kept per shape (one per colour transform and bitmap set seen lately).
constexpr size_t kPaintSetsPerShape = 4;
// An area is split into two bands drawn on two threads from this size on.
constexpr int64_t kMinBandSplitPixels = 64 * 1024;
// Finished layers kept for reuse on the next frames.
constexpr int64_t kLayerByteBudget = 64ll * 1024 * 1024;

QRect deviceBox(const QRectF& r, const QRect& target) {
    // Clamped before converting: hostile matrices give huge coordinates.
    const QRectF limit = QRectF(target).adjusted(-4, -4, 4, 4);
    const QRectF clipped = r.intersected(limit);
    if (clipped.isEmpty()) return {};
    return clipped.toAlignedRect() & target;
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001B3ull + (h >> 29); }

// Stands for "anywhere" as an item's extent (text without bounds, a layer
// without bounds): cut to whatever limits it.
const QRectF kAnywhere(-1e9, -1e9, 2e9, 2e9);

// Gives brackets (masks, layers) the boxes of what they hold, item by item in
// order, once each item's own box (and a layer's area) is set. `onClose(opener,
// closer, box)` is told of each bracket closed.
class BracketBoxes {
public:
    explicit BracketBoxes(std::vector<PlannedItem>& items) : items_(items) {}

    bool collectingMask() const { return !maskOpen_.empty(); }

    template <class OnClose>
    void add(size_t index, OnClose onClose) {
        PlannedItem& p = items_[index];
        for (Open& o : open_) o.box |= p.box;
        if (!maskOpen_.empty()) items_[maskOpen_.back()].area |= p.box;
        auto close = [&](Kind opener) {
            if (open_.empty() || items_[open_.back().index].kind != opener) return;
            items_[open_.back().index].box = open_.back().box;
            p.box = open_.back().box;
            onClose(open_.back().index, index, open_.back().box);
            open_.pop_back();
        };
        switch (p.kind) {
        case Kind::BeginMask:
            if (!maskOpen_.empty()) ++nestedInGeometry_;
            else maskOpen_.push_back(index);
            open_.push_back({index, {}});
            break;
        case Kind::EndMaskShapes:
            if (!maskOpen_.empty() && nestedInGeometry_ == 0) maskOpen_.pop_back();
            if (!open_.empty()) p.box = open_.back().box;
            break;
        case Kind::PopMask:
            if (nestedInGeometry_ > 0) --nestedInGeometry_;
            else if (!maskOpen_.empty()) maskOpen_.pop_back();
            close(Kind::BeginMask);
            break;
        case Kind::BeginLayer: open_.push_back({index, p.area}); break;
        case Kind::EndLayer: close(Kind::BeginLayer); break;
        default: break;
        }
    }

    // Unclosed brackets hold everything after them: `onUnclosed(opener, box)`.
    template <class OnUnclosed>
    void finish(OnUnclosed onUnclosed) {
        for (const Open& o : open_) {
            items_[o.index].box = o.box;
            onUnclosed(o.index, o.box);
        }
        open_.clear();
    }

private:
    struct Open {
        size_t index;
        QRect box;
    };
    std::vector<PlannedItem>& items_;
    std::vector<Open> open_;        // brackets not closed yet
    std::vector<size_t> maskOpen_;  // BeginMask items still collecting their shapes
    int nestedInGeometry_ = 0;
};

class CompoundBackend final : public RenderBackend {
public:
    void render(const DrawList& list, const RenderContext& context, QImage& target,
                std::vector<QRect>& changed) override;
    void clearCache() override {
        shapes_.clear();
        texts_.clear();
        tints_.clear();
        spriteBytes_ = 0;
        trimImagePool();
        layers_.clear();
        haveLast_ = false;
    }
    LayerStats layerStats() const override { return layerStats_; }
    int64_t cacheBytes() const override {
        int64_t n = spriteBytes_ + layers_.bytes();
        for (const auto& [key, e] : shapes_) n += e.raster.bytes + e.paintBytes;
        for (const auto& [key, e] : texts_) n += e.keep->bytes;
        return n;
    }

private:
    struct PaintSet {
        ColorTransform cx;
        uint64_t stamp = 0;
        std::shared_ptr<const ShapePaints> paints;
        uint64_t lastUsed = 0;
    };
    // The images of one shape or text picture, and how often it met a way of
    // being drawn that had none.
    struct SpriteSet {
        std::list<ShapeSprite> sprites;
        uint64_t lastMiss = ~uint64_t(0);  // the last frame that met a new way (none yet)
        uint32_t missRun = 0;   // frames in a row before it that did too
    };
    struct ShapeEntry {
        RasterShape raster;
        std::list<PaintSet> paints;  // most recently used first
        int64_t paintBytes = 0;
        SpriteSet sprites;
        uint64_t lastUsed = 0;
        const Movie* movie = nullptr;  // whose bitmap ids the fills name (a shape belongs to one movie)
    };

    ShapeEntry& entry(const std::shared_ptr<const ShapeDefinition>& shape, const Movie* movie);
    uint64_t bitmapStamp(const ShapeEntry& e);
    std::shared_ptr<const ShapePaints> paintsFor(ShapeEntry& e, const ColorTransform& cx, uint64_t stamp);
    void planItems(const DrawList& list, const QRect& target);
    void reboxWithin(size_t begin, size_t end, const QRect& limit);
    void completePlan(const std::vector<QRect>& areas);
    void completeShape(PlannedItem& p);
    void completeText(PlannedItem& p);
    bool useSprite(PlannedItem& p, SpriteSet& set, uint64_t stamp, bool newContent,
                   const std::function<QRect()>& deviceBox);
    void completeVideo(PlannedItem& p);
    // Shape images to make are collected while the plan is completed, made on
    // both threads, then attached to their items.
    struct ShapeJob {
        size_t item = 0;
        ShapeSprite* sprite = nullptr;
        bool make = false;              // this job draws the image (others use it)
        QPoint whole;
        QRect box;                      // the image's box in device pixels
        int64_t reserved = 0;           // bytes counted against the budget until made
    };
    void runShapeJobs();
    void drawSpriteImage(ShapeJob& job, ScanConverter& converter);
    void paintAreas(const std::vector<QRect>& areas, const Surface& surface, Rgba background);
    LayerCompositor compositor() const;
    // Layers drawn whole: where each lands and the key of its picture.
    struct WholeLayer {
        QRect rect;     // device pixels of the content drawn into it
        QRect shown;    // device pixels of the filtered result that can show
        QPoint anchor;  // the pixel of the object's origin
        uint64_t key = 0;
        effects::FilterScale scale;
    };
    void prerenderLayers(const std::vector<QRect>& areas, const QRect& target);
    std::optional<WholeLayer> planWholeLayer(size_t begin, const QRect& visible);
    void drawWholeLayer(size_t begin, const WholeLayer& w);
    void evictSprites();
    void endFrame();

    std::unordered_map<const ShapeDefinition*, ShapeEntry> shapes_;
    // Images of text pictures, per picture (a field's new text is a new picture).
    struct TextEntry {
        std::shared_ptr<const TextPicture> keep;  // keeps the key pointer valid
        SpriteSet sprites;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<const TextPicture*, TextEntry> texts_;
    TintedBitmapCache tints_{16, 8ll * 1024 * 1024};
    ScanConverter converters_[2];
    int64_t spriteBytes_ = 0;
    bool spriteBudgetHit_ = false;
    std::vector<ShapeJob> jobs_;
    std::vector<ShapeSprite*> making_;  // images being made this frame
    uint64_t frame_ = 0;
    LayerCache layers_{kLayerByteBudget};
    LayerStats layerStats_;

    // This frame.
    const RenderContext* ctx_ = nullptr;
    FramePlan plan_;
    std::vector<ItemStamp> stamps_;
    std::vector<uint64_t> itemStamps_;  // bitmap stamp per planned item

    // What the target held after the last frame.
    std::vector<ItemStamp> lastStamps_;
    bool haveLast_ = false;
    const uchar* lastBits_ = nullptr;
    QSize lastSize_;
    Matrix lastMapping_;
    Quality lastQuality_ = Quality::Medium;
    Rgba lastBackground_;
};

CompoundBackend::ShapeEntry& CompoundBackend::entry(const std::shared_ptr<const ShapeDefinition>& shape,
                                                    const Movie* movie) {
    auto [it, inserted] = shapes_.try_emplace(shape.get());
    if (inserted) {
        it->second.raster = buildRasterShape(shape);
        it->second.movie = movie;
    }
    it->second.lastUsed = frame_;
    return it->second;
}

uint64_t CompoundBackend::bitmapStamp(const ShapeEntry& e) {
    const RasterShape& shape = e.raster;
    if (!shape.usesBitmaps || !ctx_->bitmaps) return 0;
    uint64_t h = 1;
    auto add = [&](const FillStyle& f) {
        if (!isBitmapFill(f.kind)) return;
        const QImage* image = ctx_->bitmaps->get(e.movie, f.bitmapId);
        h = mix(h, image ? uint64_t(image->cacheKey()) : 0);
    };
    for (const RasterShape::Group& g : shape.groups) {
        const StyleTable& table = shape.keep->styleTables[g.table];
        for (const FillStyle& f : table.fills) add(f);
        for (const LineStyle& l : table.lines)
            if (l.hasFill) add(l.fill);
    }
    return h;
}

std::shared_ptr<const ShapePaints> CompoundBackend::paintsFor(ShapeEntry& e, const ColorTransform& cx,
                                                              uint64_t stamp) {
    for (auto it = e.paints.begin(); it != e.paints.end(); ++it)
        if (it->cx == cx && it->stamp == stamp) {
            e.paints.splice(e.paints.begin(), e.paints, it);
            it->lastUsed = frame_;
            return it->paints;
        }
    const BitmapLookup lookup = [this, movie = e.movie](uint16_t id, const ColorTransform* tint) -> QImage {
        if (!ctx_->bitmaps) return {};
        const QImage image = ctx_->bitmaps->image(movie, id);
        if (image.isNull() || !tint) return image;
        return tints_.get(image, *tint);
    };
    auto paints = std::make_shared<const ShapePaints>(buildShapePaints(e.raster, cx, ctx_->quality, lookup));
    e.paintBytes += paints->bytes;
    e.paints.push_front({cx, stamp, paints, frame_});
    while (e.paints.size() > kPaintSetsPerShape) {
        e.paintBytes -= e.paints.back().paints->bytes;
        e.paints.pop_back();
    }
    return paints;
}

// First pass: where every item lands and what it shows (enough to tell what changed).
void CompoundBackend::planItems(const DrawList& list, const QRect& target) {
    plan_.items.clear();
    stamps_.clear();
    itemStamps_.clear();
    const QTransform& stage = plan_.stageToDevice;
    BracketBoxes brackets(plan_.items);
    for (const DrawItem& item : list.items) {
        PlannedItem p;
        p.item = &item;
        p.kind = item.kind;
        p.inMaskGeometry = brackets.collectingMask();
        uint64_t extra = 0;
        const void* content = nullptr;
        switch (item.kind) {
        case Kind::Shape:
            if (!item.shape) break;
            {
                ShapeEntry& e = entry(item.shape, item.movie);
                p.shape = &e.raster;
                p.xf = snapTranslation(toQTransform(item.matrix) * stage);
                const double pad =
                    std::max(e.raster.linePad * std::sqrt(std::abs(p.xf.determinant())),
                             e.raster.fixedLinePad * std::sqrt(std::abs(stage.determinant())));
                if (!e.raster.bounds.isEmpty()) {
                    p.extent = p.xf.mapRect(e.raster.bounds).adjusted(-pad - 2, -pad - 2, pad + 2, pad + 2);
                    p.box = deviceBox(p.extent, target);
                }
                extra = p.inMaskGeometry ? 0 : bitmapStamp(e);
                content = item.shape.get();
            }
            break;
        case Kind::Text:
        case Kind::EditText: {
            const Rect* b = item.kind == Kind::Text ? (item.text ? &item.text->bounds : nullptr)
                                                    : (item.editText ? &item.editText->bounds : nullptr);
            if (!b || !item.textPicture) break;
            // On the quarter-pixel grid as shapes are, so that moving text meets its images again.
            p.xf = snapTranslation(toQTransform(item.matrix) * stage);
            // Text without bounds may be anywhere.
            p.extent = b->empty() ? kAnywhere
                                  : p.xf.mapRect(QRectF(b->xMin, b->yMin, b->width(), b->height())).adjusted(-4, -4, 4, 4);
            p.box = deviceBox(p.extent, target);
            content = item.kind == Kind::Text ? static_cast<const void*>(item.text.get()) : item.editText.get();
            // A new picture (other text, a moved caret or selection) draws the item again.
            extra = item.textPicture->stamp;
            // Images of text still on screen are kept, drawn again or not.
            if (auto kept = texts_.find(item.textPicture.get()); kept != texts_.end()) kept->second.lastUsed = frame_;
            break;
        }
        case Kind::Video:
            if (!item.video) break;
            p.xf = toQTransform(item.matrix) * stage;
            p.extent = p.xf.mapRect(QRectF(0, 0, item.video->width * 20.0, item.video->height * 20.0)).adjusted(-2, -2, 2, 2);
            p.box = deviceBox(p.extent, target);
            content = item.video.get();
            extra = uint64_t(item.videoFrame) | uint64_t(item.videoSmoothing.value_or(item.video->smoothing)) << 32;
            break;
        case Kind::BeginLayer:
            // Compared by value: the display list makes new parameters every frame.
            extra = item.layer ? layerParamsHash(*item.layer) : 0;
            p.layerWhole = item.layer && !p.inMaskGeometry &&
                           (!item.layer->filters.empty() || item.layer->cacheAsBitmap);
            if (item.layer && !item.layer->bounds.empty()) {
                const Rect& b = item.layer->bounds;
                p.extent = stage.mapRect(QRectF(b.xMin, b.yMin, b.width(), b.height())).adjusted(-1, -1, 1, 1);
            } else {
                p.extent = kAnywhere;
            }
            p.area = deviceBox(p.extent, target);
            break;
        default: break;
        }
        const size_t index = plan_.items.size();
        plan_.items.push_back(std::move(p));
        stamps_.push_back({uint8_t(item.kind), content, extra, item.matrix, item.colorTransform, {}});
        itemStamps_.push_back(extra);
        // Brackets cover everything they hold, so that one appearing or going
        // redraws all it affects.
        brackets.add(index, [&](size_t opener, size_t closer, const QRect& box) {
            stamps_[opener].box = box;
            plan_.items[opener].layerEnd = closer;
        });
        stamps_[index].box = plan_.items[index].box;
    }
    brackets.finish([&](size_t opener, const QRect& box) {
        plan_.items[opener].layerEnd = plan_.items.size();
        stamps_[opener].box = box;
    });
}

// Items inside a layer drawn whole are drawn wherever the layer's content
// lies, beyond the target too (the filters carry what lies there into view):
// their boxes, and those of the brackets holding them, are worked out again
// against the layer's rectangle.
void CompoundBackend::reboxWithin(size_t begin, size_t end, const QRect& limit) {
    BracketBoxes brackets(plan_.items);
    for (size_t k = begin; k < end; ++k) {
        PlannedItem& p = plan_.items[k];
        switch (p.kind) {
        case Kind::Shape:
        case Kind::Text:
        case Kind::EditText:
        case Kind::Video: p.box = p.extent.isEmpty() ? QRect() : deviceBox(p.extent, limit); break;
        case Kind::BeginLayer:
            p.area = deviceBox(p.extent, limit);
            p.box = {};
            break;
        case Kind::BeginMask: p.area = p.box = {}; break;
        default: break;
        }
        brackets.add(k, [](size_t, size_t, const QRect&) {});
    }
    brackets.finish([](size_t, const QRect&) {});
}

// Whether an item's image can hold opaque pixels worth copying instead of
// blending: not when every paint of a shape is translucent.
bool mayHaveOpaquePixels(const PlannedItem& p) {
    if (p.kind != Kind::Shape || !p.paints) return true;
    for (const auto* sets : {&p.paints->fills, &p.paints->lines})
        for (const std::vector<PaintSource>& group : *sets)
            for (const PaintSource& paint : group)
                if (paint.opaque) return true;
    return false;
}

void CompoundBackend::drawSpriteImage(ShapeJob& job, ScanConverter& converter) {
    const PlannedItem& p = plan_.items[job.item];
    const QRect box = job.box;
    // Not cleared: the painters clear what they reach, row by row.
    QImage image = pooledImage(box.size());
    if (image.isNull()) return;
    std::vector<RowExtent> extents(size_t(box.height()));
    FramePlan single;
    single.stageToDevice = plan_.stageToDevice;
    single.antialias = plan_.antialias;
    PlannedItem q = p;
    q.xf = p.xf * QTransform::fromTranslate(-box.left(), -box.top());
    q.box = QRect(QPoint(0, 0), box.size());
    q.sprite = nullptr;
    single.items.push_back(std::move(q));
    Surface s;
    s.bits = reinterpret_cast<uint32_t*>(image.bits());
    s.stride = int(image.bytesPerLine() / 4);
    s.rect = s.clip = QRect(QPoint(0, 0), box.size());
    s.extents = extents.data();
    const LayerCompositor plain = compositeLayerNormal;
    BandPainter(converter, plain).paint(single, s, s.rect);
    // Kept whole: cutting it to what the shape covers would cost a copy on
    // every image made, and the row table already skips the empty parts.
    ShapeSprite& sprite = *job.sprite;
    sprite.rows = extentSpriteRows(image, extents, mayHaveOpaquePixels(p));
    sprite.image = std::move(image);
    sprite.offset = box.topLeft() - job.whole;
}

void CompoundBackend::runShapeJobs() {
    if (jobs_.empty()) return;
    // The costly part (filling shapes into images) on two threads; each job
    // writes only its own image.
    auto work = [this](size_t first, size_t step, ScanConverter& converter) {
        for (size_t i = first; i < jobs_.size(); i += step) {
            ShapeJob& job = jobs_[i];
            if (job.make) drawSpriteImage(job, converter);
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore done;
    const bool started = ctx_->threads >= 2 && jobs_.size() >= 4 && pool->tryStart([&] {
        work(1, 2, converters_[1]);
        done.release();
    });
    work(0, started ? 2 : 1, converters_[0]);
    if (started) done.acquire();
    for (ShapeJob& job : jobs_) {
        PlannedItem& p = plan_.items[job.item];
        if (job.make) {
            spriteBytes_ -= job.reserved;
            if (!job.sprite->image.isNull()) spriteBytes_ += spriteBytes(*job.sprite);
        }
        if (!job.sprite->image.isNull()) {
            p.sprite = &job.sprite->image;
            p.spriteRows = &job.sprite->rows;
            p.spriteAt = job.whole + job.sprite->offset;
        }
    }
    jobs_.clear();
    making_.clear();
}

// The video's current picture, decoded here before the bands start (the
// decoders are not shared between threads), as a bitmap fill of its rectangle.
void CompoundBackend::completeVideo(PlannedItem& p) {
    const DrawItem& item = *p.item;
    if (!ctx_->videos || !item.video) return;
    QImage picture = ctx_->videos->frame(item.video, item.videoFrame);
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return;
    const VideoStreamDefinition& v = *item.video;
    const ColorTransform& cx = item.colorTransform;
    auto source = std::make_shared<PaintSource>();
    if (isAlphaOnly(cx)) source->alpha = uint32_t(std::lround(std::clamp(double(cx.aMul), 0.0, 1.0) * 255));
    else picture = applyColorTransform(picture, cx);
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double width = (v.width ? v.width : picture.width()) * kTwipsPerPixel;
    const double height = (v.height ? v.height : picture.height()) * kTwipsPerPixel;
    source->kind = PaintSource::Kind::Bitmap;
    source->matrix = Matrix{width / picture.width(), 0, 0, height / picture.height(), 0, 0};
    source->smooth = ctx_->quality != Quality::Low && item.videoSmoothing.value_or(v.smoothing);
    source->bitmap = std::move(picture);
    p.videoRect = QRectF(0, 0, width, height);
    p.videoPaint = std::move(source);
}

// Items are kept as images and copied: sets the item's image, or queues a
// job that makes it (or waits for it). False when the item is drawn
// directly. `newContent` (content never drawn before, such as changed text)
// gets an image only when seen again. `deviceBox` is the box the item would
// touch, in device pixels, unclipped.
bool CompoundBackend::useSprite(PlannedItem& p, SpriteSet& set, uint64_t stamp, bool newContent,
                                const std::function<QRect()>& deviceBox) {
    std::list<ShapeSprite>& sprites = set.sprites;
    const bool spriteable = p.xf.type() <= QTransform::TxShear && std::abs(p.xf.dx()) < 1e6 &&
                            std::abs(p.xf.dy()) < 1e6;
    if (!spriteable) return false;
    QPoint whole;
    const SpriteKey key = spriteKey(p.xf, p.item->colorTransform, uint8_t(ctx_->quality), &whole, stamp);
    ShapeSprite* sprite = nullptr;
    for (ShapeSprite& s : sprites)
        if (s.key == key) sprite = &s;
    if (!sprite) {
        // An item that turns or scales meets a new key every frame: keep
        // only the ways it was drawn most recently (never one this frame
        // uses: planned items point at their images).
        auto older = [](const ShapeSprite& x, const ShapeSprite& y) { return x.lastUsed < y.lastUsed; };
        if (sprites.size() >= kSpritesPerShape) {
            auto oldest = std::min_element(sprites.begin(), sprites.end(), older);
            if (oldest->lastUsed != frame_) {
                spriteBytes_ -= spriteBytes(*oldest);
                sprites.erase(oldest);
            }
        }
        if (sprites.size() >= kSpritesPerShape) return false;
        sprites.push_back({key, {}, {}, frame_, frame_, {}});
        sprite = &sprites.back();
        // A shape that met a new way of being drawn on the frame before (it
        // turns or scales continuously) is drawn directly until it keeps
        // still; one that was steady (it jumped once) is likely to stay where
        // it landed, so its image is made at once and copied from then on.
        if (set.lastMiss != frame_) set.missRun = set.lastMiss + 1 == frame_ ? set.missRun + 1 : 0;
        set.lastMiss = frame_;
        if (set.missRun > 0 || newContent) return false;
    }
    sprite->lastUsed = frame_;
    const size_t index = size_t(&p - plan_.items.data());
    if (!sprite->image.isNull()) {
        p.sprite = &sprite->image;
        p.spriteRows = &sprite->rows;
        p.spriteAt = whole + sprite->offset;
        return true;
    }
    // Another item of this frame makes this image: use it when made.
    if (std::find(making_.begin(), making_.end(), sprite) != making_.end()) {
        jobs_.push_back({index, sprite, false, whole, {}, 0});
        return true;
    }
    if (sprite->firstSeen == frame_ && (set.missRun > 0 || newContent)) return false;
    const QRect box = deviceBox();
    const int64_t bytes = int64_t(box.width()) * box.height() * 4 + int64_t(box.height()) * int64_t(sizeof(SpriteRow));
    if (box.isEmpty() || int64_t(box.width()) * box.height() > kMaxSpritePixels) return false;
    if (spriteBytes_ + bytes > kSpriteByteBudget) {
        spriteBudgetHit_ = true;
        return false;
    }
    spriteBytes_ += bytes;
    making_.push_back(sprite);
    jobs_.push_back({index, sprite, true, whole, box, bytes});
    return true;
}

void CompoundBackend::completeShape(PlannedItem& p) {
    ShapeEntry& e = shapes_[p.item->shape.get()];
    const uint64_t stamp = itemStamps_[size_t(&p - plan_.items.data())];
    p.paints = paintsFor(e, p.item->colorTransform, stamp);
    useSprite(p, e.sprites, stamp, false, [&] {
        const double pad = std::max(p.shape->linePad * std::sqrt(std::abs(p.xf.determinant())),
                                    p.shape->fixedLinePad * std::sqrt(std::abs(plan_.stageToDevice.determinant())));
        return p.xf.mapRect(p.shape->bounds).adjusted(-pad - 2, -pad - 2, pad + 2, pad + 2).toAlignedRect();
    });
}

// Text whose picture, transform and colours stay is copied from an image
// like a shape (glyphs are the costliest thing to fill again).
void CompoundBackend::completeText(PlannedItem& p) {
    const std::shared_ptr<const TextPicture>& picture = p.item->textPicture;
    if (!picture || picture->bounds.isEmpty()) return;
    TextEntry& e = texts_[picture.get()];
    // A picture not shown before is new text (a field that changes often
    // makes a new one every frame): its image waits for a second sighting.
    const bool newText = !e.keep;
    e.keep = picture;
    e.lastUsed = frame_;
    useSprite(p, e.sprites, 0, newText, [&] {
        return (picture->toItem * p.xf).mapRect(picture->bounds).adjusted(-2, -2, 2, 2).toAlignedRect();
    });
}

// Second pass: paints and shape images, only for what will be drawn.
void CompoundBackend::completePlan(const std::vector<QRect>& areas) {
    for (PlannedItem& p : plan_.items) {
        if (p.kind == Kind::BeginMask || p.kind == Kind::EndMaskShapes || p.kind == Kind::PopMask ||
            p.kind == Kind::BeginLayer || p.kind == Kind::EndLayer || p.inMaskGeometry || p.box.isEmpty())
            continue;
        const bool touched = std::any_of(areas.begin(), areas.end(), [&](const QRect& a) { return a.intersects(p.box); });
        if (!touched) continue;
        if (p.kind == Kind::Video) completeVideo(p);
        else if (p.kind == Kind::Shape && p.shape) completeShape(p);
        else if (p.kind == Kind::Text || p.kind == Kind::EditText) completeText(p);
    }
    runShapeJobs();
}

LayerCompositor CompoundBackend::compositor() const {
    return ctx_->compositor ? ctx_->compositor : LayerCompositor(compositeLayerEffects);
}

namespace {

uint64_t hashNumber(uint64_t h, double v) { return mix(h, std::bit_cast<uint64_t>(v + 0.0)); }

uint64_t hashColor(uint64_t h, const ColorTransform& c) {
    for (float v : {c.rMul, c.gMul, c.bMul, c.aMul, c.rAdd, c.gAdd, c.bAdd, c.aAdd}) h = hashNumber(h, v);
    return h;
}

// The parameters without where the layer is: moving it does not change its picture.
uint64_t placeFreeHash(const LayerParams& params) {
    LayerParams q = params;
    q.bounds = q.contentBounds = Rect{};
    q.matrix.tx = q.matrix.ty = 0;
    return layerParamsHash(q);
}

}  // namespace

// Layers drawn whole are drawn here, before the bands, inner ones first; the
// bands only composite them. Every one on screen keeps its cached picture
// alive; those in a changed area take it from the cache or are drawn.
void CompoundBackend::prerenderLayers(const std::vector<QRect>& areas, const QRect& target) {
    std::vector<std::optional<WholeLayer>> planned(plan_.items.size());
    std::vector<size_t> needed;
    size_t neededUntil = 0;  // the end of the outermost needed layer: all inside it are needed too
    std::vector<size_t> enclosing;  // whole layers open at i, outermost first
    for (size_t i = 0; i < plan_.items.size(); ++i) {
        const PlannedItem& p = plan_.items[i];
        while (!enclosing.empty() && plan_.items[enclosing.back()].layerEnd <= i) enclosing.pop_back();
        if (p.kind != Kind::BeginLayer || !p.layerWhole) continue;
        // A layer inside another is wanted wherever the outer one's content
        // lies (its filters reach beyond the view); nowhere when that one is skipped.
        QRect visible = target;
        if (!enclosing.empty()) {
            const auto& outer = planned[enclosing.back()];
            visible = outer ? outer->rect : QRect();
        }
        enclosing.push_back(i);
        planned[i] = planWholeLayer(i, visible);
        if (planned[i]) layers_.touch(planned[i]->key, frame_);
        if (i < neededUntil ||
            std::any_of(areas.begin(), areas.end(), [&](const QRect& a) { return a.intersects(p.box); })) {
            needed.push_back(i);
            neededUntil = std::max(neededUntil, p.layerEnd);
        }
    }
    // Inner layers first.
    std::stable_sort(needed.begin(), needed.end(),
                     [&](size_t a, size_t b) { return plan_.items[a].layerEnd < plan_.items[b].layerEnd; });
    for (size_t i : needed)
        if (planned[i]) drawWholeLayer(i, *planned[i]);
}

std::optional<CompoundBackend::WholeLayer> CompoundBackend::planWholeLayer(size_t begin, const QRect& visible) {
    if (visible.isEmpty()) return std::nullopt;
    const PlannedItem& p = plan_.items[begin];
    const LayerParams& params = *p.item->layer;
    const size_t end = std::min(p.layerEnd, plan_.items.size());
    const QTransform& stage = plan_.stageToDevice;
    // Content box on the device, unclipped (within reason: hostile matrices).
    QRectF content = p.area;
    if (!params.contentBounds.empty()) {
        const Rect& b = params.contentBounds;
        content = stage.mapRect(QRectF(b.xMin, b.yMin, b.width(), b.height())).adjusted(-2, -2, 2, 2);
    }
    const double far = 2.0 * effects::kMaxLayerSide;
    content = content.intersected(QRectF(visible).adjusted(-far, -far, far, far));
    const QRect box = content.toAlignedRect();
    WholeLayer w;
    w.scale = layerFilterScale(params, ctx_->stageToPixels);
    const auto planned = effects::planLayer({box.x(), box.y(), box.width(), box.height()}, params.filters, w.scale,
                                            {visible.x(), visible.y(), visible.width(), visible.height()});
    if (!planned) return std::nullopt;  // nothing shows, or the layer is too large: skipped
    w.rect = QRect(planned->content.x, planned->content.y, planned->content.width, planned->content.height);
    w.shown = QRect(planned->filtered.x, planned->filtered.y, planned->filtered.width, planned->filtered.height);

    // The picture depends on the content relative to the object's origin, on
    // where that origin falls within its pixel and on how the layer is cut.
    const QPointF anchor = stage.map(QPointF(params.matrix.tx, params.matrix.ty));
    w.anchor = QPoint(int(std::floor(std::clamp(anchor.x(), -1e9, 1e9))), int(std::floor(std::clamp(anchor.y(), -1e9, 1e9))));
    uint64_t key = mix(placeFreeHash(params), uint64_t(ctx_->quality));
    for (double v : {stage.m11(), stage.m12(), stage.m21(), stage.m22()}) key = hashNumber(key, v);
    key = mix(key, uint64_t(std::llround((anchor.x() - w.anchor.x()) * 64)));
    key = mix(key, uint64_t(std::llround((anchor.y() - w.anchor.y()) * 64)));
    key = mix(key, uint64_t(uint32_t(w.rect.x() - w.anchor.x())) | uint64_t(uint32_t(w.rect.y() - w.anchor.y())) << 32);
    key = mix(key, uint64_t(uint32_t(w.rect.width())) | uint64_t(uint32_t(w.rect.height())) << 32);
    key = mix(key, uint64_t(uint32_t(w.shown.x() - w.anchor.x())) | uint64_t(uint32_t(w.shown.y() - w.anchor.y())) << 32);
    key = mix(key, uint64_t(uint32_t(w.shown.width())) | uint64_t(uint32_t(w.shown.height())) << 32);
    for (size_t k = begin + 1; k < end; ++k) {
        const ItemStamp& s = stamps_[k];
        const DrawItem& item = *plan_.items[k].item;
        key = mix(key, uint64_t(s.kind) | uint64_t(plan_.items[k].inMaskGeometry) << 8);
        key = mix(key, reinterpret_cast<uintptr_t>(s.content));
        key = mix(key, item.kind == Kind::BeginLayer && item.layer ? placeFreeHash(*item.layer) : s.extra);
        for (double v : {s.matrix.a, s.matrix.b, s.matrix.c, s.matrix.d, s.matrix.tx - params.matrix.tx,
                         s.matrix.ty - params.matrix.ty})
            key = hashNumber(key, v);
        key = hashColor(key, s.cx);
    }
    w.key = key;
    return w;
}

void CompoundBackend::drawWholeLayer(size_t begin, const WholeLayer& w) {
    PlannedItem& p = plan_.items[begin];
    if (auto cached = layers_.find(w.key, frame_)) {
        auto layer = std::make_shared<LayerBuffer>(*cached);
        layer->origin += w.anchor;
        p.layerImage = std::move(layer);
        ++layerStats_.reused;
        return;
    }
    const size_t end = std::min(p.layerEnd, plan_.items.size());
    QImage image(w.rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    image.fill(0);
    reboxWithin(begin + 1, end, w.rect);
    for (size_t k = begin + 1; k < end; ++k) {
        PlannedItem& q = plan_.items[k];
        if (q.kind == Kind::Shape && q.shape && !q.inMaskGeometry && !q.paints && !q.sprite) completeShape(q);
        if (q.kind == Kind::Video && !q.inMaskGeometry && !q.videoPaint) completeVideo(q);
        if ((q.kind == Kind::Text || q.kind == Kind::EditText) && !q.inMaskGeometry && !q.sprite) completeText(q);
    }
    runShapeJobs();
    Surface surface;
    surface.bits = reinterpret_cast<uint32_t*>(image.bits());
    surface.stride = int(image.bytesPerLine() / 4);
    surface.rect = surface.clip = w.rect;
    const LayerCompositor compositor = this->compositor();
    BandPainter(converters_[0], compositor).paint(plan_, surface, w.rect, begin + 1, end);

    const LayerBuffer drawn{std::move(image), w.rect.topLeft(), false, false, w.scale};
    auto layer = std::make_shared<LayerBuffer>(filterLayer(*p.item->layer, drawn, w.shown));
    layerStats_.largestPixels =
        std::max({layerStats_.largestPixels, int64_t(w.rect.width()) * w.rect.height(),
                  int64_t(layer->image.width()) * layer->image.height()});
    auto kept = std::make_shared<LayerBuffer>(*layer);
    kept->origin -= w.anchor;
    layers_.store(w.key, std::move(kept), frame_);
    p.layerImage = std::move(layer);
    ++layerStats_.drawn;
}

void CompoundBackend::paintAreas(const std::vector<QRect>& areas, const Surface& surface, Rgba background) {
    const uint32_t bg = 0xFF000000u | (uint32_t(background.r) << 16) | (uint32_t(background.g) << 8) | background.b;
    const LayerCompositor compositor = this->compositor();
    QThreadPool* pool = QThreadPool::globalInstance();
    for (const QRect& area : areas) {
        for (int y = area.top(); y <= area.bottom(); ++y) std::fill_n(surface.row(y) + area.left(), area.width(), bg);
        const bool split = ctx_->threads >= 2 && area.height() >= 16 &&
                           int64_t(area.width()) * area.height() >= kMinBandSplitPixels;
        if (!split) {
            BandPainter(converters_[0], compositor).paint(plan_, surface, area);
            continue;
        }
        const int mid = area.top() + area.height() / 2;
        const QRect top(area.left(), area.top(), area.width(), mid - area.top());
        const QRect bottom(area.left(), mid, area.width(), area.bottom() + 1 - mid);
        QSemaphore done;
        const bool started = pool->tryStart([&] {
            BandPainter(converters_[1], compositor).paint(plan_, surface, bottom);
            done.release();
        });
        BandPainter(converters_[0], compositor).paint(plan_, surface, top);
        if (started) done.acquire();
        else BandPainter(converters_[1], compositor).paint(plan_, surface, bottom);
    }
}

void CompoundBackend::render(const DrawList& list, const RenderContext& context, QImage& target,
                             std::vector<QRect>& changed) {
    if (target.isNull()) return;
    if (target.format() != QImage::Format_ARGB32_Premultiplied && target.format() != QImage::Format_RGB32)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ++frame_;
    ctx_ = &context;
    plan_.stageToDevice = toQTransform(context.stageToPixels);
    plan_.antialias = context.quality != Quality::Low;
    const QRect bounds = target.rect();
    planItems(list, bounds);

    uchar* bits = target.bits();
    const bool same = context.incremental && haveLast_ && lastBits_ == bits && lastSize_ == target.size() &&
                      lastMapping_ == context.stageToPixels && lastQuality_ == context.quality &&
                      lastBackground_ == list.background;
    changed = same ? changedAreas(lastStamps_, stamps_, bounds) : std::vector<QRect>{bounds};
    completePlan(changed);
    prerenderLayers(changed, bounds);

    Surface surface;
    surface.bits = reinterpret_cast<uint32_t*>(bits);
    surface.stride = int(target.bytesPerLine() / 4);
    surface.rect = surface.clip = bounds;
    paintAreas(changed, surface, list.background);

    std::swap(lastStamps_, stamps_);
    haveLast_ = true;
    lastBits_ = bits;
    lastSize_ = target.size();
    lastMapping_ = context.stageToPixels;
    lastQuality_ = context.quality;
    lastBackground_ = list.background;
    for (PlannedItem& p : plan_.items) {  // let replaced paint sets and layers go
        p.paints.reset();
        p.videoPaint.reset();
        p.layerImage.reset();
    }
    ctx_ = nullptr;
    endFrame();
}

// Past three quarters of the budget, the images drawn longest ago go (never
// this frame's: items point at them), so shapes that jump about always find
// room for their new images. A few megabytes go at a time, which the image
// pool takes back whole for the next images.
void CompoundBackend::evictSprites() {
    const int64_t high = kSpriteByteBudget / 4 * 3, low = high - 8ll * 1024 * 1024;
    if (spriteBytes_ <= high) return;
    struct Candidate {
        uint64_t lastUsed;
        std::list<ShapeSprite>* list;
        std::list<ShapeSprite>::iterator it;
    };
    std::vector<Candidate> old;
    auto collect = [&](std::list<ShapeSprite>& sprites) {
        for (auto it = sprites.begin(); it != sprites.end(); ++it)
            if (it->lastUsed < frame_ && !it->image.isNull()) old.push_back({it->lastUsed, &sprites, it});
    };
    for (auto& [key, e] : shapes_) collect(e.sprites.sprites);
    for (auto& [key, e] : texts_) collect(e.sprites.sprites);
    std::sort(old.begin(), old.end(), [](const Candidate& a, const Candidate& b) { return a.lastUsed < b.lastUsed; });
    for (const Candidate& c : old) {
        if (spriteBytes_ <= low) break;
        spriteBytes_ -= spriteBytes(*c.it);
        c.list->erase(c.it);
    }
}

void CompoundBackend::endFrame() {
    layers_.sweep(frame_);
    const bool sweep = frame_ % kSpriteSweepInterval == 0 || spriteBudgetHit_;
    spriteBudgetHit_ = false;
    // Sprites not drawn for kSpriteKeepFrames frames go, their bytes with them.
    auto dropUnusedSprites = [&](std::list<ShapeSprite>& sprites) {
        std::erase_if(sprites, [&](const ShapeSprite& s) {
            if (frame_ - s.lastUsed < kSpriteKeepFrames) return false;
            spriteBytes_ -= spriteBytes(s);
            return true;
        });
    };
    // Text pictures not shown on this frame or the last one are gone for good
    // (a field's changed text is a new picture), their images with them.
    for (auto it = texts_.begin(); it != texts_.end();) {
        TextEntry& e = it->second;
        if (e.lastUsed + 1 < frame_) {
            for (const ShapeSprite& s : e.sprites.sprites) spriteBytes_ -= spriteBytes(s);
            it = texts_.erase(it);
            continue;
        }
        if (sweep) dropUnusedSprites(e.sprites.sprites);
        ++it;
    }
    int64_t bytes = 0;
    for (auto it = shapes_.begin(); it != shapes_.end();) {
        ShapeEntry& e = it->second;
        if (frame_ - e.lastUsed > kShapeMaxAge) {
            for (const ShapeSprite& s : e.sprites.sprites) spriteBytes_ -= spriteBytes(s);
            it = shapes_.erase(it);
            continue;
        }
        if (sweep) dropUnusedSprites(e.sprites.sprites);
        bytes += e.raster.bytes + e.paintBytes;
        ++it;
    }
    evictSprites();
    if (bytes <= kShapeByteBudget) return;
    // Over budget: drop the shapes used longest ago (never this frame's).
    std::vector<std::pair<uint64_t, const ShapeDefinition*>> byAge;
    for (const auto& [key, e] : shapes_)
        if (e.lastUsed + 1 < frame_) byAge.push_back({e.lastUsed, key});  // the last frame's are compared against
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [age, key] : byAge) {
        if (bytes <= kShapeByteBudget) break;
        ShapeEntry& e = shapes_[key];
        bytes -= e.raster.bytes + e.paintBytes;
        for (const ShapeSprite& s : e.sprites.sprites) spriteBytes_ -= spriteBytes(s);
        shapes_.erase(key);
    }
}

}  // namespace

std::unique_ptr<RenderBackend> makeCompoundBackend() { return std::make_unique<CompoundBackend>(); }

}  // namespace swf
