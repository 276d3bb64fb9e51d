// Buttons and button-like clips under the pointer, driven through MoviePlayer
// in stage twips: which object the pointer is over (real hit geometry,
// stacking, masks, visibility, enabled), push and menu capture, clip
// handlers, dragging, listeners and clip events, key conditions, sounds and
// the cursor.
#include <gtest/gtest.h>

#include <QImage>

#include "swf/playback/MoviePlayer.h"
#include "swf/playback/KeyboardFocus.h"
#include "swf/playback/PointerRouter.h"
#include "swf/sound/Mixer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/ButtonMovie.h"
#include "tests/support/SwfBuilder.h"
#include "tests/support/SwfBuilderSound.h"

using namespace swftest;
using Lines = std::vector<std::string>;
namespace bc = swf::button_condition;
namespace bf = swf::button_flag;

namespace {

// Bits of the clip-event mask passed to clipActionRecord; only these three events are used below.
constexpr uint32_t kEventMouseDown = 1u << 4, kEventKeyDown = 1u << 6, kEventPress = 1u << 10;

// Position and size are in pixels and become twips (× 20); the bounds Rect is ordered xMin, xMax,
// yMin, yMax.
Tag square(uint16_t id, swf::Rgba colour, int x, int y, int w, int h) {
    ShapeBuilder s;
    s.setStyles(0, s.addFill(solidFill(colour)), 0).rect(x * 20, y * 20, w * 20, h * 20);
    return defineShape(id, 3, swf::Rect{x * 20, (x + w) * 20, y * 20, (y + h) * 20}, s);
}

// Places `id` at pixel (x, y) under `name`, attaching clip event handlers when `clipActions` is
// given.
Tag placeAt(uint16_t id, uint16_t depth, const std::string& name, int x = 0, int y = 0,
          std::optional<Bytes> clipActions = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    p.name = name;
    p.matrix = swf::Matrix::translate(x * 20, y * 20);
    p.clipActions = std::move(clipActions);
    return placeObject2(p);
}

// obj.name = function () { body }
Actions& handler(Actions& a, const std::string& object, const std::string& name, const Actions& body) {
    // Pushes the object, the member name and an anonymous function built from `body`; SetMember
    // then stores the function on the object.
    return a.getVar(object).push(name).function("", {}, body).op(Actions::SetMember);
}

// A button with the given hit-area shape and one traced action per condition.
Tag tracingButton(uint16_t id, uint16_t hitShape, const std::vector<std::pair<uint16_t, std::string>>& traces,
                  bool menu = false) {
    std::vector<ButtonActionDesc> actions;
    for (const auto& [condition, text] : traces) actions.push_back({condition, Actions().trace(text).bytes()});
    // The single record uses `hitShape` at depth 1 for all four states, so the same shape is drawn
    // and hit-tested. Each condition's action traces its own text.
    return defineButton2(id, menu, {{bf::Up | bf::Over | bf::Down | bf::HitTest, hitShape, 1, {}, {}}}, actions);
}

MovieBuilder routingStage() {
    MovieBuilder m;
    m.version(8).stageSizePixels(200, 100).frameRate(12).background({255, 255, 255, 255});
    return m;
}

class PointerRouting : public ::testing::Test {
protected:
    // The trace sink is set again on every load. An ASSERT failure here returns only from this
    // helper, not from the calling test.
    void load(const Bytes& movie) {
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        ASSERT_TRUE(player.loadBytes(movie).ok());
    }
    // Tests speak in stage pixels; the player takes twips.
    void moveTo(double x, double y) { player.mouseMove({x * 20, y * 20}); }
    void press(double x, double y) {
        moveTo(x, y);
        player.mouseDown();
    }
    void release(double x, double y) {
        moveTo(x, y);
        player.mouseUp();
    }
    QColor pixel(int x, int y) {
        QImage image(200, 100, QImage::Format_RGB32);
        player.render(image);
        return image.pixelColor(x, y);
    }
    // Returns the lines traced so far and empties the list, so each check sees only new output.
    Lines takeLines() { return std::exchange(lines, {}); }

