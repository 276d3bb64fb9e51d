// Filters, blend modes and the other SWF 8 display features, end to end:
// movies written with the test builder are played, turned into draw lists and
// rendered; pixels are checked against references computed here from the
// definitions (box blurs, the blend equations), not from the effects code.

#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "swf/format/MovieLoader.h"
#include "swf/render/Renderer.h"
#include "swf/timeline/MovieInstance.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swftest;
using swf::Rgba;

constexpr int kSide = 60;  // stage pixels
constexpr Rgba kRed{255, 0, 0, 255};

// A movie playing frame by frame into an image the size of its stage.
struct Played {
    std::shared_ptr<const swf::Movie> movie;
    std::unique_ptr<swf::MovieInstance> instance;
    swf::Renderer renderer;
    swf::RenderContext ctx;
    QImage image{kSide, kSide, QImage::Format_ARGB32_Premultiplied};

    explicit Played(const Bytes& file) {
        swf::LoadResult r = swf::loadMovie(file);
        EXPECT_TRUE(r.ok()) << r.detail;
        movie = r.movie;
        instance = std::make_unique<swf::MovieInstance>(movie);
        ctx.stageToPixels = swf::Matrix::scale(1.0 / 20, 1.0 / 20);
        ctx.quality = swf::Quality::High;
    }
    const QImage& draw() {
        swf::DrawList list;
        instance->buildDrawList(list);
        renderer.render(list, ctx, image);
        return image;
    }
    const QImage& next() {
        instance->tick(true);
        return draw();
    }
};

Tag square(uint16_t id, int x, int y, int side, Rgba color) {
    ShapeBuilder s;
    swf::FillStyle f;
    f.color = color;
    s.fill(f).setFill1(1).rect(x * 20, y * 20, side * 20, side * 20);
    return defineShape(id, 3, {x * 20, (x + side) * 20, y * 20, (y + side) * 20}, s);
}

Bytes movie(const std::vector<Tag>& tags, Rgba background = {255, 255, 255, 255}) {
    MovieBuilder m;
    m.version(8).stageSizePixels(kSide, kSide).background(background).add(tags);
    return m.build();
}

Tag place3(uint16_t id, uint16_t depth, Bytes filters = {}, uint8_t count = 0, std::optional<uint8_t> blend = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    if (count) {
        p.filters = std::move(filters);
        p.filterCount = count;
    }
    p.blendMode = blend;
    return placeObject3(p);
}

// Filter records as a file holds them.
Bytes dropShadow(Rgba c, double blur, double angle, double distance, double strength, uint8_t flags) {
    ByteWriter w;
    w.u8(0).rgba(c).fixed16(blur).fixed16(blur).fixed16(angle).fixed16(distance).fixed8(strength).u8(flags);
    return w.take();
}
Bytes glow(Rgba c, double blur, double strength, uint8_t flags) {
    ByteWriter w;
    w.u8(2).rgba(c).fixed16(blur).fixed16(blur).fixed8(strength).u8(flags);
    return w.take();
}
Bytes colorMatrix(const std::array<float, 20>& m) {
    ByteWriter w;
    w.u8(6);
    for (float v : m) w.u32(std::bit_cast<uint32_t>(v));
    return w.take();
}
Bytes cat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}
constexpr uint8_t kComposite = 0x20, kKnockout = 0x40, kOnePass = 0x01;

// Box blur of a 0/1 coverage plane, `passes` times, a box `w` wide (odd), on both axes.
std::vector<double> blurred(std::vector<double> a, int w, int passes) {
    const int r = w / 2;
    for (int p = 0; p < passes; ++p)
        for (int axis = 0; axis < 2; ++axis) {
            std::vector<double> out(a.size());
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    double sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int sx = axis == 0 ? x + k : x, sy = axis == 0 ? y : y + k;
                        if (sx >= 0 && sy >= 0 && sx < kSide && sy < kSide) sum += a[size_t(sy * kSide + sx)];
                    }
                    out[size_t(y * kSide + x)] = sum / w;
                }
            a = std::move(out);
        }
    return a;
}

std::vector<double> squareCoverage(int x0, int y0, int side, int dx = 0, int dy = 0) {
    std::vector<double> a(size_t(kSide * kSide));
    for (int y = y0 + dy; y < y0 + dy + side; ++y)
        for (int x = x0 + dx; x < x0 + dx + side; ++x)
            if (x >= 0 && y >= 0 && x < kSide && y < kSide) a[size_t(y * kSide + x)] = 1;
    return a;
}

int channelError(QRgb got, double r, double g, double b) {
    return int(std::max({std::abs(qRed(got) - r), std::abs(qGreen(got) - g), std::abs(qBlue(got) - b)}) + 0.5);
}

