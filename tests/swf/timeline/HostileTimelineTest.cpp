// Timelines a hostile or broken file can describe: recursion, explosions of
// objects, commands that point nowhere.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

// Sprite 10 places itself at its depth 1 and shape 1 at depth 2. Each level of nesting draws one
// shape, so the count of drawn shapes equals the nesting limit.
TEST(HostileTimeline, SelfPlacingSpriteStopsAtNestingLimit) {
    auto movie = MovieBuilder().shape(1)
                     .sprite(10, {frame({place(1, 10, Matrix::translate(1, 0)), place(2, 1)}), frame()})
                     .frames({frame({place(1, 10)})})
                     .build();
    MovieInstance instance(movie);
    const auto words = draw(instance);
    EXPECT_EQ(words.size(), static_cast<size_t>(MovieInstance::kMaxNesting));
    // The sprite's two frames are played through twice, and the count stays at the limit.
    for (int i = 0; i < 4; ++i) instance.tick(true);
    EXPECT_EQ(draw(instance).size(), static_cast<size_t>(MovieInstance::kMaxNesting));
}

// Sprite 10 draws a shape and places sprite 11, which only places sprite 10 again. Two levels go
// by per shape, so half the limit is drawn.
TEST(HostileTimeline, MutuallyRecursiveSpritesStopAtNestingLimit) {
    auto movie = MovieBuilder().shape(1)
                     .sprite(10, {frame({place(1, 11), place(2, 1)})})
                     .sprite(11, {frame({place(1, 10)})})
                     .frames({frame({place(1, 10)})})
                     .build();
    MovieInstance instance(movie);
    EXPECT_EQ(draw(instance).size(), static_cast<size_t>(MovieInstance::kMaxNesting / 2));
}

TEST(HostileTimeline, ExponentialSpriteTreeStopsAtObjectLimit) {
    // Every instance places two more of itself: 2^64 objects without a limit.
    auto movie = MovieBuilder().shape(1)
                     .sprite(10, {frame({place(1, 10), place(2, 10), place(3, 1)}), frame()})
                     .frames({frame({place(1, 10)}), frame()})
                     .build();
    MovieInstance instance(movie);
    EXPECT_LE(instance.liveObjectCount(), MovieInstance::kMaxLiveObjects);
    // More than half the limit must be live. The tree is built until the limit is met, not cut off
    // far short of it.
    EXPECT_GT(instance.liveObjectCount(), MovieInstance::kMaxLiveObjects / 2);
    for (int i = 0; i < 3; ++i) {
        instance.tick(true);
        EXPECT_LE(instance.liveObjectCount(), MovieInstance::kMaxLiveObjects);
    }
    // Going to frame 1 and back to frame 0 rebuilds the tree, and it must stay within the limit
    // while still drawing.
    instance.gotoFrame(1);
    instance.gotoFrame(0);
    EXPECT_LE(instance.liveObjectCount(), MovieInstance::kMaxLiveObjects);
    EXPECT_FALSE(draw(instance).empty());
}

TEST(HostileTimeline, ObjectsAreReleasedWithTheirParents) {
    auto movie = MovieBuilder().shape(1)
                     .sprite(10, {frame({place(1, 1), place(2, 1)})})
                     .frames({frame({place(1, 10), place(2, 10)}), frame({removeAt(1), removeAt(2)})})
                     .build();
    MovieInstance instance(movie);
    // Two sprites, each holding two shapes, make 6 live objects. Removing the sprites in frame 1
    // releases their shapes as well, leaving 0.
    EXPECT_EQ(instance.liveObjectCount(), 6u);
    instance.tick(true);
    EXPECT_EQ(instance.liveObjectCount(), 0u);
}

TEST(HostileTimeline, StartedSoundsQueueIsBounded) {
    // Each sprite frame starts sound 7 five thousand times. Ten ticks ask for far more, yet the
    // queue stays below a single frame's worth.
    std::vector<FrameCommand> many(5000, startSound(7));
    auto movie = MovieBuilder().sprite(10, {frame(many), frame(many)}).frames({frame({place(1, 10)})}).build();
    MovieInstance instance(movie);
    for (int i = 0; i < 10; ++i) instance.tick(true);
    EXPECT_LT(instance.takeStartedSounds().size(), 5000u);
}

TEST(HostileTimeline, NullMovieIsAnEmptyMovie) {
    // A null movie behaves like a movie without frames: one frame, nothing drawn.
    MovieInstance instance(nullptr);
    EXPECT_EQ(instance.frameCount(), 1u);
    instance.tick(true);
    EXPECT_TRUE(draw(instance).empty());
}

TEST(HostileTimeline, NullDefinitionsInDictionaryDrawNothing) {
    auto built = MovieBuilder().frames({frame({place(1, 1), place(2, 2), place(3, 3)})}).build();
    auto movie = std::const_pointer_cast<Movie>(built);
    // Each id stays in the dictionary but holds a null definition of a different kind. Placing all
    // three must draw nothing, even after a tick.
    movie->dictionary[1] = std::shared_ptr<const ShapeDefinition>();
    movie->dictionary[2] = std::shared_ptr<const SpriteDefinition>();
    movie->dictionary[3] = std::shared_ptr<const MorphShapeDefinition>();
    MovieInstance instance(movie);
    instance.tick(true);
    EXPECT_TRUE(draw(instance).empty());
}

}  // namespace
}  // namespace timelinetest
