#pragma once
// Draws a DrawList into a QImage. The engine's only rasterizer back end; it
// uses Qt Gui's raster paint engine (no widgets).

#include <QImage>

#include "swf/core/Movie.h"
#include "swf/render/DrawList.h"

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
    const Movie* movie = nullptr;     // fonts are looked up here
    BitmapCache* bitmaps = nullptr;   // may be null: bitmap fills then draw nothing
    Matrix stageToPixels;             // stage twips to target pixels
    Quality quality = Quality::Medium;
    VideoCache* videos = nullptr;     // may be null: video then draws nothing
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills `target` with the list's background, then draws every item.
    // `target` must be Format_ARGB32_Premultiplied or Format_RGB32.
    void render(const DrawList& list, const RenderContext& context, QImage& target);

    // Forgets cached tessellations (call when a movie is replaced).
    void clearCache();

private:
    void renderHere(const DrawList& list, const RenderContext& context, QImage& target);
    struct Impl;
    Impl* impl_;
};

}  // namespace swf
