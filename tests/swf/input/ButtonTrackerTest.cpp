// The button state machine as tables of pointer events: each row is a
// sequence of events and the transitions it must fire, in order, with the
// phase and drawn state it ends in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "swf/input/ButtonTracker.h"

namespace {

using swf::ButtonPhase;
using swf::ButtonState;
using swf::ButtonTracker;
namespace bc = swf::button_condition;

const char* conditionName(uint16_t c) {
    switch (c) {
    case bc::IdleToOverUp: return "IdleToOverUp";
    case bc::OverUpToIdle: return "OverUpToIdle";
    case bc::OverUpToOverDown: return "OverUpToOverDown";
    case bc::OverDownToOverUp: return "OverDownToOverUp";
    case bc::OverDownToOutDown: return "OverDownToOutDown";
    case bc::OutDownToOverDown: return "OutDownToOverDown";
    case bc::OutDownToIdle: return "OutDownToIdle";
    case bc::IdleToOverDown: return "IdleToOverDown";
    case bc::OverDownToIdle: return "OverDownToIdle";
    default: return "?";
    }
}

// Runs space-separated events: "in"/"out" move the pointer onto or off the
// button, "press"/"release" happen over it, "press-out"/"release-out" away
// from it. Returns the fired conditions, space-separated.
std::string run(ButtonTracker& tracker, const std::string& events) {
    std::istringstream in(events);
    std::string event, fired;
    while (in >> event) {
        swf::ButtonTransitions t;
        if (event == "in") t = tracker.pointerMoved(true);
        else if (event == "out") t = tracker.pointerMoved(false);
        else if (event == "press") t = tracker.pointerPressed(true);
        else if (event == "press-out") t = tracker.pointerPressed(false);
        else if (event == "release") t = tracker.pointerReleased(true);
        else if (event == "release-out") t = tracker.pointerReleased(false);
        else ADD_FAILURE() << "unknown event " << event;
        for (const auto& transition : t) fired += std::string(fired.empty() ? "" : " ") + conditionName(transition.condition);
    }
    return fired;
}

struct Case {
    const char* events;
    const char* fired;
    ButtonPhase phase;
    ButtonState shown;
};

void check(bool menu, const Case& c) {
    ButtonTracker tracker(menu);
    EXPECT_EQ(run(tracker, c.events), c.fired) << (menu ? "menu: " : "push: ") << c.events;
    EXPECT_EQ(tracker.phase(), c.phase) << c.events;
    EXPECT_EQ(tracker.shownState(), c.shown) << c.events;
}

}  // namespace