    swf::MoviePlayer player;
    Lines lines;
};

}  // namespace

TEST_F(PointerRouting, HitAreaIsTheShapeNotItsBox) {
    // Hit area: the triangle (0,0) (40,0) (0,40) pixels, placed at (20, 20).
    ShapeBuilder tri;
    // 800 twips is 40 px, so the hit area is the right triangle with legs of 40 px.
    tri.setStyles(0, tri.addFill(solidFill({0, 0, 0, 255})), 0).moveTo(0, 0).lineTo(800, 0).lineTo(0, 800).lineTo(0, 0);
    MovieBuilder m = routingStage();
    m.add(defineShape(1, 3, swf::Rect{0, 800, 0, 800}, tri));
    m.add(tracingButton(10, 1, {{bc::IdleToOverUp, "over"}})).add(placeAt(10, 1, "b", 20, 20)).add(showFrame());
    load(m.build());
    // All of these lie in the button's bounding box except (10, 10) and (61, 21). For example,
    // (45, 45) gives 25 + 25 = 50, which is in the box but outside the triangle. (38, 38) gives 18
    // + 18 = 36 and is inside it.
    const std::pair<double, double> points[] = {{22, 22}, {45, 45}, {55, 23}, {23, 55}, {38, 38}, {10, 10}, {61, 21}};
    for (const auto& [x, y] : points) {
        const double lx = x - 20, ly = y - 20;
        const bool inside = lx >= 0 && ly >= 0 && lx + ly < 40;  // from the triangle's definition
        moveTo(x, y);
        EXPECT_EQ(player.cursorWanted() == swf::CursorShape::Hand, inside) << x << "," << y;
        moveTo(150, 90);  // away, so every point starts from idle
    }
}

TEST_F(PointerRouting, TheTopmostVisibleEnabledButtonGetsThePointer) {
    struct Case {
        const char* name;
        Actions setup;
        Lines expected;
    };
    // Each case's setup script runs on frame 1, before any pointer input.
    Case cases[] = {
        {"both", Actions(), {"press upper"}},
        {"upper hidden", Actions().setMember("upper", "_visible", false), {"press lower"}},
        {"upper disabled", Actions().setMember("upper", "enabled", false), {"press lower"}},
        {"both disabled", Actions().setMember("upper", "enabled", false).setMember("lower", "enabled", false), {}},
    };
    for (const Case& c : cases) {
        MovieBuilder m = routingStage();
        m.add(square(1, {0, 0, 0, 255}, 0, 0, 40, 40));
        m.add(tracingButton(10, 1, {{bc::OverUpToOverDown, "press lower"}}));
        m.add(tracingButton(11, 1, {{bc::OverUpToOverDown, "press upper"}}));
        // Lower covers x 20..60 and upper x 40..80, both y 20..60. At (50, 30) both overlap, and
        // depth 2 puts upper on top.
        m.add(placeAt(10, 1, "lower", 20, 20)).add(placeAt(11, 2, "upper", 40, 20));
        m.add(doAction(c.setup.bytes())).add(showFrame());
        // The same player is loaded again for each case, so old lines are cleared first.
        lines.clear();
        load(m.build());
        press(50, 30);  // where both overlap
        player.mouseUp();
        EXPECT_EQ(takeLines(), c.expected) << c.name;
    }
}

