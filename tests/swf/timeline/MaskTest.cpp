// Clip layers: BeginMask, the mask's geometry, EndMaskShapes, the masked
// objects, PopMask.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

// One row of the table: the name becomes the test's suffix, the commands fill the main timeline's
// only frame, and the expected tokens bracket each mask as "[" then the mask's own shapes, "|",
// then the masked shapes and "]".
struct MaskCase {
    const char* name;
    std::vector<FrameCommand> commands;
    Words expected;
};

class MaskLayout : public ::testing::TestWithParam<MaskCase> {};

// Every case gets the same dictionary, so a row picks its scene only by its commands; mask(depth,
// character, clip depth) masks every deeper depth up to and including the clip depth.
TEST_P(MaskLayout, BracketsMaskedDepths) {
    // Shapes 1..9; sprite 20 holds shapes 7 and 8 (a mask drawn from a sprite);
    // sprite 21 holds its own mask 7 over shape 8, then shape 9.
    auto movie = MovieBuilder()
                     .shape(1).shape(2).shape(3).shape(4).shape(5).shape(6).shape(7).shape(8).shape(9)
                     .sprite(20, {frame({place(1, 7), place(2, 8)})})
                     .sprite(21, {frame({mask(1, 7, 2), place(2, 8), place(3, 9)})})
                     .frames({frame(GetParam().commands)})
                     .build();
    // The first frame is built when the instance is made, so draw sees it without a tick.
    MovieInstance instance(movie);
    EXPECT_EQ(draw(instance), GetParam().expected);
}

// Nested, worked: the outer mask at depth 1 covers depths 2..10 and the inner one at 2 covers
// 3..5, so S3 sits in both brackets, S4 (depth 6) only in the outer and S5 (depth 11) in neither.
// In InnerMaskCutToOuterRange the inner clip depth 10 is cut to the outer 5, so S4 at depth 6
// lands after both closing brackets. In ClipDepthIsInclusiveWithGaps, depth 20 is masked and depth
// 21 is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskLayout,
    ::testing::Values(
        MaskCase{"Simple",
                 {place(1, 1), mask(2, 2, 4), place(3, 3), place(4, 4), place(5, 5)},
                 {"S1", "[", "S2", "|", "S3", "S4", "]", "S5"}},
        MaskCase{"ClipDepthIsInclusiveWithGaps",
                 {mask(10, 2, 20), place(20, 3), place(21, 4)},
                 {"[", "S2", "|", "S3", "]", "S4"}},
        MaskCase{"OpenAtTheEndIsClosed", {mask(1, 2, 100), place(2, 3)}, {"[", "S2", "|", "S3", "]"}},
        MaskCase{"MaskingNothingIsNotDrawn", {place(1, 1), mask(2, 2, 2), place(3, 3)}, {"S1", "S3"}},
        MaskCase{"Nested",
                 {mask(1, 1, 10), mask(2, 2, 5), place(3, 3), place(6, 4), place(11, 5)},
                 {"[", "S1", "|", "[", "S2", "|", "S3", "]", "S4", "]", "S5"}},
        MaskCase{"InnerMaskCutToOuterRange",
                 {mask(1, 1, 5), mask(2, 2, 10), place(3, 3), place(6, 4)},
                 {"[", "S1", "|", "[", "S2", "|", "S3", "]", "]", "S4"}},
        MaskCase{"ConsecutiveMasks",
                 {mask(1, 1, 2), place(2, 2), mask(3, 3, 4), place(4, 4)},
                 {"[", "S1", "|", "S2", "]", "[", "S3", "|", "S4", "]"}},
        MaskCase{"SpriteAsMaskGivesItsShapes",
                 {mask(1, 20, 2), place(2, 3)},
                 {"[", "S7", "S8", "|", "S3", "]"}},
        MaskCase{"MaskInsideSpriteStaysInside",
                 {place(1, 21), place(2, 1)},
                 {"[", "S7", "|", "S8", "]", "S9", "S1"}},
        MaskCase{"SpriteWithMaskUnderOuterMask",
                 {mask(1, 2, 3), place(2, 21), place(4, 1)},
                 {"[", "S2", "|", "[", "S7", "|", "S8", "]", "S9", "]", "S1"}},
        MaskCase{"NestedMaskLeftOutOfMaskGeometry",
                 {mask(1, 21, 2), place(2, 1)},
                 {"[", "S8", "S9", "|", "S1", "]"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Hiding the mask does not drop it: its geometry still goes between "[" and "|".
TEST(Mask, InvisibleMaskStillMasks) {
    PlaceCommand hidden = mask(1, 1, 2);
    hidden.visible = false;
    auto movie = MovieBuilder().shape(1).shape(2).frames({frame({hidden, place(2, 2)})}).build();
    MovieInstance instance(movie);
    EXPECT_EQ(draw(instance), (Words{"[", "S1", "|", "S2", "]"}));
}

// Mask geometry gets the parent's scale, the mask's own translation and the shape's placement,
// while the masked shape gets only the parent's transform.
TEST(Mask, GeometryCarriesTheMaskTransform) {
    PlaceCommand clip = mask(1, 20, 2);
    clip.matrix = Matrix::translate(500, 0);
    PlaceCommand parent = place(1, 21, Matrix::scale(2, 2));
    auto movie = MovieBuilder().shape(1).shape(2)
                     .sprite(20, {frame({place(1, 1, Matrix::translate(0, 30))})})
                     .sprite(21, {frame({clip, place(2, 2)})})
                     .frames({frame({parent})})
                     .build();
    MovieInstance instance(movie);
    DrawList list = drawList(instance);
    ASSERT_EQ(describe(list), (Words{"[", "S1", "|", "S2", "]"}));
    // Item 1 is S1 inside the mask: the origin moves by (0, 30), then by (500, 0) to (500, 30),
    // then doubles to (1000, 60).
    EXPECT_EQ(list.items[1].matrix.apply({0, 0}), (Point{1000, 60}));
    // Item 3 is S2, the masked shape, placed with no matrix of its own, so only the parent's scale
    // reaches it.
    EXPECT_EQ(list.items[3].matrix, Matrix::scale(2, 2));
}

}  // namespace
}  // namespace timelinetest
