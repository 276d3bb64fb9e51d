// PlaceObject / RemoveObject semantics on one display list, seen through the
// draw list of the main timeline's first frame.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

// One table row: the commands for the first frame and the tokens expected from drawing it.
struct PlacementCase {
    const char* name;
    std::vector<FrameCommand> commands;
    Words expected;
};

// Gives a modify command a character, making it a replace, or a place when the depth is empty.
PlaceCommand withCharacter(PlaceCommand c, uint16_t id) {
    c.characterId = id;
    return c;
}

// A command that carries only a depth, with no character set.
PlaceCommand withoutCharacter(uint16_t depth) {
    PlaceCommand c;
    c.depth = depth;
    return c;
}

class PlacementCommands : public ::testing::TestWithParam<PlacementCase> {};

// Shapes 1 to 3 and font 9 are defined; id 77 is defined nowhere, so rows that use it test what
// happens with a missing character.
TEST_P(PlacementCommands, ProduceExpectedDrawOrder) {
    auto movie = MovieBuilder().shape(1).shape(2).shape(3).font(9).frames({frame(GetParam().commands)}).build();
    MovieInstance instance(movie);
    EXPECT_EQ(draw(instance), GetParam().expected);
}

// HighestDepths: depths order as unsigned numbers 0, 32768, 65535, giving S2, S3, S1.
// ReplaceWithMissingCharacterKeepsOld: a replace to an undefined id leaves S1 in place rather than
// emptying the depth.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementCommands,
    ::testing::Values(
        PlacementCase{"DepthOrderNotTagOrder", {place(5, 1), place(2, 2), place(9, 3)}, {"S2", "S1", "S3"}},
        PlacementCase{"PlaceOnOccupiedDepthReplaces", {place(1, 1), place(1, 2)}, {"S2"}},
        PlacementCase{"MoveWithCharacterReplaces", {place(1, 1), withCharacter(modify(1), 3)}, {"S3"}},
        PlacementCase{"MoveOfEmptyDepthIgnored", {modify(4)}, {}},
        PlacementCase{"MoveWithCharacterOnEmptyDepthPlaces", {withCharacter(modify(4), 2)}, {"S2"}},
        PlacementCase{"PlaceWithoutCharacterIgnored", {place(1, 1), withoutCharacter(1)}, {"S1"}},
        PlacementCase{"RemoveByDepth", {place(1, 1), place(2, 2), removeAt(1)}, {"S2"}},
        PlacementCase{"RemoveOfEmptyDepthHarmless", {place(1, 1), removeAt(7)}, {"S1"}},
        PlacementCase{"MissingCharacterIgnored", {place(1, 1), place(2, 77)}, {"S1"}},
        PlacementCase{"ReplaceWithMissingCharacterKeepsOld", {place(1, 1), withCharacter(modify(1), 77)}, {"S1"}},
        PlacementCase{"FontIsNotPlaceable", {place(1, 9)}, {}},
        PlacementCase{"HighestDepths", {place(65535, 1), place(0, 2), place(32768, 3)}, {"S2", "S3", "S1"}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The move in frame 2 carries only a matrix, so the color transform set in frame 1 (red factor
// 0.5) must survive.
TEST(Placement, MoveChangesOnlyGivenProperties) {
    PlaceCommand first = place(1, 1, Matrix::translate(100, 0));
    first.colorTransform = ColorTransform{0.5f, 1, 1, 1, 0, 0, 0, 0};
    PlaceCommand second = moveTo(1, Matrix::translate(300, 40));
    auto movie = MovieBuilder().shape(1).frames({frame({first}), frame({second})}).build();
    MovieInstance instance(movie);
    instance.tick(true);
    DrawList list = drawList(instance);
    ASSERT_EQ(list.items.size(), 1u);
    EXPECT_EQ(list.items[0].matrix, Matrix::translate(300, 40));
    EXPECT_EQ(list.items[0].colorTransform.rMul, 0.5f);
}

// Swapping the character at depth 1 keeps the matrix and the alpha factor 0.25 that the first
// placement set.
TEST(Placement, ReplacedCharacterInheritsProperties) {
    PlaceCommand first = place(1, 1, Matrix::translate(100, 0));
    first.colorTransform = ColorTransform{1, 1, 1, 0.25f, 0, 0, 0, 0};
    auto movie = MovieBuilder().shape(1).shape(2)
                     .frames({frame({first}), frame({withCharacter(modify(1), 2)})})
                     .build();
    MovieInstance instance(movie);
    instance.tick(true);
    DrawList list = drawList(instance);
    ASSERT_EQ(describe(list), Words{"S2"});
    EXPECT_EQ(list.items[0].matrix, Matrix::translate(100, 0));
    EXPECT_EQ(list.items[0].colorTransform.aMul, 0.25f);
}

// The hidden object is on the list but not drawn; a later move that only sets visible brings it
// back.
TEST(Placement, InvisibleObjectsAreNotDrawn) {
    PlaceCommand hidden = place(2, 2);
    hidden.visible = false;
    PlaceCommand shown = modify(2);
    shown.visible = true;
    auto movie = MovieBuilder().shape(1).shape(2)
                     .frames({frame({place(1, 1), hidden}), frame({shown})})
                     .build();
    MovieInstance instance(movie);
    EXPECT_EQ(draw(instance), Words{"S1"});
    instance.tick(true);
    EXPECT_EQ(draw(instance), (Words{"S1", "S2"}));
}

TEST(Placement, TextEditTextAndBitmapCharacters) {
    auto movie = MovieBuilder().text(1).editText(2, "hello").bitmap(3)
                     .frames({frame({place(1, 1), place(2, 2), place(3, 3)})})
                     .build();
    MovieInstance instance(movie);
    // A bitmap placed directly stays on the display list but draws nothing.
    EXPECT_EQ(draw(instance), (Words{"T1", "E2:hello"}));
    // All three placements count as live objects, the bitmap included.
    EXPECT_EQ(instance.liveObjectCount(), 3u);
}

TEST(Placement, BackgroundComesFromMovie) {
    auto built = MovieBuilder().build();
    // The built movie is const; the cast lets the test set the background before the instance
    // reads it.
    auto movie = std::const_pointer_cast<Movie>(built);
    movie->hasBackgroundColor = true;
    movie->backgroundColor = {10, 20, 30, 255};
    MovieInstance instance(movie);
    EXPECT_EQ(drawList(instance).background, (Rgba{10, 20, 30, 255}));
}

}  // namespace
}  // namespace timelinetest