TEST_F(PointerRouting, AMaskLimitsWhereTheButtonsUnderItCanBeHit) {
    MovieBuilder m = routingStage();
    // Shape 2 is the left half, 50 px wide, of the button's 100 px square.
    m.add(square(1, {0, 0, 0, 255}, 0, 0, 100, 100)).add(square(2, {0, 0, 0, 255}, 0, 0, 50, 100));
    m.add(tracingButton(10, 1, {{bc::IdleToOverUp, "over"}}));
    Place mask;
    mask.depth = 1;
    mask.characterId = 2;
    // With clipDepth 2 the object at depth 1 masks depth 2, where the button sits.
    mask.clipDepth = 2;
    m.add(placeObject2(mask)).add(placeAt(10, 2, "b")).add(showFrame());
    load(m.build());
    moveTo(70, 50);  // on the button, outside the mask
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Arrow);
    moveTo(30, 50);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Hand);
    // Only one "over": the move outside the mask produced no rollover at all.
    EXPECT_EQ(takeLines(), Lines{"over"});
}

TEST_F(PointerRouting, APushButtonKeepsThePressedPointer) {
    MovieBuilder m = routingStage();
    m.add(buttonMovieDefinitions());
    std::vector<ButtonActionDesc> actions;
    for (auto [condition, text] : std::vector<std::pair<uint16_t, std::string>>{
             {bc::OverUpToOverDown, "press"}, {bc::OverDownToOutDown, "dragOut"}, {bc::OutDownToOverDown, "dragOver"},
             {bc::OutDownToIdle, "releaseOutside"}, {bc::OverDownToOverUp, "release"}})
        actions.push_back({condition, Actions().trace(text).bytes()});
    // Up and HitTest share shape 1, Over uses shape 2 and Down shape 3. The pixel checks below
    // tell the states apart by colour.
    m.add(defineButton2(11, false,
                        {{bf::Up | bf::HitTest, 1, 1, {}, {}}, {bf::Over, 2, 1, {}, {}}, {bf::Down, 3, 1, {}, {}}},
                        actions));
    // At (20, 30) the button covers (40, 50); (150, 50) lies outside it.
    m.add(placeAt(11, 1, "b", 20, 30)).add(showFrame());
    load(m.build());
    using namespace buttonmovie;
    EXPECT_EQ(pixel(40, 50), QColor(255, 0, 0));
    press(40, 50);
    EXPECT_EQ(pixel(40, 50), QColor(0, 0, 255));
    moveTo(150, 50);
    // While the press is held outside, the button shows its Over record instead of Up.
    EXPECT_EQ(pixel(40, 50), QColor(0, 255, 0));  // still captured: drawn raised
    moveTo(40, 50);
    moveTo(150, 50);
    player.mouseUp();
    EXPECT_EQ(pixel(40, 50), QColor(255, 0, 0));
    EXPECT_EQ(takeLines(), (Lines{"press", "dragOut", "dragOver", "dragOut", "releaseOutside"}));
    // A push button is taken only by a press that begins over it, so this release traces nothing.
    press(150, 50);  // a press elsewhere does not take the button
    release(40, 50);
    EXPECT_EQ(takeLines(), Lines{});
}

TEST_F(PointerRouting, MenuButtonsTakeAPressThatBeganElsewhere) {
    struct Case {
        bool menu;
        Lines expected;
    };
    // A menu button hands the held press over: A goes idle and B rolls over while down. A push
    // button keeps it on A until release outside.
    const Case cases[] = {
        {true, {"A press", "A out", "B over", "B release"}},
        {false, {"A press", "A dragOut", "A releaseOutside"}},
    };
    for (const Case& c : cases) {
        MovieBuilder m = routingStage();
        m.add(square(1, {0, 0, 0, 255}, 0, 0, 40, 40));
        m.add(tracingButton(10, 1,
                            {{bc::OverUpToOverDown, "A press"}, {bc::OverDownToIdle, "A out"},
                             {bc::OverDownToOutDown, "A dragOut"}, {bc::OutDownToIdle, "A releaseOutside"}},
                            c.menu));
        m.add(tracingButton(11, 1, {{bc::IdleToOverDown, "B over"}, {bc::OverDownToOverUp, "B release"}}, c.menu));
        // A spans x 0..40 and B x 100..140.
        m.add(placeAt(10, 1, "a", 0, 0)).add(placeAt(11, 2, "b", 100, 0)).add(showFrame());
        lines.clear();
        load(m.build());
        press(20, 20);
        release(120, 20);
        EXPECT_EQ(takeLines(), c.expected) << (c.menu ? "menu" : "push");
    }
}

