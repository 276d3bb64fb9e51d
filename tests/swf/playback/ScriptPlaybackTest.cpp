// Movies with ActionScript played through MoviePlayer: what their scripts
// trace, in which order, and what they leave on the stage.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>

#include "swf/playback/MoviePlayer.h"
#include "swf/avm1/Vm.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;
using Lines = std::vector<std::string>;

namespace {

constexpr uint32_t kEventLoad = 1u << 0, kEventEnterFrame = 1u << 1;

// Wraps the assembled action bytes in a DoAction tag, so they run when playback reaches the frame
// the tag sits in.
Tag scriptTag(const Actions& a) { return doAction(a.bytes()); }

// Every movie here starts from this stage: SWF version 8, 100 x 80 pixels, 12 frames a second,
// opaque white. The drawing test depends on that size and on white showing wherever nothing is
// drawn.
MovieBuilder playbackStage() {
    MovieBuilder m;
    m.version(8).stageSizePixels(100, 80).frameRate(12).background({255, 255, 255, 255});
    return m;
}

// Writes an ExportAssets body with a count of one, then the character id and its name. That name
// is the string the class test passes to registerClass and attachMovie.
Tag exportAssets(uint16_t id, const std::string& name) {
    ByteWriter w;
    w.u16(1).u16(id).str(name);
    return rawTag(tagcode::ExportAssets, w.take());
}

// Places a character with an instance name, so scripts can reach it by that name. Passing no
// clipActions leaves the placement without event handlers.
Tag placeNamed(uint16_t id, uint16_t depth, const std::string& name, std::optional<Bytes> clipActions = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    p.name = name;
    p.clipActions = std::move(clipActions);
    return placeObject2(p);
}

class ScriptPlayback : public ::testing::Test {
protected:
    // The trace sink is installed before loadBytes because loading already runs the first frame's
    // actions. The first test expects "frame 1" immediately after load.
    void load(const Bytes& movie) {
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        ASSERT_TRUE(player.loadBytes(movie).ok());
    }
    swf::MoviePlayer player;
    Lines lines;
};

}  // namespace

// The trace shows how playback advances. Load runs frame 1, and three played frames go to 2, then
// 3, then wrap back to 1, giving four lines.
TEST_F(ScriptPlayback, EachFrameRunsItsActionsAndTheTimelineLoops) {
    MovieBuilder m = playbackStage();
    for (int f = 1; f <= 3; ++f) m.add(scriptTag(Actions().trace("frame " + std::to_string(f)))).add(showFrame());
    load(m.build());
    EXPECT_EQ(lines, Lines{"frame 1"});
    player.playFrames(3);
    EXPECT_EQ(lines, (Lines{"frame 1", "frame 2", "frame 3", "frame 1"}));
}

TEST_F(ScriptPlayback, GotoAndPlayFromAScriptRunsTheTargetFramesActions) {
    MovieBuilder m = playbackStage();
    // The pushed 3 is the target of the goto, and true means play on after it. Frame 1 jumps
    // straight to the third frame, so "two" is never traced.
    m.add(scriptTag(Actions().trace("one").push(3).gotoFrame2(true))).add(showFrame());
    m.add(scriptTag(Actions().trace("two"))).add(showFrame());
    m.add(scriptTag(Actions().trace("three").op(Actions::Stop))).add(showFrame());
    load(m.build());
    EXPECT_EQ(lines, (Lines{"one", "three"}));
    player.playFrames(2);  // stopped on the third frame by its own script
    EXPECT_EQ(lines, (Lines{"one", "three"}));
    // The third frame's own stop holds, so playing two more frames adds nothing and the zero-based
    // current frame stays 2.
    EXPECT_EQ(player.currentFrame(), 2u);
}

