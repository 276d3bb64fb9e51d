#pragma once
// Float references for the effects tests, written from the definitions of the
// operations (kernels, compositing equations), not from the integer code.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "swf/render/effects/PixelBuffer.h"

namespace effectstest {

using swf::effects::LayerPixels;
using swf::effects::PixelBuffer;

// Premultiplied RGBA, channels in 0..1.
struct Px {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<Px> px;
    Image(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h)) {}
    Px& at(int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
    Px at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        return px[size_t(y) * size_t(width) + size_t(x)];
    }
};

inline uint32_t toArgb(Px p) {
    auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return (b(p.a) << 24) | (b(p.r) << 16) | (b(p.g) << 8) | b(p.b);
}
inline Px fromArgb(uint32_t v) {
    return {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255, float(v >> 24) / 255};
}

inline LayerPixels toLayer(const Image& img) {
    LayerPixels l(img.width, img.height);
    for (size_t i = 0; i < img.px.size(); ++i) l.pixels[i] = toArgb(img.px[i]);
    return l;
}
inline Image fromLayer(const LayerPixels& l) {
    Image img(l.width, l.height);
    for (size_t i = 0; i < img.px.size(); ++i) img.px[i] = fromArgb(l.pixels[i]);
    return img;
}
// Integer pixels as floats, so the reference starts from exactly what the code sees.
inline Image quantized(const Image& img) { return fromLayer(toLayer(img)); }

// A straight colour at coverage `a`, premultiplied.
inline Px straight(float r, float g, float b, float a) { return {r * a, g * a, b * a, a}; }

// A filled rectangle with soft (half covered) edges and a second, translucent blob.
inline Image sampleContent(int w, int h, int x0, int y0, int x1, int y1) {
    Image img(w, h);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const bool edge = x == x0 || x == x1 || y == y0 || y == y1;
            img.at(x, y) = straight(0.9f, 0.3f, 0.1f, edge ? 0.5f : 1.0f);
        }
    const int cx = x0 + (x1 - x0) * 2 / 3, cy = y0 + (y1 - y0) / 3;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x) img.at(x, y) = straight(0.1f, 0.4f, 1.0f, 0.6f);
    return img;
}

// The box of one pass (width w, pass index p): an even box leans left, then right.
inline std::vector<float> passKernel(int w, int p, int& left) {
    left = w / 2 - ((w % 2 == 0 && p % 2 == 1) ? 1 : 0);
    return std::vector<float>(size_t(w), 1.0f / float(w));
}

// The blur of `passes` boxes as one kernel: the boxes convolved together.
// Returns the weights and the offset of index 0 (negative: reach to the left).
inline std::vector<float> blurKernel(int w, int passes, int& origin) {
    std::vector<float> k{1.0f};
    origin = 0;
    if (w <= 1) return k;
    for (int p = 0; p < passes; ++p) {
        int left;
        const std::vector<float> box = passKernel(w, p, left);
        std::vector<float> next(k.size() + box.size() - 1, 0.0f);
        for (size_t i = 0; i < k.size(); ++i)
            for (size_t j = 0; j < box.size(); ++j) next[i + j] += k[i] * box[j];
        k = std::move(next);
        origin -= left;
    }
    return k;
}

// Any per-pixel float plane blurred by direct convolution with the kernels.
inline std::vector<float> blurPlane(const std::vector<float>& in, int width, int height, int bw, int bh, int passes) {
    int ox, oy;
    const std::vector<float> kx = blurKernel(bw, passes, ox), ky = blurKernel(bh, passes, oy);
    std::vector<float> tmp(in.size(), 0.0f), out(in.size(), 0.0f);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (size_t i = 0; i < kx.size(); ++i) {
                const int sx = x + ox + int(i);  // kernel index 0 reaches -origin to the left
                if (sx >= 0 && sx < width) s += kx[i] * in[size_t(y) * size_t(width) + size_t(sx)];
            }
            tmp[size_t(y) * size_t(width) + size_t(x)] = s;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (size_t i = 0; i < ky.size(); ++i) {
                const int sy = y + oy + int(i);
                if (sy >= 0 && sy < height) s += ky[i] * tmp[size_t(sy) * size_t(width) + size_t(x)];
            }
            out[size_t(y) * size_t(width) + size_t(x)] = s;
        }
    return out;
}

inline Image blurImage(const Image& img, int bw, int bh, int passes) {
    Image out(img.width, img.height);
    std::vector<float> plane(img.px.size());
    float Px::*channels[4] = {&Px::r, &Px::g, &Px::b, &Px::a};
    for (auto ch : channels) {
        for (size_t i = 0; i < plane.size(); ++i) plane[i] = img.px[i].*ch;
        plane = blurPlane(plane, img.width, img.height, bw, bh, passes);
        for (size_t i = 0; i < plane.size(); ++i) out.px[i].*ch = plane[i];
    }
    return out;
}

// Largest channel difference in 0..255 units between `actual` and `expected`,
// with expected placed at (ox, oy) of actual (outside it counts as transparent).
inline int maxDifference(const LayerPixels& actual, const Image& expected, int ox = 0, int oy = 0) {
    int worst = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const uint32_t a = actual.pixels[size_t(y) * size_t(actual.width) + size_t(x)];
            const uint32_t e = toArgb(expected.at(x - ox, y - oy));
            for (int s = 0; s < 32; s += 8)
                worst = std::max(worst, std::abs(int((a >> s) & 255) - int((e >> s) & 255)));
        }
    return worst;
}

// Every colour at or below its alpha.
inline bool validPremultiplied(const LayerPixels& l) {
    return std::all_of(l.pixels.begin(), l.pixels.end(), [](uint32_t p) {
        const uint32_t a = p >> 24;
        return ((p >> 16) & 255) <= a && ((p >> 8) & 255) <= a && (p & 255) <= a;
    });
}

}  // namespace effectstest
