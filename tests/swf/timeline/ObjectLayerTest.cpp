// Which objects the display list draws into layers of their own, how the
// brackets nest, and what they carry (bounds grown by the filters, the
// object's alpha as the layer's opacity).

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

PlaceCommand withLook(PlaceCommand c, std::vector<Filter> filters, BlendMode blend = BlendMode::Normal,
                      bool cache = false) {
    if (!filters.empty()) c.filters = std::move(filters);
    c.blendMode = blend;
    c.cacheAsBitmap = cache;
    return c;
}

TEST(ObjectLayer, ObjectsThatNeedALayerAreBracketedAndBracketsNest) {
    const GlowFilter glow;
    struct Case {
        const char* name;
        PlaceCommand shapeCommand;
        std::optional<BlendMode> spriteBlend;  // the shape inside sprite 2 when set
        Words want;
    };
    const Case cases[] = {
        {"plain", place(1, 1), {}, {"S1"}},
        {"filters", withLook(place(1, 1), {glow}), {}, {"<", "S1", ">"}},
        {"blend mode", withLook(place(1, 1), {}, BlendMode::Multiply), {}, {"<", "S1", ">"}},
        {"cacheAsBitmap", withLook(place(1, 1), {}, BlendMode::Normal, true), {}, {"<", "S1", ">"}},
        {"filtered inside multiply", withLook(place(1, 1), {glow}), BlendMode::Multiply, {"<", "<", "S1", ">", ">"}},
        {"normal inside layer", place(1, 1), BlendMode::Layer, {"<", "S1", ">"}},
    };
    for (const Case& c : cases) {
        MovieBuilder b;
        b.shape(1);
        if (c.spriteBlend) {
            b.sprite(2, {frame({c.shapeCommand})});
            b.frames({frame({withLook(place(1, 2), {}, *c.spriteBlend)})});
        } else {
            b.frames({frame({c.shapeCommand})});
        }
        MovieInstance instance(b.build());
        EXPECT_EQ(draw(instance), c.want) << c.name;
    }
}

TEST(ObjectLayer, LayerCarriesGrownBoundsAndTheObjectsAlpha) {
    GlowFilter glow;
    glow.blurX = glow.blurY = 10;
    PlaceCommand c = withLook(place(1, 1, Matrix{2, 0, 0, 2, 1000, 1000}), {glow});
    ColorTransform half;
    half.aMul = 0.5f;
    c.colorTransform = half;
    MovieInstance instance(MovieBuilder().shape(1).frames({frame({c})}).build());
    const DrawList list = drawList(instance);
    ASSERT_EQ(list.items.size(), 3u);
    const LayerParams& layer = *list.items[0].layer;
    // The shape's 0..200 twips, doubled and moved: 1000..1400.
    EXPECT_EQ(layer.contentBounds, (Rect{1000, 1400, 1000, 1400}));
    // A blur of 10 object pixels at twice the size reaches at least 10 stage pixels (200 twips) out.
    EXPECT_LE(layer.bounds.xMin, 1000 - 200);
    EXPECT_GE(layer.bounds.xMax, 1400 + 200);
    EXPECT_LE(layer.bounds.yMin, 1000 - 200);
    EXPECT_GE(layer.bounds.yMax, 1400 + 200);
    EXPECT_EQ(layer.filters.size(), 1u);
    // The alpha moved to the layer: the object and its glow fade together.
    EXPECT_FLOAT_EQ(layer.opacity, 0.5f);
    EXPECT_FLOAT_EQ(list.items[1].colorTransform.aMul, 1.0f);
}

TEST(ObjectLayer, AnObjectThatDrawsNothingGetsNoLayer) {
    // An empty sprite with a filter: no bracket at all.
    MovieInstance instance(
        MovieBuilder().sprite(2, {frame()}).frames({frame({withLook(place(1, 2), {GlowFilter{}})})}).build());
    EXPECT_TRUE(draw(instance).empty());
}

}  // namespace
}  // namespace timelinetest