TEST_F(ScriptPlayback, StopOnTheMainTimelineLeavesAClipAnimating) {
    MovieBuilder m = playbackStage();
    // The sprite has its own two-frame timeline that alternates between "clip a" and "clip b"
    // regardless of the main timeline.
    m.add(defineSprite(2, {scriptTag(Actions().trace("clip a")), showFrame(), scriptTag(Actions().trace("clip b")),
                           showFrame()}));
    // The clip is placed in the same frame whose script stops the main timeline, so "main 2" is
    // never traced.
    m.add(placeNamed(2, 1, "clip")).add(scriptTag(Actions().op(Actions::Stop))).add(showFrame());
    m.add(scriptTag(Actions().trace("main 2"))).add(showFrame());
    load(m.build());
    player.playFrames(2);  // starts playback as the shell does; the script's stop holds
    EXPECT_FALSE(player.isPlaying());
    // The movie reports that it is not playing, yet it still has a next frame time, because the
    // placed clip keeps animating.
    EXPECT_TRUE(player.nextFrameTime().has_value());
    EXPECT_EQ(lines, (Lines{"clip a", "clip b", "clip a"}));
    EXPECT_EQ(player.currentFrame(), 0u);
}

TEST_F(ScriptPlayback, ClipEventsAndOnEnterFrameRunChildrenFirst) {
    const Bytes innerEvents = clipActionRecord(
        {{kEventLoad, Actions().trace("inner load")}, {kEventEnterFrame, Actions().trace("inner enterFrame")}});
    const Bytes outerEvents = clipActionRecord(
        {{kEventLoad, Actions().trace("outer load")}, {kEventEnterFrame, Actions().trace("outer enterFrame")}});
    MovieBuilder m = playbackStage();
    // Sprite 2 is an empty one-frame clip; sprite 3 places it as "inner", and the main timeline
    // places sprite 3 as "outer".
    m.add(defineSprite(2, {showFrame()}));
    m.add(defineSprite(3, {placeNamed(2, 1, "inner", innerEvents), showFrame()}));
    m.add(placeNamed(3, 1, "outer", outerEvents));
    // outer.onEnterFrame = function () { trace("outer onEnterFrame"); }; stop();
    m.add(scriptTag(Actions()
                     .getVar("outer")
                     .push("onEnterFrame")
                     .function("", {}, Actions().trace("outer onEnterFrame"))
                     .op(Actions::SetMember)
                     .op(Actions::Stop)));
    m.add(showFrame());
    load(m.build());
    // Load events are traced outer first, then inner.
    EXPECT_EQ(lines, (Lines{"outer load", "inner load"}));
    lines.clear();
    player.playFrames(1);
    // On a frame tick the order is reversed: inner's enterFrame runs, then outer's enterFrame,
    // then the onEnterFrame function set by the script. All of them still run after the main
    // timeline's stop.
    EXPECT_EQ(lines, (Lines{"inner enterFrame", "outer enterFrame", "outer onEnterFrame"}));
}

