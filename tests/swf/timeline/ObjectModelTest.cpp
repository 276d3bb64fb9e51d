// The display list as scripts see it: names, handles, depths, per-clip play
// state, gotos around script-made objects, and the dynamic clip operations.

#include <gtest/gtest.h>

#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/ShapeDrawing.h"
#include "tests/swf/timeline/TimelineFixture.h"

namespace timelinetest {
namespace {

using Words = std::vector<std::string>;

// A place command that also names the instance, for lookups by name.
PlaceCommand named(uint16_t depth, uint16_t id, std::string name, Matrix m = {}) {
    PlaceCommand c = place(depth, id, m);
    c.name = std::move(name);
    return c;
}

// Lists names in the order children returns them, which the tests below read as depth order.
std::vector<std::string> childNames(MovieInstance& instance, ObjectHandle parent) {
    std::vector<std::string> names;
    for (ObjectHandle h : instance.children(parent)) names.push_back(instance.object(h)->name);
    return names;
}

// Script depths are timeline depths less 16384, so timeline depth 2 reads as -16382. Automatic
// names number objects in the order they are made: making box makes its child second, before the
// sprite at depth 3.
TEST(ObjectModel, UnnamedObjectsAreNumberedPerMovieAndDepthsAreShiftedForScripts) {
    auto movie = MovieBuilder().shape(1).sprite(10, {frame({place(1, 1)})})
                     .frames({frame({place(1, 1), named(2, 10, "box"), place(3, 10)})}).build();
    MovieInstance instance(movie);
    const ObjectHandle root = instance.root();
    // Depth order; the sprite's own child is numbered when it is made, inside the first sprite.
    EXPECT_EQ(childNames(instance, root), (Words{"instance1", "box", "instance3"}));
    const ObjectHandle box = instance.childByName(root, "box");
    EXPECT_EQ(childNames(instance, box), Words{"instance2"});
    EXPECT_EQ(instance.depth(box), 2 - 16384);
    EXPECT_EQ(instance.targetPath(instance.children(box)[0]), "/box/instance2");
    EXPECT_EQ(instance.targetPath(root), "/");
    EXPECT_EQ(instance.parent(box), root);
}

// Two objects share the name "Ball" at depths 5 and 3. Below version 7, "BALL" finds the one at
// depth 3; from version 7 on, lookup matches exact case only.
TEST(ObjectModel, NameLookupFoldsCaseBelowVersion7AndTheLowestDepthWins) {
    auto build = [](uint8_t version) {
        auto movie = std::const_pointer_cast<Movie>(
            MovieBuilder().shape(1).shape(2).frames({frame({named(5, 2, "Ball"), named(3, 1, "Ball")})}).build());
        // The movie is built as const, so it is cast to mutable to change the header before any
        // instance uses it.
        movie->header.version = version;
        return std::shared_ptr<const Movie>(movie);
    };
    MovieInstance old(build(6));
    const ObjectHandle found = old.childByName(old.root(), "BALL");
    ASSERT_TRUE(found);
    EXPECT_EQ(old.depth(found), 3 - 16384);
    MovieInstance modern(build(7));
    EXPECT_FALSE(modern.childByName(modern.root(), "BALL"));
    EXPECT_TRUE(modern.childByName(modern.root(), "Ball"));
}

// The second frame removes "a" and places "b", which takes a's slot; the old handle must stay
// dead, and reading its properties gives an empty value.
TEST(ObjectModel, HandlesOfRemovedObjectsResolveToNothingEvenWhenTheirSlotIsReused) {
    auto movie = MovieBuilder().shape(1).shape(2)
                     .frames({frame({named(1, 1, "a")}), frame({removeAt(1), named(2, 2, "b")})}).build();
    MovieInstance instance(movie);
    const ObjectHandle a = instance.childByName(instance.root(), "a");
    ASSERT_NE(instance.object(a), nullptr);
    instance.tick(true);
    EXPECT_EQ(instance.object(a), nullptr);
    const ObjectHandle b = instance.childByName(instance.root(), "b");
    ASSERT_NE(instance.object(b), nullptr);
    EXPECT_EQ(b.slot, a.slot);  // the slot is reused, the old handle stays dead
    EXPECT_EQ(instance.object(a), nullptr);
    EXPECT_FALSE(instance.property(a, Property::X).has_value());
}

// Sprite 10 counts shapes 1, 2, 3 at one depth.
MovieBuilder& counting(MovieBuilder& b) {
    // Shape 4 is not in the sprite; it is there for root frames that place it themselves.
    return b.shape(1).shape(2).shape(3).shape(4).sprite(
        10, {frame({place(1, 1)}), frame({place(1, 2)}), frame({place(1, 3)})});
}

// The root and "a" are stopped while "b" plays. After two ticks the root stays on frame 0, "a"
// still shows S1 and "b" has stepped 0 to 1 to 2 (S3). Once "a" plays again, one tick moves "a" to
// S2 and wraps "b" back to S1.
TEST(ObjectModel, EachTimelineHasItsOwnPlayState) {
    MovieBuilder b;
    auto movie = counting(b).frames({frame({named(1, 10, "a"), named(2, 10, "b")}), frame({place(3, 4)})}).build();
    MovieInstance instance(movie);
    const ObjectHandle a = instance.childByName(instance.root(), "a");
    instance.stop(instance.root());
    instance.stop(a);
    EXPECT_TRUE(instance.canChange());  // b still plays
    instance.tick(true);
    instance.tick(true);
    EXPECT_EQ(instance.currentFrame(), 0u);
    EXPECT_EQ(draw(instance), (Words{"S1", "S3"}));
    instance.play(a);
    instance.tick(true);
    EXPECT_EQ(draw(instance), (Words{"S2", "S1"}));
    instance.gotoLabel(a, "nowhere", false);  // no such label: nothing happens
    EXPECT_TRUE(instance.isPlaying(a));
    instance.gotoFrame(a, 0, false);
    instance.stop(instance.childByName(instance.root(), "b"));
    // With every timeline stopped, canChange reports nothing left to change.
    EXPECT_FALSE(instance.canChange());
    instance.setNeedsTicks(true);  // onEnterFrame handlers need ticks of their own
    EXPECT_TRUE(instance.canChange());
}

// Sprite 10 has three frames, the last labelled "End".
TEST(ObjectModel, ClipGotoByLabelAndStepping) {
    auto labelled = frame({place(1, 3)});
    labelled.label = "End";
    auto movie = MovieBuilder().shape(1).shape(2).shape(3)
                     .sprite(10, {frame({place(1, 1)}), frame({place(1, 2)}), labelled})
                     .frames({frame({named(1, 10, "clip")})}).build();
    MovieInstance instance(movie);
    const ObjectHandle clip = instance.childByName(instance.root(), "clip");
    // The label "End" is found by "end", and passing false leaves the clip stopped there.
    EXPECT_TRUE(instance.gotoLabel(clip, "end", false));
    EXPECT_EQ(draw(instance), Words{"S3"});
    EXPECT_FALSE(instance.isPlaying(clip));
    instance.prevFrame(clip);
    // CurrentFrame counts from 1: one step back from the third frame gives 2.
    EXPECT_EQ(std::get<double>(*instance.property(clip, Property::CurrentFrame)), 2);
    instance.nextFrame(clip);
    instance.nextFrame(clip);  // stays on the last frame
    EXPECT_EQ(draw(instance), Words{"S3"});
    // A frame past the end lands on the last frame (3), and passing true sets the clip playing.
    instance.gotoFrame(clip, 99, true);
    EXPECT_EQ(std::get<double>(*instance.property(clip, Property::CurrentFrame)), 3);
    EXPECT_TRUE(instance.isPlaying(clip));
}

// After two ticks the root is on frame 2, "kept" has stepped to its third frame and shape 4 still
// sits at depth 2. Going back to frame 0 drops shape 4, which frame 0 never places.
TEST(ObjectModel, BackwardGotoKeepsScriptMadeClipsAndTimelineObjectsThatSurvive) {
    MovieBuilder b;
    auto movie = counting(b).frames({frame({named(1, 10, "kept")}), frame({place(2, 4)}), frame()}).build();
    MovieInstance instance(movie);
    instance.tick(true);
    instance.tick(true);
    const ObjectHandle kept = instance.childByName(instance.root(), "kept");
    const ObjectHandle made = instance.createEmptyMovieClip(instance.root(), "made", 5);
    const ObjectHandle child = instance.createEmptyMovieClip(made, "inner", 0);
    ASSERT_TRUE(made);
    instance.gotoFrame(0);
    EXPECT_NE(instance.object(kept), nullptr);  // same identity: same object, own frame kept
    EXPECT_EQ(std::get<double>(*instance.property(kept, Property::CurrentFrame)), 3);
    EXPECT_NE(instance.object(made), nullptr);
    EXPECT_NE(instance.object(child), nullptr);
    EXPECT_EQ(childNames(instance, instance.root()), (Words{"kept", "made"}));
}

// Y 7 px is 140 twips. After a script sets a's transform, the timeline's later move leaves a
// alone. Setting b's visibility is not a transform, so b still takes the move.
TEST(ObjectModel, ScriptTransformOutlivesLaterTimelineMoves) {
    auto movie = MovieBuilder().shape(1).shape(2)
                     .frames({frame({named(1, 1, "a"), named(2, 2, "b")}),
                              frame({moveTo(1, Matrix::translate(100, 0)), moveTo(2, Matrix::translate(100, 0))})})
                     .build();
    MovieInstance instance(movie);
    const ObjectHandle a = instance.childByName(instance.root(), "a");
    const ObjectHandle b = instance.childByName(instance.root(), "b");
    ASSERT_TRUE(instance.setProperty(a, Property::Y, 7.0));
    instance.setProperty(b, Property::Visible, false);  // not a transform
    instance.tick(true);
    EXPECT_EQ(*instance.matrix(a), Matrix::translate(0, 140));
    EXPECT_EQ(*instance.matrix(b), Matrix::translate(100, 0));
}

TEST(ObjectModel, SwapDepthsMovesBothAndTakesThemFromTheTimeline) {
    auto movie = MovieBuilder().shape(1).shape(2)
                     .frames({frame({named(1, 1, "a"), named(2, 2, "b")}), frame()}).build();
    MovieInstance instance(movie);
    const ObjectHandle a = instance.childByName(instance.root(), "a");
    const ObjectHandle b = instance.childByName(instance.root(), "b");
    // a goes to timeline depth 2 and b to depth 1, so the drawing order flips.
    ASSERT_TRUE(instance.swapDepths(a, b));
    EXPECT_EQ(draw(instance), (Words{"S2", "S1"}));
    EXPECT_EQ(instance.depth(a), 2 - 16384);
    EXPECT_EQ(instance.instanceAtDepth(instance.root(), 1 - 16384), b);
    // A plain number moves a to script depth 40, where nothing sits, and the next free depth above
    // the highest one is 41.
    ASSERT_TRUE(instance.swapDepths(a, 40));  // to an empty depth
    EXPECT_EQ(instance.nextHighestDepth(instance.root()), 41);
    // The loop rebuilds frame 0. The swapped objects are the script's now and
    // stay; the timeline places again only where no script object sits.
    instance.tick(true);
    instance.tick(true);
    // Frame 0 places again: b now holds depth 1, so that placement is skipped; depth 2 is empty,
    // so a new S2 goes there; a at depth 40 draws last.
    EXPECT_EQ(draw(instance), (Words{"S2", "S2", "S1"}));
    EXPECT_NE(instance.object(a), nullptr);
    EXPECT_NE(instance.object(b), nullptr);
}

// Clip actions and a red fill drawn on the original must reach the copy. The tick moves the
// original to its second frame (S2) before copying, while the copy starts on its first frame (S1).
TEST(ObjectModel, DuplicateCopiesPlacementDrawingAndClipEventsAndStartsOnFrameOne) {
    MovieBuilder b;
    PlaceCommand p = named(1, 10, "orig", Matrix::translate(20, 40));
    p.colorTransform = ColorTransform{0.5f, 1, 1, 1, 0, 0, 0, 0};
    p.clipActions = {1, 2, 3};
    auto movie = counting(b).frames({frame({p})}).build();
    MovieInstance instance(movie);
    const ObjectHandle orig = instance.childByName(instance.root(), "orig");
    instance.drawing(orig)->beginFill(0xff0000);
    instance.drawing(orig)->lineTo(10, 0);
    instance.drawing(orig)->lineTo(10, 10);
    instance.tick(true);
    const ObjectHandle copy = instance.duplicateMovieClip(orig, "copy", 3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*instance.matrix(copy), Matrix::translate(20, 40));
    EXPECT_EQ(*instance.colorTransform(copy), *instance.colorTransform(orig));
    EXPECT_EQ(instance.clipActions(copy), instance.clipActions(orig));
    EXPECT_EQ(std::get<double>(*instance.property(copy, Property::CurrentFrame)), 1);
    DrawList list = drawList(instance);
    // Each clip's drawing comes before its children, and the original at timeline depth 1 comes
    // before the copy at script depth 3.
    ASSERT_EQ(list.items.size(), 4u);  // drawing + S2, drawing + S1
    ASSERT_EQ(list.items[0].shape->paths.size(), list.items[2].shape->paths.size());
    EXPECT_EQ(list.items[0].shape->paths[0].edges, list.items[2].shape->paths[0].edges);
    EXPECT_EQ(list.items[1].shape->id, 2);
    EXPECT_EQ(list.items[3].shape->id, 1);
}

// A timeline-placed object and the root refuse removeMovieClip. A new clip at an occupied depth
// replaces the old one. A clip at depth 2000000 cannot be removed until it is swapped down to
// 1048575.
TEST(ObjectModel, RemoveOnlyInTheRemovableRangeAndPlacingAtAnOccupiedDepthReplaces) {
    auto movie = MovieBuilder().shape(1).frames({frame({named(1, 1, "timeline")})}).build();
    MovieInstance instance(movie);
    const ObjectHandle root = instance.root();
    EXPECT_FALSE(instance.removeMovieClip(instance.childByName(root, "timeline")));
    const ObjectHandle first = instance.createEmptyMovieClip(root, "first", 10);
    const ObjectHandle second = instance.createEmptyMovieClip(root, "second", 10);
    EXPECT_EQ(instance.object(first), nullptr);
    EXPECT_EQ(instance.instanceAtDepth(root, 10), second);
    const ObjectHandle high = instance.createEmptyMovieClip(root, "high", 2000000);
    EXPECT_FALSE(instance.removeMovieClip(high));
    instance.swapDepths(high, 1048575);
    EXPECT_TRUE(instance.removeMovieClip(high));
    EXPECT_EQ(instance.object(high), nullptr);
    EXPECT_FALSE(instance.removeMovieClip(root));
}

// The export table is filled through a mutable cast before the instance is made. "ball" finds the
// "Ball" export. An export whose id is not in the dictionary fails, like a name that is not
// exported.
TEST(ObjectModel, AttachMoviePlacesAnExportedSymbol) {
    auto built = std::const_pointer_cast<Movie>(
        MovieBuilder().shape(1).sprite(10, {frame({place(1, 1)})}).frames({frame()}).build());
    built->exports["Ball"] = 10;
    built->exports["Font"] = 99;  // nothing under that id
    MovieInstance instance(built);
    const ObjectHandle ball = instance.attachMovie(instance.root(), "ball", "b1", 3);
    ASSERT_TRUE(ball);
    EXPECT_EQ(instance.object(ball)->name, "b1");
    EXPECT_EQ(draw(instance), Words{"S1"});
    EXPECT_FALSE(instance.attachMovie(instance.root(), "Font", "f", 4));
    EXPECT_FALSE(instance.attachMovie(instance.root(), "Missing", "m", 4));
}

// Each new clip is nested in the last one until creation returns an empty handle; the assert
// inside stops the loop if the limit is never enforced.
TEST(ObjectModel, DynamicClipsStopAtTheNestingLimit) {
    MovieInstance instance(MovieBuilder().build());
    ObjectHandle h = instance.root();
    int depth = 0;
    while (ObjectHandle next = instance.createEmptyMovieClip(h, "c", 0)) {
        h = next;
        ++depth;
        ASSERT_LE(depth, MovieInstance::kMaxNesting);
    }
    EXPECT_EQ(depth, MovieInstance::kMaxNesting);
}

}  // namespace
}  // namespace timelinetest
