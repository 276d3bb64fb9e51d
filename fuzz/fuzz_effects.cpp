// libFuzzer target for filters, blend modes and nine-slice mapping.
//
// Byte 0: layer width - 1 (mod 48), byte 1: height - 1 (mod 48)
// Byte 2: scale selector (low 2 bits x, next 2 bits y: 0.25, 0.5, 1 or 1.75)
// Byte 3: blend mode byte (any value; 0..14 are the file's modes)
// Byte 4: opacity; bytes 5-6: signed offset of the layer on the destination
// Then a FILTERLIST as PlaceObject3 stores it (count, filters), read by the
// decoder; whatever follows fills the layer's pixels (made premultiplied).
// The same filters and blend mode then go through the whole draw path of both
// back ends: a draw list with nested layer brackets (the outer one blended,
// the inner one filtered) around shapes placed from the data, drawn twice so
// the second frame reuses layers.
// Filter lists that would grow the layer more than kMaxHarnessSpread a side are
// cut short here: the library accepts them (up to the layer caps), but a
// fuzzer wants many fast runs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <QImage>

#include "swf/format/FilterList.h"
#include "swf/render/Renderer.h"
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

// A square of `side` twips at the origin in one solid colour.
std::shared_ptr<const swf::ShapeDefinition> square(double side, swf::Rgba color) {
    auto shape = std::make_shared<swf::ShapeDefinition>();
    shape->bounds = shape->edgeBounds = {0, int32_t(side), 0, int32_t(side)};
    swf::FillStyle fill;
    fill.color = color;
    shape->styleTables.push_back({{fill}, {}});
    swf::StyledPath path;
    path.fill1 = 1;
    const swf::Point c[4] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    for (int i = 0; i < 4; ++i) path.edges.push_back({c[i], c[i], c[(i + 1) % 4], false});
    shape->paths.push_back(std::move(path));
    return shape;
}

void drawLayers(const std::vector<swf::Filter>& filters, swf::BlendMode mode, unsigned opacity, swf::effects::FilterScale scale,
                int dx, int dy) {
    using Kind = swf::DrawItem::Kind;
    const swf::Matrix objectMatrix{scale.x, 0, 0, scale.y, dx * 20.0 + 200, dy * 20.0 + 200};
    auto outer = std::make_shared<swf::LayerParams>();
    outer->blendMode = mode;
    outer->opacity = float(opacity) / 255;
    outer->bounds = outer->contentBounds = {-2000, 3000, -2000, 3000};
    auto inner = std::make_shared<swf::LayerParams>();
    inner->filters = filters;
    inner->matrix = objectMatrix;
    inner->cacheAsBitmap = (opacity & 1) != 0;
    inner->contentBounds = {int32_t(objectMatrix.tx), int32_t(objectMatrix.tx + 600 * scale.x),
                            int32_t(objectMatrix.ty), int32_t(objectMatrix.ty + 600 * scale.y)};
    inner->bounds = inner->contentBounds;
    std::vector<swf::DrawItem> items(9);
    items[0].kind = Kind::Shape;
    items[0].shape = square(1200, {200, 40, 40, 255});
    items[1].kind = Kind::BeginLayer;
    items[1].layer = outer;
    items[2].kind = Kind::BeginLayer;
    items[2].layer = inner;
    items[3].kind = Kind::Shape;
    items[3].shape = square(600, {40, 200, 40, 200});
    items[3].matrix = objectMatrix;
    items[4].kind = Kind::EndLayer;
    items[5].kind = Kind::BeginLayer;  // an alpha or erase child acts on the outer layer
    auto child = std::make_shared<swf::LayerParams>();
    child->blendMode = (opacity & 2) ? swf::BlendMode::Alpha : swf::BlendMode::Erase;
    child->bounds = child->contentBounds = {0, 400, 0, 400};
    items[5].layer = child;
    items[6].kind = Kind::Shape;
    items[6].shape = square(400, {0, 0, 0, 128});
    items[7].kind = Kind::EndLayer;
    items[8].kind = Kind::EndLayer;
    swf::DrawList list;
    list.items = std::move(items);
    swf::Renderer renderer;
    swf::RenderContext ctx;
    ctx.stageToPixels = swf::Matrix::scale(0.05, 0.05);
    ctx.incremental = true;
    QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
    renderer.render(list, ctx, target);
    renderer.render(list, ctx, target);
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
    drawLayers(filters, mode, opacity, scale, dx, dy);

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