TEST_F(PointerRouting, AClipWithButtonHandlersActsAsAButton) {
    MovieBuilder m = routingStage();
    m.add(square(1, {0, 0, 0, 255}, 0, 0, 40, 40)).add(defineSprite(5, {placeObject(1, 1), showFrame()}));
    m.add(placeAt(5, 1, "c", 20, 20));
    Actions a;
    // Setting any of these handlers by script makes the plain clip hit-testable like a button.
    for (const char* name : {"onPress", "onRelease", "onRollOver", "onRollOut", "onReleaseOutside"})
        handler(a, "c", name, Actions().trace(name));
    m.add(doAction(a.bytes())).add(showFrame());
    load(m.build());
    moveTo(30, 30);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Hand);
    player.mouseDown();
    player.mouseUp();
    moveTo(150, 30);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Arrow);
    press(30, 30);
    release(150, 30);
    // The second press drags out while down: no onRollOut comes, only onReleaseOutside on release.
    EXPECT_EQ(takeLines(), (Lines{"onRollOver", "onPress", "onRelease", "onRollOut", "onRollOver", "onPress",
                                  "onReleaseOutside"}));
}

TEST_F(PointerRouting, OnPressClipEventsAndHitAreaMakeAClipAButton) {
    MovieBuilder m = routingStage();
    m.add(square(1, {0, 0, 0, 255}, 0, 0, 40, 40)).add(defineSprite(5, {placeObject(1, 1), showFrame()}));
    // `c` reacts to press through a clip event; `area` is a plain clip that the script assigns
    // below as c's hitArea.
    m.add(placeAt(5, 1, "c", 20, 20, clipActionRecord({{kEventPress, Actions().trace("on press")}})));
    m.add(placeAt(5, 2, "area", 120, 20));
    m.add(doAction(Actions().setMember("c", "useHandCursor", false).bytes()));
    m.add(doAction(Actions().getVar("c").push("hitArea").getVar("area").op(Actions::SetMember).bytes()));
    m.add(showFrame());
    load(m.build());
    // The press lands on c's own drawing, which no longer counts once hitArea points elsewhere.
    press(30, 30);  // on the clip, but its hit area is elsewhere
    player.mouseUp();
    EXPECT_EQ(takeLines(), Lines{});
    moveTo(130, 30);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Arrow);  // useHandCursor = false
    player.mouseDown();
    // A press over `area` is routed to `c`.
    EXPECT_EQ(takeLines(), Lines{"on press"});
}

