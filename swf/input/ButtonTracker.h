#pragma once
// What one button does with the pointer: its phase (idle, over and up, over
// and pressed, pressed and dragged outside) and the transitions each pointer
// event fires, under the capture rules of push buttons and menu buttons.
//
// A push button captures the pointer when pressed: dragged outside it stays
// pressed ("out-down", drawn in its over state) until released, and a press
// that began elsewhere leaves it idle. A menu button (trackAsMenu) captures
// nothing: dragged outside it goes idle, and the pointer entering it while
// pressed anywhere makes it pressed.
//
// The caller says for each event whether the pointer is over this button
// (the topmost active button under the pointer); the tracker knows nothing of
// geometry or of other buttons.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "swf/core/Button.h"

namespace swf {

enum class ButtonPhase : uint8_t { Idle, OverUp, OverDown, OutDown };

// The event a transition raises for button event handlers (onRollOver ...).
enum class ButtonEvent : uint8_t { RollOver, RollOut, Press, Release, ReleaseOutside, DragOver, DragOut, KeyPress };

struct ButtonTransition {
    ButtonEvent event = ButtonEvent::RollOver;
    uint16_t condition = 0;  // the button_condition bit; 0 for a key press
    uint8_t keyCode = 0;     // key presses: the button key code (see ButtonKeys.h)
    friend bool operator==(const ButtonTransition&, const ButtonTransition&) = default;
};

// The transitions of one event, in the order they happen.
class ButtonTransitions {
public:
    void push(ButtonTransition t) {
        if (size_ < items_.size()) items_[size_++] = t;
    }
    const ButtonTransition* begin() const { return items_.data(); }
    const ButtonTransition* end() const { return items_.data() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const ButtonTransition& operator[](size_t i) const { return items_[i]; }

private:
    std::array<ButtonTransition, 3> items_{};  // an event fires at most three
    size_t size_ = 0;
};

class ButtonTracker {
public:
    explicit ButtonTracker(bool trackAsMenu = false) : menu_(trackAsMenu) {}

    // Pointer events. `over` is whether the pointer is over this button after
    // the event; a press or release also applies the move that preceded it.
    ButtonTransitions pointerMoved(bool over);
    ButtonTransitions pointerPressed(bool over);
    ButtonTransitions pointerReleased(bool over);
    // A key press for buttons; `buttonKeyCode` as in the condition field.
    ButtonTransitions keyPressed(uint8_t buttonKeyCode) const;

    // Back to idle without firing anything (the button was removed or the
    // pointer was lost, e.g. the window lost the focus while pressed).
    void reset();

    ButtonPhase phase() const { return phase_; }
    ButtonState shownState() const;  // up, over or down as drawn
    bool trackAsMenu() const { return menu_; }
    // Scripts may switch it (trackAsMenu on a button or a button-like clip).
    void setTrackAsMenu(bool on) { menu_ = on; }

private:
    void move(bool over, ButtonTransitions& out);
    void enter(ButtonPhase next, uint16_t condition, ButtonTransitions& out);

    bool menu_;
    ButtonPhase phase_ = ButtonPhase::Idle;
    bool pointerDown_ = false;
};

// The event a condition bit raises.
ButtonEvent eventOfCondition(uint16_t condition);
// Whether the action runs on the transition.
bool actionRunsOn(const ButtonAction& action, const ButtonTransition& t);
// The DefineButtonSound sound a transition plays, if any.
std::optional<ButtonSoundSlot> soundSlotOf(const ButtonTransition& t);

}  // namespace swf
