// Main timeline playback and gotoFrame in both directions.

#include <gtest/gtest.h>

#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

// Six frames exercising every kind of change: places, moves, replacements,
// removals and re-placements of the same character at the same depth.
std::shared_ptr<const Movie> busyMovie() {
    // modify(2) changes depth 2 in place. Setting its character turns shape 2 into shape 3 there.
    // The tint changes only depth 1's colour.
    PlaceCommand replace = modify(2);
    replace.characterId = 3;
    PlaceCommand tint = modify(1);
    tint.colorTransform = ColorTransform{1, 0.5f, 1, 1, 0, 0, 0, 0};
    // Frame 3 places shape 1 at a second depth, 5. Frame 4 removes depths 1 and 5. Frame 5 places
    // shape 1 at depth 1 anew, so the same character returns to the same depth.
    return MovieBuilder()
        .shape(1).shape(2).shape(3).shape(4)
        .frames({frame({place(1, 1), place(2, 2)}),
                 frame({moveTo(1, Matrix::translate(40, 0)), place(3, 4)}),
                 frame({replace, removeAt(3)}),
                 frame({tint, place(5, 1, Matrix::translate(0, 80))}),
                 frame({removeAt(1), removeAt(5)}),
                 frame({place(1, 1, Matrix::translate(7, 7))})})
        .build();
}

// Shape 2, placed in frame 1, is gone after the loop back to frame 0, which shows only what frame
// 0 places.
TEST(MainTimeline, LoopsAtTheEnd) {
    auto movie = MovieBuilder().shape(1).shape(2).frames({frame({place(1, 1)}), frame({place(2, 2)})}).build();
    MovieInstance instance(movie);
    EXPECT_EQ(instance.frameCount(), 2u);
    instance.tick(true);
    EXPECT_EQ(instance.currentFrame(), 1u);
    EXPECT_EQ(draw(instance), (Words{"S1", "S2"}));
    instance.tick(true);
    EXPECT_EQ(instance.currentFrame(), 0u);
    EXPECT_EQ(draw(instance), Words{"S1"});
}

// A movie without frames counts one. Ticks and gotos keep it at frame 0, and a goto past the end
// is clamped.
TEST(MainTimeline, MovieWithoutFramesHasOne) {
    MovieInstance instance(MovieBuilder().build());
    EXPECT_EQ(instance.frameCount(), 1u);
    instance.tick(true);
    instance.gotoFrame(5);
    EXPECT_EQ(instance.currentFrame(), 0u);
    EXPECT_TRUE(draw(instance).empty());
}

class GotoEquivalence : public ::testing::TestWithParam<size_t> {};

TEST_P(GotoEquivalence, ForwardAndBackwardMatchPlayback) {
    // The state after k ticks is the reference. Three routes must reach the same draw list: a jump
    // forward from frame 0, a jump back from the last frame, and a goto for each frame in turn.
    const size_t k = GetParam();
    auto movie = busyMovie();
    MovieInstance played(movie);
    for (size_t i = 0; i < k; ++i) played.tick(true);
    const DrawList expected = drawList(played);

    MovieInstance forward(movie);
    forward.gotoFrame(k);
    EXPECT_EQ(forward.currentFrame(), k);
    EXPECT_TRUE(sameItems(drawList(forward), expected)) << "forward jump to " << k;

    MovieInstance backward(movie);
    backward.gotoFrame(5);
    backward.gotoFrame(k);
    EXPECT_TRUE(sameItems(drawList(backward), expected)) << "back from the last frame to " << k;

    MovieInstance stepped(movie);
    for (size_t i = 1; i <= k; ++i) stepped.gotoFrame(i);
    EXPECT_TRUE(sameItems(drawList(stepped), expected)) << "single steps to " << k;
}

// Range(0, 6) gives k = 0 to 5, every frame of busyMovie.
INSTANTIATE_TEST_SUITE_P(EveryFrame, GotoEquivalence, ::testing::Range<size_t>(0, 6));

// Frame 1000 is clamped to 5, the last of busyMovie's six frames.
TEST(Goto, ClampsToLastFrame) {
    MovieInstance instance(busyMovie());
    instance.gotoFrame(1000);
    EXPECT_EQ(instance.currentFrame(), 5u);
}

// Sprite 10 counts shapes 1, 2, 3 on its own timeline.
MovieBuilder countingSpriteMovie(std::vector<Frame> mainFrames) {
    MovieBuilder b;
    // Sprite 10 shows shape 1, 2 or 3 at its depth 1 in its frames 0, 1 and 2, so the drawn word
    // tells which frame the sprite is on.
    b.shape(1).shape(2).shape(3).shape(4)
        .sprite(10, {frame({place(1, 1)}), frame({place(1, 2)}), frame({place(1, 3)})})
        .frames(std::move(mainFrames));
    return b;
}