// Largest channel error over the image against a reference colour per pixel.
template <class Ref>
int worstError(const QImage& img, Ref ref) {
    int worst = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const auto [r, g, b] = ref(x, y);
            worst = std::max(worst, channelError(img.pixel(x, y), r, g, b));
        }
    return worst;
}

struct Rgb {
    double r, g, b;
};

TEST(LayerMovie, ShadowsAndGlowsMatchTheirDefinition) {
    // A red 20 px square at (20, 20); the effect's strength times the blurred,
    // shifted alpha, in its colour, behind the square, over white.
    struct Case {
        const char* name;
        Bytes filter;
        int dx, dy;
        double strength;
        Rgb color;
    };
    const Case cases[] = {
        {"drop shadow right", dropShadow({0, 0, 0, 255}, 5, 0, 5, 1, kComposite | kOnePass), 5, 0, 1, {0, 0, 0}},
        {"drop shadow down", dropShadow({0, 0, 255, 255}, 5, std::numbers::pi / 2, 3, 1, kComposite | kOnePass), 0,
         3, 1, {0, 0, 255}},
        {"glow, strength 2", glow({0, 255, 0, 255}, 5, 2, kComposite | kOnePass), 0, 0, 2, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        Played p(movie({square(1, 20, 20, 20, kRed), place3(1, 1, c.filter, 1), showFrame()}));
        const QImage& img = p.draw();
        const std::vector<double> object = squareCoverage(20, 20, 20);
        const std::vector<double> effect = blurred(squareCoverage(20, 20, 20, c.dx, c.dy), 5, 1);
        const int worst = worstError(img, [&](int x, int y) {
            const size_t i = size_t(y * kSide + x);
            if (object[i] > 0) return Rgb{255, 0, 0};
            const double v = std::min(1.0, effect[i] * c.strength);
            return Rgb{255 * (1 - v) + c.color.r * v, 255 * (1 - v) + c.color.g * v, 255 * (1 - v) + c.color.b * v};
        });
        EXPECT_LE(worst, 3) << c.name;
    }
}

TEST(LayerMovie, KnockoutLeavesOnlyTheEffectAndFiltersRunInOrder) {
    const std::array<float, 20> swapRedGreen{0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const Bytes redGlow = glow(kRed, 5, 2, kComposite | kOnePass);
    struct Case {
        const char* name;
        Bytes filters;
        uint8_t count;
        Rgba inside, nearOutside;  // at (30, 30) and (18, 30)
    };
    const Case cases[] = {
        // The glow's colour and then the swap: the glow turns green with the square.
        {"glow then swap", cat(redGlow, colorMatrix(swapRedGreen)), 2, {0, 255, 0, 255}, {0, 255, 0, 255}},
        // The swap first: the square turns green, the glow added after stays red.
        {"swap then glow", cat(colorMatrix(swapRedGreen), redGlow), 2, {0, 255, 0, 255}, {255, 0, 0, 255}},
        // Knockout: the square is cut out, the white stage shows through it.
        {"knockout glow", glow({0, 0, 255, 255}, 5, 2, kComposite | kKnockout | kOnePass), 1, {255, 255, 255, 255},
         {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        Played p(movie({square(1, 20, 20, 20, kRed), place3(1, 1, c.filters, c.count), showFrame()}));
        const QImage& img = p.draw();
        const QRgb in = img.pixel(30, 30), out = img.pixel(19, 30);
        EXPECT_LE(channelError(in, c.inside.r, c.inside.g, c.inside.b), 2) << c.name;
        // One pixel outside the square, 2 of the 5 pixels of the box are inside: 2 x 2/5 of the colour.
        const double v = 2 * 2.0 / 5;
        EXPECT_LE(channelError(out, 255 * (1 - v) + c.nearOutside.r * v, 255 * (1 - v) + c.nearOutside.g * v,
                               255 * (1 - v) + c.nearOutside.b * v),
                  3)
            << c.name;
    }
}

TEST(LayerMovie, MultiplyAndScreenFollowTheirEquations) {
    const Rgba under{200, 100, 50, 255}, over{128, 255, 0, 255};
    auto multiply = [](double s, double d) { return s * d / 255; };
    auto screen = [](double s, double d) { return s + d - s * d / 255; };
    struct Case {
        const char* name;
        uint8_t blend;
        double (*op)(double, double);
    };
    const Case cases[] = {{"multiply", 3, +multiply}, {"screen", 4, +screen}};
    for (const Case& c : cases) {
        Played p(movie({square(1, 0, 0, kSide, under), square(2, 20, 20, 20, over), place3(1, 1),
                        place3(2, 2, {}, 0, c.blend), showFrame()}));
        const QImage& img = p.draw();
        EXPECT_LE(channelError(img.pixel(30, 30), c.op(over.r, under.r), c.op(over.g, under.g),
                               c.op(over.b, under.b)),
                  1)
            << c.name;
        EXPECT_LE(channelError(img.pixel(10, 10), under.r, under.g, under.b), 0) << c.name;
    }
}

// A button record carries its own blend mode and filters (DefineButton2,
// SWF 8): the part it shows is layered like a placed object.
TEST(LayerMovie, ButtonRecordsBlendAndFilterTheirPart) {
    const Rgba under{200, 100, 50, 255}, over{128, 255, 0, 255};
    ButtonRecordDesc record;
    record.characterId = 2;
    record.blendMode = 3;  // multiply
    record.filters = dropShadow({0, 0, 0, 255}, 1, 0, 10, 1, kComposite | kOnePass);
    record.filterCount = 1;
    Played p(movie({square(1, 0, 0, kSide, under), square(2, 20, 20, 20, over), defineButton2(3, false, {record}),
                    place3(1, 1), place3(3, 2), showFrame()}));
    const QImage& img = p.draw();
    auto multiply = [](double s, double d) { return s * d / 255; };
    EXPECT_LE(channelError(img.pixel(30, 30), multiply(over.r, under.r), multiply(over.g, under.g),
                           multiply(over.b, under.b)),
              1);
    // The shadow falls 10 px to the right of the square, multiplied onto what lies below: black.
    EXPECT_LE(channelError(img.pixel(45, 30), 0, 0, 0), 2);
    EXPECT_LE(channelError(img.pixel(10, 10), under.r, under.g, under.b), 0);
}

TEST(LayerMovie, AlphaAndEraseActOnTheEnclosingLayer) {
    // A clip drawn as a layer holds a blue square over the whole stage and, above
    // it, a 20 px square at half alpha with blend Alpha or Erase.
    struct Case {
        const char* name;
        uint8_t blend;
        Rgb inside, outside;
    };
    const Case cases[] = {
        // Alpha keeps the layer as far as the child is opaque: half blue inside, nothing outside.
        {"alpha", 11, {127.5, 127.5, 255}, {255, 255, 255}},
        // Erase clears it as far as the child is opaque: half blue inside, blue outside.
        {"erase", 12, {127.5, 127.5, 255}, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        const Bytes file = movie({square(1, 0, 0, kSide, {0, 0, 255, 255}), square(2, 20, 20, 20, {0, 0, 0, 128}),
                                  defineSprite(3, {place3(1, 1), place3(2, 2, {}, 0, c.blend), showFrame()}),
                                  place3(3, 1, {}, 0, 2), showFrame()});
        Played p(file);
        const QImage& img = p.draw();
        EXPECT_LE(channelError(img.pixel(30, 30), c.inside.r, c.inside.g, c.inside.b), 2) << c.name;
        EXPECT_LE(channelError(img.pixel(5, 5), c.outside.r, c.outside.g, c.outside.b), 0) << c.name;
        // Outside any layer there is nothing to act on: the child shows nothing.
        Played flat(movie({square(1, 0, 0, kSide, {0, 0, 255, 255}), square(2, 20, 20, 20, {0, 0, 0, 128}),
                           place3(1, 1), place3(2, 2, {}, 0, c.blend), showFrame()}));
        EXPECT_LE(channelError(flat.draw().pixel(30, 30), 0, 0, 255), 0) << c.name;
    }
}

TEST(LayerMovie, UnchangedLayerIsReusedAndAChangedFilterIsDrawnAgain) {
    Place moveOther;  // frame 2 moves an unrelated square by whole pixels
    moveOther.depth = 2;
    moveOther.move = true;
    moveOther.matrix = swf::Matrix::translate(100, 0);
    Place shiftGlowing = moveOther;  // frame 3 moves the glowing square by a whole pixel
    shiftGlowing.depth = 1;
    shiftGlowing.matrix = swf::Matrix::translate(20, 0);
    Place recolour;  // frame 4 gives it another glow
    recolour.depth = 1;
    recolour.move = true;
    recolour.filters = glow({0, 0, 255, 255}, 5, 2, kComposite | kOnePass);
    recolour.filterCount = 1;
    Played p(movie({square(1, 20, 20, 20, kRed), square(2, 0, 50, 5, {0, 0, 0, 255}),
                    place3(1, 1, glow({0, 255, 0, 255}, 5, 2, kComposite | kOnePass), 1), place3(2, 2), showFrame(),
                    placeObject3(moveOther), showFrame(), placeObject3(shiftGlowing), showFrame(),
                    placeObject3(recolour), showFrame()}));
    p.ctx.incremental = true;
    p.draw();
    EXPECT_EQ(p.renderer.layerStats().drawn, 1u);
    const QImage first = p.image.copy();
    p.next();  // frame 2: the layer is untouched
    EXPECT_EQ(p.renderer.layerStats().drawn, 1u);
    p.next();  // frame 3: moved by one pixel, taken from the cache
    EXPECT_EQ(p.renderer.layerStats().drawn, 1u);
    EXPECT_GE(p.renderer.layerStats().reused, 1u);
    EXPECT_EQ(p.image.pixel(19, 30), first.pixel(18, 30));
    EXPECT_EQ(p.image.pixel(42, 30), first.pixel(41, 30));
    p.next();  // frame 4: a new glow colour is a change of the frame and of the layer
    EXPECT_EQ(p.renderer.layerStats().drawn, 2u);
    const QRgb edge = p.image.pixel(19, 30);
    EXPECT_GT(qBlue(edge), qGreen(edge) + 100);
}

TEST(LayerMovie, OpaqueBackgroundFillsTheObjectsBounds) {
    // A clip with two 10 px squares 30 px apart; its bounds are the 40 px box around them.
    Place p;
    p.depth = 1;
    p.characterId = 3;
    p.opaqueBackground = Rgba{255, 255, 0, 0};  // the file's alpha is ignored: drawn opaque
    Played m(movie({square(1, 10, 10, 10, kRed), square(2, 40, 40, 10, kRed),
                    defineSprite(3, {place3(1, 1), place3(2, 2), showFrame()}), placeObject3(p), showFrame()}));
    const QImage& img = m.draw();
    EXPECT_LE(channelError(img.pixel(30, 30), 255, 255, 0), 0);  // between the squares
    EXPECT_LE(channelError(img.pixel(15, 15), 255, 0, 0), 0);    // the squares on top
    EXPECT_LE(channelError(img.pixel(5, 30), 255, 255, 255), 0); // outside the bounds
    EXPECT_LE(channelError(img.pixel(55, 30), 255, 255, 255), 0);
}

TEST(LayerMovie, ScalingGridKeepsCornersAndStretchesTheCentre) {
    // A 40 px square: a red frame 5 px wide around a blue centre, in a clip with a
    // grid on the frame's inner edge, drawn 1.5 x as wide. The frame stays 5 px wide.
    ShapeBuilder s;
    swf::FillStyle red, blue;
    red.color = kRed;
    blue.color = {0, 0, 255, 255};
    s.fill(red).fill(blue);
    s.setStyles(0, 1, 0).rect(0, 0, 800, 800);
    s.setStyles(1, 2, 0).rect(100, 100, 600, 600);  // red outside the inner edge, blue inside
    ByteWriter grid;
    grid.u16(2).raw(encodeRect({100, 700, 100, 700}));
    Place p;
    p.depth = 1;
    p.characterId = 2;
    p.matrix = swf::Matrix{1.25, 0, 0, 1, 100, 100};  // 50 px wide from x = 5
    Played m(movie({defineShape(1, 3, {0, 800, 0, 800}, s), defineSprite(2, {place3(1, 1), showFrame()}),
                    rawTag(78, grid.take()), placeObject3(p), showFrame()}));
    const QImage& img = m.draw();
    // Without the grid the frame would be 6.25 px wide: x = 5 + 5.5 would be red.
    EXPECT_LE(channelError(img.pixel(7, 25), 255, 0, 0), 0);
    EXPECT_LE(channelError(img.pixel(11, 25), 0, 0, 255), 1);
    EXPECT_LE(channelError(img.pixel(52, 25), 255, 0, 0), 0);
    EXPECT_LE(channelError(img.pixel(48, 25), 0, 0, 255), 1);
    EXPECT_LE(channelError(img.pixel(30, 7), 255, 0, 0), 0);  // the top edge keeps its height
}

TEST(LayerMovie, HostileFilterAmountsStayWithinTheLayerCaps) {
    // Huge blurs and a huge scale: the layer is cut to what can show or skipped, never allocated whole.
    Place p;
    p.depth = 1;
    p.characterId = 1;
    p.matrix = swf::Matrix{3000, 0, 0, 3000, 0, 0};
    p.filters = cat(glow({0, 255, 0, 255}, 255, 255, kComposite | 15), dropShadow({0, 0, 0, 255}, 255, 1, 30000, 255, kComposite | 15));
    p.filterCount = 2;
    Played m(movie({square(1, 20, 20, 20, kRed), placeObject3(p), showFrame()}));
    m.draw();
    EXPECT_LT(m.renderer.cacheBytes(), 200ll * 1024 * 1024);
}

}  // namespace
