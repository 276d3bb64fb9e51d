/*
 * Runs a per-button state machine over four phases, driven by pointer moves, presses and releases.
 * Every phase change goes through enter, which records the transition with the event derived from
 * its condition bit. A press or release first applies the move that led to it, so one call can
 * yield several transitions in order. The free functions map a transition to its event, to the
 * actions it runs and to its sound slot.
 */
#include "swf/input/ButtonTracker.h"

namespace swf {

namespace bc = button_condition;

// The event is derived from the condition, so the condition must be a pointer bit; the key code of
// a pointer transition is always 0.
void ButtonTracker::enter(ButtonPhase next, uint16_t condition, ButtonTransitions& out) {
    phase_ = next;
    out.push({eventOfCondition(condition), condition, 0});
}

void ButtonTracker::move(bool over, ButtonTransitions& out) {
    switch (phase_) {
    case ButtonPhase::Idle:
        if (!over) break;
        // From Idle with the pointer over: unpressed goes to OverUp, a menu button under a held
        // pointer goes straight to OverDown.
        if (!pointerDown_) enter(ButtonPhase::OverUp, bc::IdleToOverUp, out);
        else if (menu_) enter(ButtonPhase::OverDown, bc::IdleToOverDown, out);
        // A push button ignores a press that began elsewhere.
        break;
    case ButtonPhase::OverUp:
        if (!over) enter(ButtonPhase::Idle, bc::OverUpToIdle, out);
        break;
    case ButtonPhase::OverDown:
        if (over) break;
        // A menu button does not capture, so dragging out returns it to Idle; a push button stays
        // pressed in OutDown.
        if (menu_) enter(ButtonPhase::Idle, bc::OverDownToIdle, out);
        else enter(ButtonPhase::OutDown, bc::OverDownToOutDown, out);
        break;
    case ButtonPhase::OutDown:
        if (over) enter(ButtonPhase::OverDown, bc::OutDownToOverDown, out);
        break;
    }
}

ButtonTransitions ButtonTracker::pointerMoved(bool over) {
    ButtonTransitions out;
    move(over, out);
    return out;
}

ButtonTransitions ButtonTracker::pointerPressed(bool over) {
    ButtonTransitions out;
    if (pointerDown_) {  // a second press without a release between: only the move counts
        move(over, out);
        return out;
    }
    // The move comes first so the phase matches the pointer. Example: Idle, then a press over the
    // button yields IdleToOverUp (RollOver) and then OverUpToOverDown (Press).
    move(over, out);
    pointerDown_ = true;
    if (phase_ == ButtonPhase::OverUp) enter(ButtonPhase::OverDown, bc::OverUpToOverDown, out);
    return out;
}

ButtonTransitions ButtonTracker::pointerReleased(bool over) {
    ButtonTransitions out;
    move(over, out);
    // A release with no recorded press only moves.
    if (!pointerDown_) return out;
    pointerDown_ = false;
    // Example: OutDown and released away gives ReleaseOutside; released over, the first move
    // enters OverDown (DragOver) and this line adds Release.
    if (phase_ == ButtonPhase::OverDown) enter(ButtonPhase::OverUp, bc::OverDownToOverUp, out);
    else if (phase_ == ButtonPhase::OutDown) enter(ButtonPhase::Idle, bc::OutDownToIdle, out);
    // A push button the pressed pointer crossed without effect is rolled over now.
    move(over, out);
    return out;
}

ButtonTransitions ButtonTracker::keyPressed(uint8_t buttonKeyCode) const {
    ButtonTransitions out;
    // Code 0 marks a key that cannot trigger buttons: nothing fires. The phase is never touched.
    if (buttonKeyCode != 0) out.push({ButtonEvent::KeyPress, 0, buttonKeyCode});
    return out;
}

void ButtonTracker::reset() {
    phase_ = ButtonPhase::Idle;
    pointerDown_ = false;
}

ButtonState ButtonTracker::shownState() const {
    switch (phase_) {
    case ButtonPhase::Idle: return ButtonState::Up;
    case ButtonPhase::OverUp: return ButtonState::Over;
    case ButtonPhase::OverDown: return ButtonState::Down;
    case ButtonPhase::OutDown: return ButtonState::Over;  // still captured, drawn raised
    }
    // Reached only for a value outside the enum.
    return ButtonState::Up;
}

ButtonEvent eventOfCondition(uint16_t condition) {
    switch (condition) {
    case bc::IdleToOverUp: return ButtonEvent::RollOver;
    case bc::OverUpToIdle: return ButtonEvent::RollOut;
    case bc::OverUpToOverDown: return ButtonEvent::Press;
    case bc::OverDownToOverUp: return ButtonEvent::Release;
    case bc::OutDownToIdle: return ButtonEvent::ReleaseOutside;
    case bc::OutDownToOverDown:
    case bc::IdleToOverDown: return ButtonEvent::DragOver;
    case bc::OverDownToOutDown:
    case bc::OverDownToIdle: return ButtonEvent::DragOut;
    // Any condition that is not one of these pointer bits, including 0, maps to KeyPress.
    default: return ButtonEvent::KeyPress;
    }
}

bool actionRunsOn(const ButtonAction& action, const ButtonTransition& t) {
    // Key transitions match by key code alone. Pointer transitions match on a shared condition
    // bit, with the key-press field masked out of both sides.
    if (t.event == ButtonEvent::KeyPress) return t.keyCode != 0 && action.keyCode() == t.keyCode;
    return (action.conditions & t.condition & ~bc::KeyPressMask) != 0;
}

// Only four transitions have a sound slot; drags and release-outside play none.
std::optional<ButtonSoundSlot> soundSlotOf(const ButtonTransition& t) {
    switch (t.condition) {
    case bc::OverUpToIdle: return ButtonSoundSlot::OverUpToIdle;
    case bc::IdleToOverUp: return ButtonSoundSlot::IdleToOverUp;
    case bc::OverUpToOverDown: return ButtonSoundSlot::OverUpToOverDown;
    case bc::OverDownToOverUp: return ButtonSoundSlot::OverDownToOverUp;
    default: return std::nullopt;
    }
}

}  // namespace swf
