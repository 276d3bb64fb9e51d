// Morph shapes reach the renderer as shapes interpolated at the object's ratio.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

// The command is taken by value, so the caller's command is left as it is.
PlaceCommand withRatio(PlaceCommand c, uint16_t ratio) {
    c.ratio = ratio;
    return c;
}

// Reads the x of the first edge's end point; for morph 5 this runs from 100 at the start shape to
// 300 at the end shape.
double edgeEndX(const DrawItem& item) {
    return item.shape->paths.at(0).edges.at(0).to.x;
}

// Frames give ratios 0, none (an empty frame), 32768 and 65535. 32768 / 65535 is just over one
// half, so the x is about 100 + 200 * 0.5 = 200, within 0.01.
TEST(MorphShape, InterpolatedAtRatioAndCachedUntilItChanges) {
    auto movie = MovieBuilder()
                     .morph(5, 100, 300)
                     .frames({frame({withRatio(place(1, 5), 0)}), frame(),
                              frame({withRatio(modify(1), 32768)}), frame({withRatio(modify(1), 65535)})})
                     .build();
    MovieInstance instance(movie);
    DrawList first = drawList(instance);
    ASSERT_EQ(first.items.size(), 1u);
    ASSERT_EQ(first.items[0].kind, DrawItem::Kind::Shape);
    EXPECT_DOUBLE_EQ(edgeEndX(first.items[0]), 100);

    instance.tick(true);  // same ratio: the very same shape object
    DrawList unchanged = drawList(instance);
    // Comparing the shape pointers, not their contents, shows the interpolated shape was kept
    // rather than rebuilt.
    EXPECT_EQ(unchanged.items[0].shape, first.items[0].shape);

    instance.tick(true);
    DrawList middle = drawList(instance);
    // A new ratio must yield a new shape object.
    EXPECT_NE(middle.items[0].shape, first.items[0].shape);
    EXPECT_NEAR(edgeEndX(middle.items[0]), 200, 0.01);

    instance.tick(true);
    EXPECT_DOUBLE_EQ(edgeEndX(drawList(instance).items[0]), 300);
}

// A placement with no ratio draws the morph's start shape, like ratio 0.
TEST(MorphShape, RatioDefaultsToStart) {
    auto movie = MovieBuilder().morph(5, 100, 300).frames({frame({place(1, 5)})}).build();
    MovieInstance instance(movie);
    EXPECT_DOUBLE_EQ(edgeEndX(drawList(instance).items.at(0)), 100);
}

}  // namespace
}  // namespace timelinetest
