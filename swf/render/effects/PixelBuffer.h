#pragma once
// Pixel storage for offscreen layers: 32-bit premultiplied ARGB, one uint32_t
// per pixel as 0xAARRGGBB (the layout of QImage::Format_ARGB32_Premultiplied).
// A QImage is viewed with
//   PixelBuffer{img.width(), img.height(), img.bytesPerLine() / 4, reinterpret_cast<uint32_t*>(img.bits())}.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf::effects {

// A view; it owns nothing. Stride is in pixels.
struct PixelBuffer {
    int width = 0, height = 0;
    ptrdiff_t stride = 0;
    uint32_t* pixels = nullptr;

    uint32_t* row(int y) const { return pixels + y * stride; }
    uint32_t& at(int x, int y) const { return pixels[y * stride + x]; }
    bool empty() const { return width <= 0 || height <= 0 || !pixels; }
};

// A layer's own pixels, rows packed (stride == width), cleared to transparent.
struct LayerPixels {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;

    LayerPixels() = default;
    LayerPixels(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    PixelBuffer view() { return {width, height, width, pixels.data()}; }
};

// A layer after filters: its pixels and where its top-left corner lies
// relative to the top-left corner of the layer it was made from.
struct FilteredLayer {
    LayerPixels pixels;
    int offsetX = 0, offsetY = 0;
};

// Pixel rectangle in some device space.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The common part of two rectangles (empty when they do not meet).
inline PixelRect intersected(const PixelRect& a, const PixelRect& b) {
    const int64_t x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
    const int64_t ax1 = int64_t(a.x) + a.width, bx1 = int64_t(b.x) + b.width;
    const int64_t ay1 = int64_t(a.y) + a.height, by1 = int64_t(b.y) + b.height;
    const int64_t x1 = ax1 < bx1 ? ax1 : bx1, y1 = ay1 < by1 ? ay1 : by1;
    if (x1 <= x0 || y1 <= y0) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

inline uint32_t packArgb(unsigned a, unsigned r, unsigned g, unsigned b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline unsigned alphaOf(uint32_t p) { return p >> 24; }
inline unsigned redOf(uint32_t p) { return (p >> 16) & 0xFF; }
inline unsigned greenOf(uint32_t p) { return (p >> 8) & 0xFF; }
inline unsigned blueOf(uint32_t p) { return p & 0xFF; }

// x * y / 255, rounded, for x and y in 0..255 (exact for every pair).
inline unsigned mul255(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace swf::effects