TEST_F(PointerRouting, DragFollowsThePointerWithinItsLimitsAndNamesTheDropTarget) {
    auto movie = [](bool stopAtOnce) {
        MovieBuilder m = routingStage();
        m.add(square(1, {0, 0, 0, 255}, 0, 0, 10, 10)).add(defineSprite(5, {placeObject(1, 1), showFrame()}));
        m.add(square(2, {0, 0, 0, 255}, 0, 0, 200, 30)).add(defineSprite(6, {placeObject(2, 1), showFrame()}));
        m.add(placeAt(6, 1, "target", 0, 70)).add(placeAt(5, 2, "c", 50, 50));
        Actions a;
        // c.startDrag(false, 20, 20, 100, 90); when the mouse goes up, trace where c is.
        a.push(90).push(100).push(20).push(20).push(false).method("c", "startDrag", 5).op(Actions::Pop);
        // stopDrag runs right after startDrag, so the clip never follows the pointer.
        if (stopAtOnce) a.push(0).getVar("c").push("stopDrag").op(Actions::CallMethod).op(Actions::Pop);
        handler(a, "c", "onMouseUp",
                Actions().getVar("c").push("_x").op(Actions::GetMember).op(Actions::Trace)
                         .getVar("c").push("_y").op(Actions::GetMember).op(Actions::Trace)
                         .getVar("c").push("_droptarget").op(Actions::GetMember).op(Actions::Trace));
        return m.add(doAction(a.bytes())).add(showFrame()).build();
    };
    load(movie(false));  // the pointer is at (0, 0): the clip keeps its offset from it
    struct Step {
        double x, y;
        Lines expected;
    };
    const Step steps[] = {
        {10, 5, {"60", "55", ""}},
        {100, 95, {"100", "90", "/target"}},  // clamped; the pointer is over the target
        {-50, 0, {"20", "50", ""}},
    };
    for (const Step& s : steps) {
        moveTo(s.x, s.y);
        player.mouseUp();
        EXPECT_EQ(takeLines(), s.expected) << s.x << "," << s.y;
    }
    load(movie(true));
    moveTo(10, 10);
    player.mouseUp();
    EXPECT_EQ(takeLines(), (Lines{"50", "50", ""}));
}

TEST_F(PointerRouting, ListenersAndClipEventsHearMouseAndKeysInOrder) {
    MovieBuilder m = routingStage();
    m.add(square(1, {0, 0, 0, 255}, 0, 0, 10, 10)).add(defineSprite(5, {placeObject(1, 1), showFrame()}));
    // `c` covers only (0..10, 0..10), yet its mouse-down clip event still fires for the press at
    // (100, 50).
    m.add(placeAt(5, 1, "c", 0, 0,
                clipActionRecord({{kEventMouseDown, Actions().trace("clip mouseDown")},
                                  {kEventKeyDown, Actions().push(0).push("Key").op(Actions::GetVariable)
                                                 .push("getCode").op(Actions::CallMethod).op(Actions::Trace)}})));
    Actions a;
    // l = new Object(), with no constructor arguments.
    a.push("l").push(0).push("Object").op(Actions::NewObject).op(Actions::SetVariable);
    handler(a, "l", "onMouseDown", Actions().trace("listener down"));
    handler(a, "l", "onMouseUp", Actions().trace("listener up"));
    // The wheel handler traces the delta it receives, here 3.
    a.getVar("l").push("onMouseWheel").function("", {"delta"}, Actions().getVar("delta").op(Actions::Trace))
        .op(Actions::SetMember);
    handler(a, "l", "onKeyUp", Actions().trace("key up"));
    a.getVar("l").method("Mouse", "addListener", 1).op(Actions::Pop);
    // The same object listens to both Mouse and Key.
    a.getVar("l").method("Key", "addListener", 1).op(Actions::Pop);
    m.add(doAction(a.bytes())).add(showFrame());
    load(m.build());
    press(100, 50);
    player.mouseUp();
    player.wheel(3);
    player.keyDown(65, u'a');
    player.keyUp(65);
    // The clip event comes before the listener. The key-down clip event traces Key.getCode(),
    // which gives 65.
    EXPECT_EQ(takeLines(), (Lines{"clip mouseDown", "listener down", "listener up", "3", "65", "key up"}));
}