// The sprite is placed in frame 0 and reaches its frame 2 (S3) after two ticks. The target frame 0
// already held it, so it keeps its frame, and shape 4 from frame 2 is dropped.
TEST(Goto, SpritePlacedBeforeTargetKeepsItsFrame) {
    auto movie = countingSpriteMovie({frame({place(1, 10)}), frame(), frame({place(2, 4)})}).build();
    MovieInstance instance(movie);
    instance.tick(true);
    instance.tick(true);
    EXPECT_EQ(draw(instance), (Words{"S3", "S4"}));
    instance.gotoFrame(0);
    EXPECT_EQ(draw(instance), Words{"S3"});
}

// The sprite is placed in frame 1, so going to frame 0 removes it. Going to frame 1 again places a
// new one at its first frame.
TEST(Goto, SpritePlacedAfterTargetStartsOver) {
    auto movie = countingSpriteMovie({frame(), frame({place(1, 10)}), frame()}).build();
    MovieInstance instance(movie);
    instance.tick(true);
    instance.tick(true);
    EXPECT_EQ(draw(instance), Words{"S2"});
    instance.gotoFrame(0);
    EXPECT_TRUE(draw(instance).empty());
    instance.gotoFrame(1);
    EXPECT_EQ(draw(instance), Words{"S1"});
}

TEST(Goto, SpriteRemovedAndPlacedAgainIsANewInstance) {
    // Placed in frame 0, removed and placed anew in frame 2: going back to
    // frame 2 from frame 3 keeps it, going back to 1 restores frame 0's instance fresh.
    auto movie = countingSpriteMovie({frame({place(1, 10)}), frame(), frame({removeAt(1), place(1, 10)}), frame()})
                     .build();
    MovieInstance instance(movie);
    for (int i = 0; i < 3; ++i) instance.tick(true);  // new instance at frame 2, then one tick
    EXPECT_EQ(draw(instance), Words{"S2"});
    instance.gotoFrame(2);
    EXPECT_EQ(draw(instance), Words{"S2"});
    instance.gotoFrame(1);
    EXPECT_EQ(draw(instance), Words{"S1"});
}

TEST(Goto, ReplacedCharacterDoesNotPersistBackwards) {
    // Frame 1 turns depth 1 from shape 4 into sprite 10. Going back to frame 0 must show shape 4
    // again, not the sprite.
    PlaceCommand swapToSprite = modify(1);
    swapToSprite.characterId = 10;
    auto movie = countingSpriteMovie({frame({place(1, 4)}), frame({swapToSprite}), frame()}).build();
    MovieInstance instance(movie);
    instance.tick(true);
    instance.tick(true);
    EXPECT_EQ(draw(instance), Words{"S2"});
    instance.gotoFrame(0);
    EXPECT_EQ(draw(instance), Words{"S4"});
}

TEST(Sounds, DeliveredForPlayedFramesOnly) {
    auto movie = MovieBuilder()
                     .sprite(10, {frame({startSound(100)}), frame({startSound(101)})})
                     .frames({frame({startSound(1)}), frame({startSound(2), place(1, 10)}),
                              frame({startSound(3)}), frame({startSound(4)})})
                     .build();
    MovieInstance instance(movie);
    // Creating the instance already enters frame 0, so its sound is queued before any tick.
    EXPECT_EQ(instance.takeStartedSounds(), std::vector<uint16_t>{1});
    instance.tick(true);  // frame 1 and the new sprite's first frame
    EXPECT_EQ(instance.takeStartedSounds(), (std::vector<uint16_t>{2, 100}));
    instance.tick(true);
    // The sprite steps to its second frame along with the main timeline.
    EXPECT_EQ(instance.takeStartedSounds(), (std::vector<uint16_t>{3, 101}));
    instance.gotoFrame(0);  // backwards: silent
    EXPECT_TRUE(instance.takeStartedSounds().empty());
    instance.gotoFrame(3);  // a jump starts the target frame's sounds only
    // Only sound 4 is queued. None comes from the skipped frames 1 and 2 or from sprite 10's
    // frames.
    EXPECT_EQ(instance.takeStartedSounds(), std::vector<uint16_t>{4});
    instance.tick(true);  // the loop enters frame 0 by playback
    EXPECT_EQ(instance.takeStartedSounds(), std::vector<uint16_t>{1});
}

}  // namespace
}  // namespace timelinetest
