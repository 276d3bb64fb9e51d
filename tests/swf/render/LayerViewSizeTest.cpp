// A filtered layer costs what can show, whatever the size of the view or of
// the object: its content is cut to what the filters can carry into the view,
// and its filtered picture to the view itself. The whole-player fuzz target
// found a blurred shape larger than the view that, drawn at 64x48, filled a
// layer to the cap (the content grown twice by the blur's reach). The pixels
// that show must be those of the layer drawn whole: the same movie drawn into
// a larger target, the view in its middle, is the reference.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <functional>
#include <string>

#include "swf/format/MovieLoader.h"
#include "swf/render/Renderer.h"
#include "swf/timeline/MovieInstance.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swftest;

constexpr int kStageW = 64, kStageH = 48;  // stage pixels

struct Drawn {
    QImage image;
    swf::LayerStats stats;
};

// Frame 1 of `file` drawn into a w x h target, `scale` device pixels per
// stage pixel, the stage's top-left corner at (at, at).
Drawn draw(const Bytes& file, int w, int h, double scale, int at) {
    swf::LoadResult loaded = swf::loadMovie(file);
    EXPECT_TRUE(loaded.ok()) << loaded.detail;
    swf::MovieInstance instance(loaded.movie);
    swf::DrawList list;
    instance.buildDrawList(list);
    swf::Renderer renderer;
    swf::RenderContext ctx;
    ctx.stageToPixels = swf::Matrix{scale / 20, 0, 0, scale / 20, double(at), double(at)};
    ctx.quality = swf::Quality::High;
    Drawn d{QImage(w, h, QImage::Format_ARGB32_Premultiplied), {}};
    renderer.render(list, ctx, d.image);
    d.stats = renderer.layerStats();
    return d;
}

Bytes blur(double amount, int passes) {
    ByteWriter w;
    w.u8(1).fixed16(amount).fixed16(amount).u8(uint8_t(passes << 3));
    return w.take();
}

Bytes glow(swf::Rgba c, double amount, double strength) {
    ByteWriter w;
    w.u8(2).rgba(c).fixed16(amount).fixed16(amount).fixed8(strength).u8(0x20 | 1);  // composite, one pass
    return w.take();
}

// Device pixels a blur of `amount` in `passes` passes reaches at `scale`.
int blurReach(double amount, int passes, double scale) { return passes * (int(std::lround(amount * scale)) / 2); }

Place placed(uint16_t id, uint16_t depth, Bytes filter, const swf::Matrix& m = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = m;
    p.filters = std::move(filter);
    p.filterCount = 1;
    return p;
}

Bytes viewSizeMovie(const std::vector<Tag>& tags) {
    MovieBuilder m;
    m.version(8).stageSizePixels(kStageW, kStageH).background({255, 255, 255, 255}).add(tags);
    return m.build();
}

// Red everywhere, 1200 stage pixels beyond the stage on every side (more than
// the blur reaches at any scale here), but for a hole in the stage's middle:
// the blur shows at the hole's edges.
Bytes ringAroundTheView() {
    constexpr int far = 1200 * 20;
    ShapeBuilder s;
    swf::FillStyle red;
    red.color = {255, 0, 0, 255};
    s.fill(red).setFill1(1).rect(-far, -far, kStageW * 20 + 2 * far, kStageH * 20 + 2 * far);
    s.setFill1(0).setFill0(1).rect(16 * 20, 12 * 20, 32 * 20, 24 * 20);  // the other side of the same fill: a hole
    const Tag shape = defineShape(1, 3, {-far, kStageW * 20 + far, -far, kStageH * 20 + far}, s);
    return viewSizeMovie({shape, placeObject3(placed(1, 1, blur(40, 2))), showFrame()});
}

// A glowing square half off the stage's left edge, in a blurred clip: the
// outer blur carries the part off the view into it, so the inner layer is
// wanted wherever the outer one's content lies, not only in the view.
Bytes glowInsideABlurredClip() {
    ShapeBuilder s;
    swf::FillStyle green;
    green.color = {0, 160, 0, 255};
    s.fill(green).setFill1(1).rect(-20 * 20, 10 * 20, 30 * 20, 20 * 20);
    const Tag shape = defineShape(2, 3, {-20 * 20, 10 * 20, 10 * 20, 30 * 20}, s);
    const Tag clip = defineSprite(3, {placeObject3(placed(2, 1, glow({0, 0, 255, 255}, 10, 2))), showFrame()});
    return viewSizeMovie({shape, clip, placeObject3(placed(3, 1, blur(12, 1))), showFrame()});
}

}  // namespace

TEST(LayerViewSize, LayerFollowsTheViewAndShowsThePixelsOfTheWholeLayer) {
    struct Scene {
        const char* what;
        Bytes file;
        // Device pixels the filters reach, in all, at a stage scale.
        std::function<int(double)> reach;
    };
    const Scene scenes[] = {
        {"ring around the view", ringAroundTheView(), [](double k) { return blurReach(40, 2, k); }},
        {"glow inside a blurred clip", glowInsideABlurredClip(),
         [](double k) { return blurReach(12, 1, k) + blurReach(10, 1, k); }},
    };
    struct View {
        int w, h;
        double scale;
    };
    const View views[] = {{16, 12, 0.25}, {64, 48, 1}, {400, 300, 6.25}};
    for (const Scene& scene : scenes)
        for (const View& v : views) {
            SCOPED_TRACE(std::string(scene.what) + " at " + std::to_string(v.w) + "x" + std::to_string(v.h));
            const int reach = scene.reach(v.scale);
            const Drawn view = draw(scene.file, v.w, v.h, v.scale, 0);
            ASSERT_GE(view.stats.drawn, 1u);
            // The content within reach of the view: never the content grown again by the spread.
            EXPECT_LE(view.stats.largestPixels, int64_t(v.w + 2 * reach) * (v.h + 2 * reach));
            const int margin = reach + 8;
            const Drawn whole = draw(scene.file, v.w + 2 * margin, v.h + 2 * margin, v.scale, margin);
            int differing = 0;
            for (int y = 0; y < v.h; ++y)
                for (int x = 0; x < v.w; ++x)
                    if (view.image.pixel(x, y) != whole.image.pixel(x + margin, y + margin)) {
                        if (differing++ == 0) ADD_FAILURE() << "first difference at " << x << "," << y;
                    }
            EXPECT_EQ(differing, 0);
        }
}
