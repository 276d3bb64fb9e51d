// Sprite instances: own timelines, own frames, transforms through parents.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

// Sprite 10 shows shape 1, then 2, then 3 (replacing at one depth).
MovieBuilder& withCountingSprite(MovieBuilder& b) {
    // Shapes 1 to 3 are registered along with sprite 10, so the draw word S1, S2 or S3 tells a
    // test which of the sprite's frames is current; the builder is returned so the caller can add
    // the main timeline.
    return b.shape(1).shape(2).shape(3).sprite(
        10, {frame({place(1, 1)}), frame({place(1, 2)}), frame({place(1, 3)})});
}

// The nesting is main timeline, then sprite 20 scaled by 2, then sprite 21 moved 100 right, then
// shape 1 moved 50 down.
TEST(Sprite, MatrixAndColourConcatenateThroughParents) {
    ColorTransform outerColor{0.5f, 1, 1, 1, 10, 0, 0, 0};
    ColorTransform innerColor{1, 1, 1, 0.5f, 20, 0, 0, 0};
    PlaceCommand outer = place(1, 20, Matrix::scale(2, 2));
    outer.colorTransform = outerColor;
    PlaceCommand inner = place(1, 21, Matrix::translate(100, 0));
    inner.colorTransform = innerColor;
    auto movie = MovieBuilder()
                     .shape(1)
                     .sprite(21, {frame({place(1, 1, Matrix::translate(0, 50))})})
                     .sprite(20, {frame({inner})})
                     .frames({frame({outer})})
                     .build();
    MovieInstance instance(movie);
    DrawList list = drawList(instance);
    ASSERT_EQ(describe(list), Words{"S1"});
    const DrawItem& item = list.items[0];
    EXPECT_EQ(item.matrix, Matrix::scale(2, 2) * Matrix::translate(100, 0) * Matrix::translate(0, 50));
    // The origin is moved to (0,50) by the shape's own move, to (100,50) by sprite 21 and to
    // (200,100) by the scale, which shows the parent's matrix is applied last.
    EXPECT_EQ(item.matrix.apply({0, 0}), (Point{200, 100}));
    // The product is written outer first, matching the matrix order.
    EXPECT_EQ(item.colorTransform, outerColor * innerColor);
    // Red: inner adds 20, outer halves and adds 10.
    EXPECT_EQ(item.colorTransform.rAdd, 20.0f);
}

// Before any tick the sprite already shows its first frame; its three frames then loop, so the
// fourth tick shows S1 again.
TEST(Sprite, ShowsFirstFrameAtOnceAndLoops) {
    MovieBuilder b;
    auto movie = withCountingSprite(b).frames({frame({place(1, 10)})}).build();
    MovieInstance instance(movie);
    std::vector<Words> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(draw(instance));
        instance.tick(true);
    }
    EXPECT_EQ(seen, (std::vector<Words>{{"S1"}, {"S2"}, {"S3"}, {"S1"}, {"S2"}}));
}

// tick(false) keeps the main timeline on frame 0, so shape 4 is never placed, while the sprite
// still advances twice to its third frame.
TEST(Sprite, PlaysWhileMainTimelineIsStopped) {
    MovieBuilder b;
    auto movie = withCountingSprite(b).shape(4).frames({frame({place(1, 10)}), frame({place(2, 4)})}).build();
    MovieInstance instance(movie);
    instance.tick(false);
    instance.tick(false);
    EXPECT_EQ(instance.currentFrame(), 0u);
    EXPECT_EQ(draw(instance), Words{"S3"});
}

TEST(Sprite, InstancesKeepTheirOwnFrames) {
    // The second instance arrives one frame later and so stays one frame behind.
    MovieBuilder b;
    auto movie = withCountingSprite(b)
                     .frames({frame({place(1, 10)}), frame({place(2, 10)}), frame()})
                     .build();
    MovieInstance instance(movie);
    // After one tick the first instance is on its second frame and the instance placed by main
    // frame 1 starts on its first.
    instance.tick(true);
    EXPECT_EQ(draw(instance), (Words{"S2", "S1"}));
    instance.tick(true);
    EXPECT_EQ(draw(instance), (Words{"S3", "S2"}));
}

TEST(Sprite, LoopRemovesObjectsPlacedAfterFirstFrame) {
    // Nothing in the data removes shape 2 at the loop; the restart does.
    auto movie = MovieBuilder()
                     .shape(1)
                     .shape(2)
                     .sprite(10, {frame({place(1, 1)}), frame({place(2, 2)})})
                     .frames({frame({place(1, 10)})})
                     .build();
    MovieInstance instance(movie);
    instance.tick(true);
    EXPECT_EQ(draw(instance), (Words{"S1", "S2"}));
    // When sprite 10 wraps to frame 0, the depth-2 shape placed in frame 1 is removed, leaving S1.
    instance.tick(true);
    EXPECT_EQ(draw(instance), Words{"S1"});
}

TEST(Sprite, NestedSpriteSurvivingParentLoopKeepsPlaying) {
    // Sprite 11 (placed in 10's first frame) spans 10's loop and keeps counting.
    MovieBuilder b;
    auto movie = withCountingSprite(b)
                     .sprite(11, {frame({place(1, 10)}), frame()})
                     .frames({frame({place(1, 11)})})
                     .build();
    // Sprite 11 has two frames, so it loops after the second tick; sprite 10 shows S3 there rather
    // than S1, so it was not rebuilt.
    MovieInstance instance(movie);
    std::vector<Words> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(draw(instance));
        instance.tick(true);
    }
    EXPECT_EQ(seen, (std::vector<Words>{{"S1"}, {"S2"}, {"S3"}, {"S1"}}));
}

// A sprite with no frames adds no draw items and ticks without failing, while shape 1 at depth 2
// still draws.
TEST(Sprite, EmptySpriteDrawsNothing) {
    auto movie = MovieBuilder().shape(1).sprite(10, {}).frames({frame({place(1, 10), place(2, 1)})}).build();
    MovieInstance instance(movie);
    instance.tick(true);
    EXPECT_EQ(draw(instance), Words{"S1"});
}

}  // namespace
}  // namespace timelinetest
