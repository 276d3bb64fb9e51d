// dirty(): lets a player skip redraws when nothing changed.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

// A new instance starts dirty, so its first frame gets drawn. Building the draw list through
// draw() clears the flag.
TEST(DirtyFlag, SetAtStartAndClearedByBuild) {
    MovieInstance instance(MovieBuilder().shape(1).frames({frame({place(1, 1)})}).build());
    EXPECT_TRUE(instance.dirty());
    draw(instance);
    EXPECT_FALSE(instance.dirty());
}

TEST(DirtyFlag, StaticOneFrameMovieStaysClean) {
    // The main timeline and sprite 10 have one frame each, so playing them changes nothing on
    // screen.
    auto movie = MovieBuilder().shape(1).sprite(10, {frame({place(1, 1)})})
                     .frames({frame({place(1, 1), place(2, 10)})})
                     .build();
    MovieInstance instance(movie);
    draw(instance);
    for (int i = 0; i < 3; ++i) {
        // Each tick replays the only frame. Neither the main timeline nor the sprite shows
        // anything new, so the flag stays clear. A goto to the frame already shown stays clean as
        // well.
        instance.tick(true);
        EXPECT_FALSE(instance.dirty());
    }
    instance.gotoFrame(0);
    EXPECT_FALSE(instance.dirty());
}

TEST(DirtyFlag, LoopOverFramesWithoutChangesStaysClean) {
    // Everything is placed in frame 0; the loop back to it rebuilds the same list.
    auto movie = MovieBuilder().shape(1).frames({frame({place(1, 1)}), frame(), frame()}).build();
    MovieInstance instance(movie);
    draw(instance);
    // Six ticks run through the three frames twice, so the loop back to frame 0 happens twice.
    for (int i = 0; i < 6; ++i) {
        instance.tick(true);
        EXPECT_FALSE(instance.dirty()) << "tick " << i;
    }
}

// Frame 1 moves depth 1 to the matrix it already has. A move that changes no value must not mark
// the instance dirty.
TEST(DirtyFlag, MoveToSameMatrixStaysClean) {
    auto movie = MovieBuilder().shape(1)
                     .frames({frame({place(1, 1, Matrix::translate(5, 5))}),
                              frame({moveTo(1, Matrix::translate(5, 5))})})
                     .build();
    MovieInstance instance(movie);
    draw(instance);
    instance.tick(true);
    EXPECT_FALSE(instance.dirty());
}

// One case: its name becomes the generated test's name, and its commands make up frame 1, played
// after frame 0 has put shape 1 at depth 1.
struct DirtyCase {
    const char* name;
    std::vector<FrameCommand> secondFrame;
};

class DirtyAfterChange : public ::testing::TestWithParam<DirtyCase> {};

TEST_P(DirtyAfterChange, TickSetsDirty) {
    auto movie = MovieBuilder().shape(1).shape(2)
                     .frames({frame({place(1, 1)}), frame(GetParam().secondFrame)})
                     .build();
    MovieInstance instance(movie);
    draw(instance);
    // One tick enters frame 1. Placing shape 2 at depth 2, shifting depth 1 by one unit, or
    // removing depth 1 each changes the draw list.
    instance.tick(true);
    EXPECT_TRUE(instance.dirty());
}

// The lambda names each instantiation after its case, so the name must hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyAfterChange,
    ::testing::Values(DirtyCase{"Place", {place(2, 2)}},
                      DirtyCase{"Move", {moveTo(1, Matrix::translate(1, 0))}},
                      DirtyCase{"Remove", {removeAt(1)}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The main timeline has a single frame, so any change has to come from sprite 10 stepping to its
// second frame, which places shape 2 at its depth 1.
TEST(DirtyFlag, SpriteAnimationSetsDirtyWhileMainIsStopped) {
    auto movie = MovieBuilder().shape(1).shape(2)
                     .sprite(10, {frame({place(1, 1)}), frame({place(1, 2)})})
                     .frames({frame({place(1, 10)})})
                     .build();
    MovieInstance instance(movie);
    draw(instance);
    instance.tick(false);
    EXPECT_TRUE(instance.dirty());
}

}  // namespace
}  // namespace timelinetest