TEST_F(PointerRouting, KeyConditionsOfButtonsRunOnKeyDown) {
    MovieBuilder m = routingStage();
    m.add(square(1, {0, 0, 0, 255}, 0, 0, 10, 10));
    // A key condition is a key value shifted by KeyPressShift: the character 'a' for a letter, and
    // 1, which the cases below match to the Left key.
    m.add(tracingButton(10, 1, {{uint16_t('a' << bc::KeyPressShift), "key a"}, {uint16_t(1 << bc::KeyPressShift), "left"}}));
    // The button is far from the pointer; key conditions do not need the pointer over it.
    m.add(placeAt(10, 1, "b", 150, 80)).add(showFrame());
    load(m.build());
    struct Case {
        int code;
        char16_t ascii;
        Lines expected;
    };
    // 'A' does not match the 'a' condition, and 'b' has none, so both trace nothing.
    const Case cases[] = {{swf::key::Left, 0, {"left"}}, {65, u'a', {"key a"}}, {65, u'A', {}}, {66, u'b', {}}};
    for (const Case& c : cases) {
        player.keyDown(c.code, c.ascii);
        player.keyUp(c.code);
        EXPECT_EQ(takeLines(), c.expected) << c.code;
    }
}

TEST_F(PointerRouting, ButtonSoundsReachTheMixer) {
    auto tone = [](uint16_t id) {
        // One second of a 440 Hz sine at half amplitude, as 16-bit little-endian mono PCM.
        return defineSound(id, soundFormatByte(swf::SoundCoding::PcmLittleEndian, 3, true, false), 44100,
                           pcm16Bytes(sineSamples(440, 44100, 44100, 1, 0.5)));
    };
    MovieBuilder m = routingStage();
    m.add(buttonMovieDefinitions()).add(tone(20)).add(tone(21));
    // Four entries, one per transition. Only the second (sound 20) and third (sound 21) are set;
    // the checks below show 20 playing on rollover and 21 on press.
    m.add(defineButtonSound(buttonmovie::kButtonId,
                            {ButtonSoundEntry{}, std::make_pair(uint16_t{20}, swf::SoundInfo{}),
                             std::make_pair(uint16_t{21}, swf::SoundInfo{}), ButtonSoundEntry{}}));
    m.add(placeAt(buttonmovie::kButtonId, 1, "b", 20, 30)).add(showFrame());
    load(m.build());
    EXPECT_FALSE(player.mixer()->isSoundPlaying(20));
    moveTo(40, 50);
    EXPECT_TRUE(player.mixer()->isSoundPlaying(20));
    EXPECT_FALSE(player.mixer()->isSoundPlaying(21));
    player.mouseDown();
    EXPECT_TRUE(player.mixer()->isSoundPlaying(21));
}

TEST_F(PointerRouting, ASpriteShownByAButtonAnimates) {
    MovieBuilder m = routingStage();
    m.add(square(1, {255, 0, 0, 255}, 0, 0, 40, 40)).add(square(2, {0, 255, 0, 255}, 0, 0, 40, 40));
    // The sprite shows the red square on frame 1 and swaps it for the green one on frame 2.
    m.add(defineSprite(5, {placeObject(1, 1), showFrame(), removeObject2(1), placeObject(2, 1), showFrame()}));
    // The button's only record uses sprite 5 for both its look and its hit area.
    m.add(defineButton2(10, false, {{bf::Up | bf::HitTest, 5, 1, {}, {}}}));
    m.add(placeAt(10, 1, "b", 20, 20)).add(showFrame());
    load(m.build());
    EXPECT_EQ(pixel(30, 30), QColor(255, 0, 0));
    // Playing a frame advances the sprite inside the button.
    player.playFrames(1);
    EXPECT_EQ(pixel(30, 30), QColor(0, 255, 0));
    moveTo(30, 30);  // its first frame is its hit area
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Hand);
}

TEST_F(PointerRouting, AButtonMovingUnderAStillPointerIsRolledOver) {
    MovieBuilder m = routingStage();
    m.add(buttonMovieDefinitions());
    m.add(tracingButton(11, 1, {{bc::IdleToOverUp, "rollOver"}}));
    m.add(placeAt(11, 1, "b", 120, 30)).add(showFrame());
    Place move;
    move.depth = 1;
    move.move = true;
    // 400 and 600 twips move b to (20, 30) px, under the pointer already resting at (40, 50).
    move.matrix = swf::Matrix::translate(400, 600);
    // Stop keeps the main timeline on frame 2, where the button has moved.
    m.add(placeObject2(move)).add(doAction(Actions().op(Actions::Stop).bytes())).add(showFrame());
    load(m.build());
    moveTo(40, 50);
    EXPECT_EQ(takeLines(), Lines{});
    player.playFrames(1);
    // The rollover comes from the frame advance alone, with no pointer event.
    EXPECT_EQ(takeLines(), Lines{"rollOver"});
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Hand);
}