TEST(ButtonTracker, PushButton) {
    const Case cases[] = {
        {"", "", ButtonPhase::Idle, ButtonState::Up},
        {"in", "IdleToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        {"in out", "IdleToOverUp OverUpToIdle", ButtonPhase::Idle, ButtonState::Up},
        {"in in in", "IdleToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        {"in press", "IdleToOverUp OverUpToOverDown", ButtonPhase::OverDown, ButtonState::Down},
        {"in press release", "IdleToOverUp OverUpToOverDown OverDownToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        // Captured: dragged off it stays pressed and is drawn raised.
        {"in press out", "IdleToOverUp OverUpToOverDown OverDownToOutDown", ButtonPhase::OutDown, ButtonState::Over},
        {"in press out in", "IdleToOverUp OverUpToOverDown OverDownToOutDown OutDownToOverDown", ButtonPhase::OverDown,
         ButtonState::Down},
        {"in press out release-out", "IdleToOverUp OverUpToOverDown OverDownToOutDown OutDownToIdle", ButtonPhase::Idle,
         ButtonState::Up},
        // A press that began elsewhere: crossing the button does nothing until the release.
        {"press-out in out", "", ButtonPhase::Idle, ButtonState::Up},
        {"press-out in release", "IdleToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        // Events that carry a move the tracker did not see: the move comes first.
        {"press", "IdleToOverUp OverUpToOverDown", ButtonPhase::OverDown, ButtonState::Down},
        {"in press release-out", "IdleToOverUp OverUpToOverDown OverDownToOutDown OutDownToIdle", ButtonPhase::Idle,
         ButtonState::Up},
        {"in press out release", "IdleToOverUp OverUpToOverDown OverDownToOutDown OutDownToOverDown OverDownToOverUp",
         ButtonPhase::OverUp, ButtonState::Over},
        // Stray events: a release without a press, a second press.
        {"in release", "IdleToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        {"in press press", "IdleToOverUp OverUpToOverDown", ButtonPhase::OverDown, ButtonState::Down},
    };
    for (const Case& c : cases) check(false, c);
}

TEST(ButtonTracker, MenuButton) {
    const Case cases[] = {
        {"in press release", "IdleToOverUp OverUpToOverDown OverDownToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        // No capture: dragged off, it goes idle and a release outside is not its business.
        {"in press out", "IdleToOverUp OverUpToOverDown OverDownToIdle", ButtonPhase::Idle, ButtonState::Up},
        {"in press out release-out", "IdleToOverUp OverUpToOverDown OverDownToIdle", ButtonPhase::Idle, ButtonState::Up},
        // A press that began elsewhere presses it on entry, and a release there releases it.
        {"press-out in", "IdleToOverDown", ButtonPhase::OverDown, ButtonState::Down},
        {"press-out in release", "IdleToOverDown OverDownToOverUp", ButtonPhase::OverUp, ButtonState::Over},
        {"press-out in out in", "IdleToOverDown OverDownToIdle IdleToOverDown", ButtonPhase::OverDown, ButtonState::Down},
        {"in press out in release", "IdleToOverUp OverUpToOverDown OverDownToIdle IdleToOverDown OverDownToOverUp",
         ButtonPhase::OverUp, ButtonState::Over},
    };
    for (const Case& c : cases) check(true, c);
}

TEST(ButtonTracker, TransitionsNameTheirEventsAndSounds) {
    struct Row {
        uint16_t condition;
        swf::ButtonEvent event;
        std::optional<swf::ButtonSoundSlot> sound;
    };
    using E = swf::ButtonEvent;
    using S = swf::ButtonSoundSlot;
    const Row rows[] = {
        {bc::IdleToOverUp, E::RollOver, S::IdleToOverUp},
        {bc::OverUpToIdle, E::RollOut, S::OverUpToIdle},
        {bc::OverUpToOverDown, E::Press, S::OverUpToOverDown},
        {bc::OverDownToOverUp, E::Release, S::OverDownToOverUp},
        {bc::OutDownToIdle, E::ReleaseOutside, std::nullopt},
        {bc::OverDownToOutDown, E::DragOut, std::nullopt},
        {bc::OverDownToIdle, E::DragOut, std::nullopt},
        {bc::OutDownToOverDown, E::DragOver, std::nullopt},
        {bc::IdleToOverDown, E::DragOver, std::nullopt},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(swf::eventOfCondition(r.condition), r.event) << conditionName(r.condition);
        EXPECT_EQ(swf::soundSlotOf({r.event, r.condition, 0}), r.sound) << conditionName(r.condition);
    }
}

TEST(ButtonTracker, ActionsRunOnTheirConditionsOrTheirKey) {
    const swf::ButtonAction releaseOrKeyA{static_cast<uint16_t>(bc::OverDownToOverUp | ('A' << bc::KeyPressShift)), {}};
    ButtonTracker tracker;
    const auto fired = tracker.pointerPressed(true);  // roll over, press
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_FALSE(swf::actionRunsOn(releaseOrKeyA, fired[0]));
    EXPECT_FALSE(swf::actionRunsOn(releaseOrKeyA, fired[1]));
    const auto released = tracker.pointerReleased(true);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_TRUE(swf::actionRunsOn(releaseOrKeyA, released[0]));

    EXPECT_TRUE(swf::actionRunsOn(releaseOrKeyA, tracker.keyPressed('A')[0]));
    EXPECT_FALSE(swf::actionRunsOn(releaseOrKeyA, tracker.keyPressed('B')[0]));
    EXPECT_TRUE(tracker.keyPressed(0).empty());
    EXPECT_EQ(tracker.phase(), ButtonPhase::OverUp);  // keys do not move the pointer
}

TEST(ButtonTracker, ResetForgetsAPressSilently) {
    ButtonTracker tracker;
    tracker.pointerPressed(true);
    tracker.reset();
    EXPECT_EQ(tracker.phase(), ButtonPhase::Idle);
    EXPECT_EQ(run(tracker, "release"), "IdleToOverUp");
}
