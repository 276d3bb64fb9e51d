// A layer bracket summed up in 64 bits, so that a changed filter, blend mode
// or opacity counts as a change of the frame.

#include <bit>

#include "swf/core/FilterFields.h"
#include "swf/render/DrawList.h"

namespace swf {
namespace {

struct Hasher {
    uint64_t h = 0xcbf29ce484222325ull;
    // Each word is mixed in by xor, multiply and a shifted feedback term, so the order in which
    // words arrive changes the result.
    void word(uint64_t v) { h = (h ^ v) * 0x100000001B3ull + (h >> 31); }
    void num(double v) { word(std::bit_cast<uint64_t>(v + 0.0)); }  // +0.0: -0 and 0 hash alike
    // The four 8-bit channels are packed into one word, so alpha is hashed here too.
    void color(Rgba c) { word(uint64_t(c.r) | uint64_t(c.g) << 8 | uint64_t(c.b) << 16 | uint64_t(c.a) << 24); }

    // The fields of a filter, as its description lists them (swf/core/FilterFields.h).
    void number(const char*, double v, double, FilterRange) { num(v); }
    void angle(const char*, double v, double) { num(v); }
    void rgb(const char*, Rgba c, uint32_t) { color(c); }
    void alpha(const char*, Rgba, double) {}  // hashed with its colour
    void quality(const char*, uint8_t passes) { word(passes); }
    void flag(const char*, bool b, bool) { word(b); }
    void hideObject(const char*, bool compositeSource) { word(compositeSource); }
    void bevelType(const char*, const ShadowFlags& f) { word(uint64_t(f.inner) | uint64_t(f.onTop) << 1); }
    void gradientStops(const char*, const char*, const char*, const std::vector<GradientStop>& stops) {
        // The count goes first, so stop lists of different lengths do not run together.
        word(stops.size());
        for (const GradientStop& g : stops) {
            word(g.ratio);
            color(g.color);
        }
    }
    void convolutionMatrix(const char*, const char*, const char*, const ConvolutionFilter& f) {
        // Columns and rows share one word, with rows shifted up by 8 bits.
        word(f.columns | f.rows << 8);
        word(f.matrix.size());
        for (float v : f.matrix) num(v);
    }
    void colorMatrix(const char*, const std::array<float, 20>& matrix) {
        for (float v : matrix) num(v);
    }
    void internal(bool b) { word(b); }

    void filter(const Filter& filter) {
        // The variant index goes first, so filters of different kinds with matching field values
        // still hash apart.
        word(filter.index());
        // forEachFilterField calls back into the field methods above, one per field. Field names
        // and default values are ignored.
        std::visit([&](const auto& f) { forEachFilterField(f, *this); }, filter);
    }
};

}  // namespace

uint64_t layerParamsHash(const LayerParams& p) {
    Hasher h;
    for (const Rect& r : {p.bounds, p.contentBounds}) {
        // Converting to uint32_t before widening keeps a negative coordinate in the low half only,
        // instead of sign-extending it over its partner in the high half.
        h.word(uint64_t(uint32_t(r.xMin)) | uint64_t(uint32_t(r.xMax)) << 32);
        h.word(uint64_t(uint32_t(r.yMin)) | uint64_t(uint32_t(r.yMax)) << 32);
    }
    for (double v : {p.matrix.a, p.matrix.b, p.matrix.c, p.matrix.d, p.matrix.tx, p.matrix.ty}) h.num(v);
    h.num(p.opacity);
    // The blend mode sits in the low byte and cacheAsBitmap at bit 8.
    h.word(uint64_t(p.blendMode) | uint64_t(p.cacheAsBitmap) << 8);
    // The filter count goes before the filters themselves, as the stop count does for gradients.
    h.word(p.filters.size());
    for (const Filter& f : p.filters) h.filter(f);
    return h.h;
}

}  // namespace swf