// What an ActionScript 2 compiler emits for two classes in a package, the
// subclass registered for an exported symbol, then attachMovie of it.
TEST_F(ScriptPlayback, RegisteredClassHierarchyConstructsAttachedClips) {
    // This code runs from a DoInitAction for sprite 2. Classes and the registration therefore
    // exist before the frame's DoAction calls attachMovie.
    Actions classes;
    // _global.shapes = new Object();
    classes.getVar("_global").push("shapes").push(0).push("Object").op(Actions::NewObject).op(Actions::SetMember);
    // _global.shapes.Shape = function () { trace("Shape ctor"); };
    classes.getVar("_global").push("shapes").op(Actions::GetMember).push("Shape");
    classes.function("", {}, Actions().trace("Shape ctor")).op(Actions::SetMember);
    // shapes.Shape.prototype.describe = function () { return "shape"; };
    classes.getVar("shapes").push("Shape").op(Actions::GetMember).push("prototype").op(Actions::GetMember);
    classes.push("describe").function("", {}, Actions().push("shape").op(Actions::Return)).op(Actions::SetMember);
    // _global.shapes.Circle = function () { super(); trace("Circle ctor " + this._name); };
    Actions circle;
    // super() with zero arguments: CallMethod with an undefined method name calls the super object
    // itself. Its result is popped.
    circle.push(0).getVar("super").pushUndefined().op(Actions::CallMethod).op(Actions::Pop);
    // this._name is the instance name given by attachMovie, so the expected line is "Circle ctor
    // c1".
    circle.push("Circle ctor ").getVar("this").push("_name").op(Actions::GetMember).op(Actions::Add2).op(Actions::Trace);
    classes.getVar("_global").push("shapes").op(Actions::GetMember).push("Circle");
    classes.function("", {}, circle).op(Actions::SetMember);
    // shapes.Circle extends shapes.Shape
    classes.getVar("shapes").push("Circle").op(Actions::GetMember);
    // Extends pops the superclass, then the subclass, and makes Circle.prototype inherit from
    // Shape.prototype. Circle's describe can then reach Shape's through super.
    classes.getVar("shapes").push("Shape").op(Actions::GetMember).op(Actions::Extends);
    // shapes.Circle.prototype.describe = function () { return "circle<" + super.describe() + ">"; };
    Actions describe;
    describe.push("circle<").push(0).getVar("super").push("describe").op(Actions::CallMethod).op(Actions::Add2);
    describe.push(">").op(Actions::Add2).op(Actions::Return);
    classes.getVar("shapes").push("Circle").op(Actions::GetMember).push("prototype").op(Actions::GetMember);
    classes.push("describe").function("", {}, describe).op(Actions::SetMember);
    // Object.registerClass("CircleSymbol", shapes.Circle);
    classes.getVar("shapes").push("Circle").op(Actions::GetMember).push("CircleSymbol");
    // registerClass links the exported symbol name to shapes.Circle. attachMovie of "CircleSymbol"
    // then runs Circle's constructor, which runs Shape's constructor first.
    classes.method("Object", "registerClass", 2).op(Actions::Pop);

    Actions main;
    // Arguments are pushed last to first: depth 1, instance name "c1", symbol name. The call's
    // result is discarded.
    main.push(1).push("c1").push("CircleSymbol").method("_root", "attachMovie", 3).op(Actions::Pop);
    main.push(0).method("c1", "describe", 0).op(Actions::Trace);
    // 0x54 is written as a raw opcode. Its result is the "true" that is traced.
    main.getVar("c1").getVar("shapes").push("Circle").op(Actions::GetMember).op(0x54 /* InstanceOf */);
    main.op(Actions::Trace).op(Actions::Stop);

    MovieBuilder m = playbackStage();
    m.add(defineSprite(2, {showFrame()})).add(exportAssets(2, "CircleSymbol"));
    m.add(doInitAction(2, classes.bytes())).add(scriptTag(main)).add(showFrame());
    load(m.build());
    EXPECT_EQ(lines, (Lines{"Shape ctor", "Circle ctor c1", "circle<shape>", "true"}));
}

