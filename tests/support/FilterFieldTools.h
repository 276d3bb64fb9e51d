/*
 * Each struct offers the same method set that swf::forEachFilterField calls, one call per
 * described field with its name, value and default. FilterFieldValues reads fields by value, while
 * the other two take them by reference and write them. The perturber counts every call in index,
 * so a field's position in the description order addresses it.
 */
#pragma once
// Visitors over the filter descriptions (swf/core/FilterFields.h) for tests: one
// sets fields away from their defaults, one resets them to the defaults the
// descriptions give, one lists every field as numbers to compare.

#include <array>
#include <cstdint>
#include <numbers>
#include <variant>
#include <vector>

#include "swf/core/FilterFields.h"

namespace swftest {

// Every described field as numbers, in the description's order.
struct FilterFieldValues {
    std::vector<double> out;

    void number(const char*, double v, double, swf::FilterRange) { out.push_back(v); }
    void angle(const char*, double v, double) { out.push_back(v); }
    // Packs the colour as 0xRRGGBB, so {0x12, 0x34, 0x56} becomes 1193046; alpha is listed
    // separately by alpha().
    void rgb(const char*, swf::Rgba c, uint32_t) { out.push_back(c.r << 16 | c.g << 8 | c.b); }
    void alpha(const char*, swf::Rgba c, double) { out.push_back(c.a); }
    void quality(const char*, uint8_t passes) { out.push_back(passes); }
    void flag(const char*, bool b, bool) { out.push_back(b); }
    void hideObject(const char*, bool compositeSource) { out.push_back(compositeSource); }
    void bevelType(const char*, const swf::ShadowFlags& f) {
        out.push_back(f.inner);
        out.push_back(f.onTop);
    }
    // The stop count comes first, so lists of different lengths cannot line up by accident. Each
    // stop then adds its ratio, packed colour and alpha.
    void gradientStops(const char*, const char*, const char*, const std::vector<swf::GradientStop>& stops) {
        out.push_back(double(stops.size()));
        for (const swf::GradientStop& s : stops) {
            out.push_back(s.ratio);
            rgb("", s.color, 0);
            alpha("", s.color, 0);
        }
    }
    void convolutionMatrix(const char*, const char*, const char*, const swf::ConvolutionFilter& f) {
        out.push_back(f.columns);
        out.push_back(f.rows);
        for (float w : f.matrix) out.push_back(w);
    }
    void colorMatrix(const char*, const std::array<float, 20>& m) { out.insert(out.end(), m.begin(), m.end()); }
    void internal(bool b) { out.push_back(b); }

    static std::vector<double> of(const swf::Filter& filter) {
        FilterFieldValues values;
        // Visits whichever alternative the filter variant holds.
        std::visit([&](const auto& f) { swf::forEachFilterField(f, values); }, filter);
        return values.out;
    }
};

// Sets fields to values other than their defaults, inside their ranges: every
// field, or only the one at `only` (counted in the description's order).
// `internalToo` false leaves the fields scripts cannot name as they are.
struct FilterFieldPerturber {
    // A negative value selects every field; otherwise only the field whose position equals this
    // value changes.
    int only = -1;
    bool internalToo = true;
    int index = 0;

    // Counts every call, whether it matches or not, so index stays equal to the field's position
    // in the description order.
    bool take() {
        const bool hit = only < 0 || index == only;
        ++index;
        return hit;
    }
    template <class T>
    void number(const char*, T& m, double fallback, swf::FilterRange) {
        // Casts after adding 1.5, so an integer field truncates: a default of 4 becomes 5.
        if (take()) m = T(fallback + 1.5);
    }
    void angle(const char*, double& m, double) {
        if (take()) m = std::numbers::pi / 2;
    }
    void rgb(const char*, swf::Rgba& c, uint32_t) {
        // Keeps alpha, so the rgb and alpha fields change independently.
        if (take()) c = {0x12, 0x34, 0x56, c.a};
    }
    void alpha(const char*, swf::Rgba& c, double) {
        if (take()) c.a = 51;
    }
    void quality(const char*, uint8_t& passes) {
        if (take()) passes = 3;
    }
    void flag(const char*, bool& b, bool fallback) {
        if (take()) b = !fallback;
    }
    void hideObject(const char*, bool& compositeSource) {
        if (take()) compositeSource = false;
    }
    void bevelType(const char*, swf::ShadowFlags& f) {
        if (!take()) return;
        f.inner = false;
        f.onTop = true;  // "full"
    }
    void gradientStops(const char*, const char*, const char*, std::vector<swf::GradientStop>& stops) {
        if (take()) stops = {{0, {255, 0, 0, 51}}, {255, {0, 0, 255, 255}}};
    }
    void convolutionMatrix(const char*, const char*, const char*, swf::ConvolutionFilter& f) {
        if (!take()) return;
        f.columns = 2;
        f.rows = 1;
        f.matrix = {1.5f, -2};
    }
    void colorMatrix(const char*, std::array<float, 20>& m) {
        if (!take()) return;
        for (size_t i = 0; i < m.size(); ++i) m[i] = float(i) * 0.5f;
    }
    // Even when internal fields are skipped, index still advances, so later fields keep the same
    // numbers either way.
    void internal(bool& b) {
        if (!internalToo) {
            ++index;
            return;
        }
        if (take()) b = !b;
    }

    // How many fields the description of `kind` lists.
    static int fieldCount(swf::FilterKind kind) {
        // -2 is negative, so every field of a throwaway default filter is changed; only the final
        // index is used.
        FilterFieldPerturber counter{.only = -2};
        swf::Filter f = swf::defaultFilter(kind);
        std::visit([&](auto& x) { swf::forEachFilterField(x, counter); }, f);
        return counter.index;
    }
};

// Sets every field to the default its description gives.
struct FilterFieldDefaults {
    template <class T>
    void number(const char*, T& m, double fallback, swf::FilterRange) { m = T(fallback); }
    // The default is given in degrees and converted to radians: 45 becomes pi/4.
    void angle(const char*, double& m, double degrees) { m = degrees * std::numbers::pi / 180; }
    void rgb(const char*, swf::Rgba& c, uint32_t rgb) {
        // Unpacks 0xRRGGBB into the channels and keeps the existing alpha.
        c = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), c.a};
    }
    // Maps 0..1 to a byte, rounding to nearest: 0.5 gives 127.5 + 0.5, stored as 128.
    void alpha(const char*, swf::Rgba& c, double a) { c.a = uint8_t(a * 255 + 0.5); }
    void quality(const char*, uint8_t& passes) { passes = 1; }
    void flag(const char*, bool& b, bool fallback) { b = fallback; }
    void hideObject(const char*, bool& compositeSource) { compositeSource = true; }
    void bevelType(const char*, swf::ShadowFlags& f) {
        f.inner = true;
        f.onTop = false;
    }
    void gradientStops(const char*, const char*, const char*, std::vector<swf::GradientStop>& stops) { stops.clear(); }
    void convolutionMatrix(const char*, const char*, const char*, swf::ConvolutionFilter& f) {
        f.columns = f.rows = 0;
        f.matrix.clear();
    }
    void colorMatrix(const char*, std::array<float, 20>& m) {
        // Ones at indices 0, 6, 12 and 18, the diagonal of a row-major 4 by 5 matrix, so the
        // result is the identity colour matrix.
        for (size_t i = 0; i < m.size(); ++i) m[i] = i % 6 == 0 ? 1.0f : 0.0f;
    }
    // Internal fields have no described default and are left as they are.
    void internal(bool&) {}
};

}  // namespace swftest
