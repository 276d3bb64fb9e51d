// libFuzzer target for filters, blend modes and nine-slice mapping.
//
// Byte 0: layer width - 1 (mod 48), byte 1: height - 1 (mod 48)
// Byte 2: scale selector (low 2 bits x, next 2 bits y: 0.25, 0.5, 1 or 1.75)
// Byte 3: blend mode byte (any value; 0..14 are the file's modes)
// Byte 4: opacity; bytes 5-6: signed offset of the layer on the destination
// Then a FILTERLIST as PlaceObject3 stores it (count, filters), read by the
// decoder; whatever follows fills the layer's pixels (made premultiplied).
// Filter lists that would grow the layer more than kMaxHarnessSpread a side are
// cut short here: the library accepts them (up to the layer caps), but a
// fuzzer wants many fast runs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "swf/format/FilterList.h"
#include "swf/render/effects/Effects.h"

namespace {

constexpr int kMaxHarnessSpread = 160;

uint32_t premultipliedFrom(const uint8_t* p) {
    const unsigned a = p[0];
    auto ch = [a](unsigned c) { return c * a / 255; };
    return (a << 24) | (ch(p[1]) << 16) | (ch(p[2]) << 8) | ch(p[3]);
}

void checkLayer(const swf::effects::LayerPixels& l) {
    if (!swf::effects::layerSizeAllowed(l.width, l.height) && !l.pixels.empty()) __builtin_trap();
    if (l.pixels.size() != size_t(l.width) * size_t(l.height)) __builtin_trap();
    for (uint32_t p : l.pixels) {
        const uint32_t a = p >> 24;
        if (((p >> 16) & 255) > a || ((p >> 8) & 255) > a || (p & 255) > a) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    using namespace swf::effects;
    const int width = data[0] % 48 + 1, height = data[1] % 48 + 1;
    static constexpr double kScales[4] = {0.25, 0.5, 1, 1.75};
    const FilterScale scale{kScales[data[2] & 3], kScales[(data[2] >> 2) & 3]};
    const auto mode = static_cast<swf::BlendMode>(data[3]);
    const unsigned opacity = data[4];
    const int dx = int8_t(data[5]) / 4, dy = int8_t(data[6]) / 4;

    swf::format::ByteReader r(std::span<const uint8_t>(data + 7, size - 7));
    swf::format::FilterListResult list = swf::format::readFilterList(r);
    std::vector<swf::Filter> filters;
    for (const swf::Filter& f : list.filters) {
        filters.push_back(f);
        const Spread s = filterSpread(filters, scale);
        if (s.left > kMaxHarnessSpread || s.right > kMaxHarnessSpread || s.top > kMaxHarnessSpread ||
            s.bottom > kMaxHarnessSpread) {
            filters.pop_back();
            break;
        }
    }

    LayerPixels layer(width, height);
    const std::span<const uint8_t> rest = r.error() ? std::span<const uint8_t>() : r.rest();
    for (size_t i = 0; i + 4 <= rest.size() && i / 4 < layer.pixels.size(); i += 4)
        layer.pixels[i / 4] = premultipliedFrom(rest.data() + i);

    FilteredLayer out = applyFilters(layer.view(), filters, scale);
    checkLayer(out.pixels);
    const Spread spread = filterSpread(filters, scale);
    if (out.pixels.width > width + spread.left + spread.right) __builtin_trap();

    LayerPixels stage(64, 64);
    for (size_t i = 0; i < stage.pixels.size(); ++i) stage.pixels[i] = i % 3 ? 0xFF336699u : 0x80402010u;
    compositeLayer(stage.view(), out.pixels.view(), dx + out.offsetX, dy + out.offsetY, mode, opacity);
    checkLayer(stage);

    (void)planLayer({dx * 100, dy * 100, width * 1000, height * 1000}, filters, scale, {0, 0, 800, 600});

    // Nine-slice over a small shape whose corners come from the data.
    swf::ShapeDefinition shape;
    shape.bounds = shape.edgeBounds = {-500, 500, -300, 300};
    shape.styleTables.resize(1);
    swf::StyledPath path;
    for (size_t i = 0; i + 6 <= rest.size() && i < 60; i += 6) {
        auto coord = [&](size_t k) { return double(int8_t(rest[i + k])) * 5; };
        path.edges.push_back({{coord(0), coord(1)}, {coord(2), coord(3)}, {coord(4), coord(5)}, (rest[i] & 1) != 0});
    }
    shape.paths.push_back(path);
    const ScalingGridMap map(shape.bounds, {int32_t(int8_t(data[5])), 200, int32_t(int8_t(data[6])), 100},
                             scale.x * 3, scale.y / 2);
    const swf::ShapeDefinition sliced = applyScalingGrid(shape, map);
    if (sliced.paths[0].edges.size() > path.edges.size() * 9) __builtin_trap();
    return 0;
}