TEST_F(ScriptPlayback, EndlessLoopEndsWithOneLineAndTheMoviePlaysOn) {
    // With 100 ms allowed, the self-jump is cut off on load. The final check allows at most 3
    // seconds for the whole run.
    player.setScriptTimeLimit(std::chrono::milliseconds(100));
    MovieBuilder m = playbackStage();
    // An ActionJump record is 5 bytes, so an offset of -5 lands back on the jump itself.
    m.add(scriptTag(Actions().trace("before").jump(-5))).add(showFrame());  // jumps to itself
    m.add(scriptTag(Actions().trace("after"))).add(showFrame());
    const auto start = std::chrono::steady_clock::now();
    load(m.build());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "before");
    // The second line is the one report of the cut-off loop. It is a single non-empty line with no
    // newline in it.
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[1].find('\n'), std::string::npos);
    player.playFrames(1);
    EXPECT_EQ(lines.back(), "after");
    EXPECT_EQ(player.currentFrame(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// Limits given to the player reach its scripts: a frame that pushes more
// values than a small stack holds stops there, and the next frame still runs.
TEST(ScriptPlaybackLimits, LimitsGivenToThePlayerBindItsScripts) {
    Actions deep = Actions().trace("before");
    for (int i = 0; i < 40; ++i) deep.push(i);
    deep.trace("all pushed");
    MovieBuilder m = playbackStage();
    m.add(scriptTag(deep)).add(showFrame()).add(scriptTag(Actions().trace("after"))).add(showFrame());
    const Bytes movie = m.build();
    // A limit of 16 is smaller than the 40 pushes, so the frame stops before "all pushed". A zero
    // here leaves the player's default limits in place, and all 40 values fit.
    for (const size_t stack : {size_t(16), size_t(0)}) {
        SCOPED_TRACE(stack);
        swf::MoviePlayer player;
        Lines lines;
        player.setTraceSink([&](std::string_view line) { lines.emplace_back(line); });
        if (stack) {
            swf::avm1::Limits limits;
            limits.maxStack = stack;
            player.setScriptLimits(limits);
        }
        ASSERT_TRUE(player.loadBytes(movie).ok());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "before");
        if (stack) EXPECT_NE(lines[1], "all pushed");
        else EXPECT_EQ(lines[1], "all pushed");
        player.playFrames(1);
        EXPECT_EQ(lines.back(), "after");
    }
}

TEST_F(ScriptPlayback, GotosBouncingBetweenFramesAreCutWithOneLine) {
    MovieBuilder m = playbackStage();
    // Frames 0 and 1 each jump to the other. Nothing is traced by the scripts themselves, so the
    // single expected line is the report that cut the bouncing.
    m.add(scriptTag(Actions().gotoFrame(1))).add(showFrame());
    m.add(scriptTag(Actions().gotoFrame(0))).add(showFrame());
    load(m.build());
    EXPECT_EQ(lines.size(), 1u);
}

// A stopped movie has a timer only while its scripts want ticks.
TEST_F(ScriptPlayback, StoppedMovieHasATimerOnlyWhenScriptsWantTicks) {
    struct Case {
        const char* name;
        Actions code;
        bool wantsTicks;
    };
    // Every case stops the main timeline in frame 1. Only registering onEnterFrame on _root or a
    // setInterval should keep a next frame time.
    const Case cases[] = {
        {"stop alone", Actions().op(Actions::Stop), false},
        {"onEnterFrame",
         Actions().op(Actions::Stop).getVar("_root").push("onEnterFrame").function("", {}, Actions()).op(Actions::SetMember),
         true},
        {"setInterval",
         Actions().op(Actions::Stop).push(100).function("", {}, Actions()).call("setInterval", 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieBuilder m = playbackStage();
        m.add(scriptTag(c.code)).add(showFrame()).add(showFrame());
        swf::MoviePlayer p;
        ASSERT_TRUE(p.loadBytes(m.build()).ok());
        // Even after play(), the frame's stop leaves the movie not playing. The only difference
        // between cases is whether a tick is scheduled.
        p.play();
        EXPECT_FALSE(p.isPlaying());
        EXPECT_EQ(p.nextFrameTime().has_value(), c.wantsTicks);
    }
}

TEST_F(ScriptPlayback, DrawingApiClipIsRendered) {
    // createEmptyMovieClip("d", 1); d.beginFill(0x0000FF, 100); a 40 x 30 box at (20, 20); d._x = 10;
    Actions a;
    // Pushed last to first, this is createEmptyMovieClip("d", 1). The returned clip is popped.
    a.push(1).push("d").method("_root", "createEmptyMovieClip", 2).op(Actions::Pop);
    a.push(100).push(0x0000FF).method("d", "beginFill", 2).op(Actions::Pop);
    a.push(20).push(20).method("d", "moveTo", 2).op(Actions::Pop);
    // The path runs from (20, 20) around a 40 x 30 box back to its start, closing it for the fill.
    const std::pair<int32_t, int32_t> corners[] = {{60, 20}, {60, 50}, {20, 50}, {20, 20}};
    for (auto [x, y] : corners)
        a.push(y).push(x).method("d", "lineTo", 2).op(Actions::Pop);
    a.method("d", "endFill", 0).op(Actions::Pop);
    // Moving d by 10 pixels on x shifts the box to x 30..70.
    a.setMember("d", "_x", 10);
    MovieBuilder m = playbackStage();
    m.add(scriptTag(a)).add(showFrame());
    load(m.build());
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    // The box lands at x 30..70, y 20..50; one pixel around its edge may blend.
    int wrong = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 30 && x < 70 && y >= 20 && y < 50;
            // The one-pixel ring around the box is skipped because antialiasing may blend it with
            // the background.
            const bool edge = x >= 29 && x <= 70 && y >= 19 && y <= 50 && !inside;
            if (edge) continue;
            const QRgb c = image.pixel(x, y);
            const QRgb want = inside ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
            // Each channel may differ by up to 8 from the expected colour before the pixel counts
            // as wrong.
            if (std::abs(qRed(c) - qRed(want)) > 8 || std::abs(qGreen(c) - qGreen(want)) > 8 ||
                std::abs(qBlue(c) - qBlue(want)) > 8)
                ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}
