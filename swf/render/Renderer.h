#pragma once
// Draws a DrawList into a QImage. `Renderer` is the engine's front to its
// back end, the compound scan converter.

#include <QImage>
#include <QRect>
#include <memory>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/render/DrawList.h"
#include "swf/render/Layer.h"

namespace swf {

class BitmapCache;
class VideoCache;

enum class Quality : uint8_t {
    Low,     // no antialiasing, nearest-neighbour bitmaps
    Medium,  // antialiased vectors, nearest-neighbour bitmaps
    High,    // antialiased vectors, smoothed bitmaps
};

// The component's Quality value (0..5 and beyond) mapped to the nearest level.
Quality qualityFromLevel(int level);

struct RenderContext {
    BitmapCache* bitmaps = nullptr;   // may be null: bitmap fills then draw nothing
    Matrix stageToPixels;             // stage twips to target pixels
    Quality quality = Quality::Medium;
    VideoCache* videos = nullptr;     // may be null: video then draws nothing
    // The target still holds the frame this renderer drew into it last time:
    // only what changed since is drawn again.
    bool incremental = false;
    // Threads drawing horizontal bands of the frame (1 or 2).
    int threads = 2;
    // Puts finished layers onto what lies below; empty: compositeLayerEffects
    // (filters, then the blend mode).
    LayerCompositor compositor;
};

// Layers drawn whole (filters, cacheAsBitmap) since the renderer was made.
struct LayerStats {
    uint64_t drawn = 0;   // drawn and filtered
    uint64_t reused = 0;  // taken from the last frames unchanged
    // The largest picture of those drawn, in pixels: a layer's content or its
    // filtered result, whichever is larger.
    int64_t largestPixels = 0;
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    // See Renderer::render.
    virtual void render(const DrawList& list, const RenderContext& context, QImage& target,
                        std::vector<QRect>& changed) = 0;
    virtual void clearCache() = 0;
    // Bytes held in caches (shape images, gradient tables, paints).
    virtual int64_t cacheBytes() const = 0;
    virtual LayerStats layerStats() const { return {}; }
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills `target` with the list's background, then draws every item; with
    // context.incremental only the areas that changed since the last call.
    // `target` must be Format_ARGB32_Premultiplied or Format_RGB32.
    void render(const DrawList& list, const RenderContext& context, QImage& target);
    // The device rectangles the last render() changed.
    const std::vector<QRect>& changedAreas() const { return changed_; }

    // Forgets cached tessellations and images (call when a movie is replaced).
    void clearCache();
    int64_t cacheBytes() const { return backend_->cacheBytes(); }
    LayerStats layerStats() const { return backend_->layerStats(); }

private:
    std::unique_ptr<RenderBackend> backend_;
    std::vector<QRect> changed_;
};

std::unique_ptr<RenderBackend> makeCompoundBackend();

}  // namespace swf