TEST_F(PointerRouting, CursorFollowsUseHandCursorAndMouseHide) {
    load(buttonMovie());
    moveTo(40, 50);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Hand);
    load(buttonMovie({doAction(Actions().setMember("btn", "useHandCursor", false).bytes())}));
    moveTo(41, 50);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Arrow);
    load(buttonMovie({doAction(Actions().method("Mouse", "hide", 0).op(Actions::Pop).bytes())}));
    moveTo(42, 50);
    EXPECT_EQ(player.cursorWanted(), swf::CursorShape::Hidden);
}

TEST_F(PointerRouting, FocusCanListTheButtonsWithTheirStageBounds) {
    load(buttonMovie());
    ASSERT_NE(player.pointerRouter(), nullptr);
    const auto buttons = player.pointerRouter()->focusableButtons();
    ASSERT_EQ(buttons.size(), 1u);
    // The expected bounds are in twips: x 400..1200 and y 600..1400, that is 20..60 by 30..70 px.
    EXPECT_DOUBLE_EQ(buttons[0].stageBounds.xMin, 400);
    EXPECT_DOUBLE_EQ(buttons[0].stageBounds.xMax, 1200);
    EXPECT_DOUBLE_EQ(buttons[0].stageBounds.yMin, 600);
    EXPECT_DOUBLE_EQ(buttons[0].stageBounds.yMax, 1400);
}

TEST_F(PointerRouting, AMovieWithoutButtonsOrScriptsLeavesItsEventsQueued) {
    load(routingStage().add(square(1, {0, 0, 0, 255}, 0, 0, 10, 10)).add(placeObject(1, 1)).add(showFrame()).build());
    // Nothing in this movie can react to the pointer, so no router exists.
    EXPECT_EQ(player.pointerRouter(), nullptr);
    moveTo(5, 5);
    player.mouseDown();
    // Both the move and the press stay in the input queue.
    EXPECT_EQ(player.input().queuedEvents(), 2u);
}

// Tab gives a button the keyboard focus; keys then reach its onKeyDown and
// onKeyUp, and Enter presses it as a click would.
TEST_F(PointerRouting, AFocusedButtonHearsKeysAndEnterPressesIt) {
    MovieBuilder m = routingStage();
    m.add(square(1, {0, 0, 0, 255}, 0, 0, 40, 40)).add(tracingButton(2, 1, {{bc::OverDownToOverUp, "released"}}));
    m.add(placeAt(2, 1, "b", 20, 20));
    Actions a;
    handler(a, "b", "onKeyDown", Actions().trace("key down"));
    handler(a, "b", "onKeyUp", Actions().trace("key up"));
    m.add(doAction(a.bytes())).add(showFrame());
    load(m.build());
    // Key code 9 is Tab.
    player.keyDown(9, 0);  // Tab
    player.keyUp(9);
    ASSERT_NE(player.keyboardFocus(), nullptr);
    ASSERT_TRUE(player.keyboardFocus()->focus());
    takeLines();
    player.keyDown(65, u'a');
    player.keyUp(65);
    EXPECT_EQ(takeLines(), (Lines{"key down", "key up"}));
    // Enter (13) acts as a click on the focused button, so its release action should trace
    // "released".
    player.keyDown(13, u'\r');
    const Lines afterEnter = takeLines();
    EXPECT_NE(std::find(afterEnter.begin(), afterEnter.end(), "released"), afterEnter.end());
}
