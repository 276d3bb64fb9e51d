#pragma once
// What the movie knows of the keyboard and the pointer: the keys held down
// (Key.isDown), the last key's code and character (Key.getCode,
// Key.getAscii), the pointer's place on the stage in twips (_xmouse,
// _ymouse), whether its button is held, and the cursor the movie wants.
// Every event is also queued, in order, for the scripts' listeners and the
// buttons; the queue is bounded and drops the oldest events when a host
// stops draining it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/input/KeyCodes.h"

namespace swf {

struct InputEvent {
    enum class Kind : uint8_t { MouseMove, MouseDown, MouseUp, Wheel, KeyDown, KeyUp, Text, MouseLeave };
    Kind kind = Kind::MouseMove;
    Point position;        // stage twips, for pointer events
    int keyCode = 0;       // KeyDown / KeyUp
    char16_t ascii = 0;    // KeyDown and Text: the character typed (a UTF-16 code unit)
    int wheelDelta = 0;    // Wheel: lines, positive away from the user
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// The pointer over the stage: a hand over an active button (unless the
// button's useHandCursor is false), hidden by Mouse.hide(), else the arrow.
enum class CursorShape : uint8_t { Arrow, Hand, Hidden };

class InputState {
public:
    static constexpr size_t kMaxQueuedEvents = 1024;

    void mouseMove(Point stageTwips);
    void mouseLeave();  // the pointer left the view
    void mouseDown();
    void mouseUp();
    void wheel(int delta);
    void keyDown(int code, char16_t ascii);
    void keyUp(int code);
    // Characters typed with no key of their own (an input method's result).
    void text(const std::u16string& units);
    // The view lost the focus: every key counts as released.
    void releaseKeys();

    bool isDown(int code) const { return code > 0 && down_.contains(code); }
    int lastKeyCode() const { return lastCode_; }
    char16_t lastAscii() const { return lastAscii_; }
    Point mouse() const { return mouse_; }
    bool mouseButtonDown() const { return buttonDown_; }

    // Cursor wishes: Mouse.hide()/show(), and whether the pointer is over an
    // active button that shows the hand.
    void setMouseHidden(bool hidden) { hidden_ = hidden; }
    void setOverHandButton(bool over) { overHand_ = over; }
    CursorShape cursor() const;

    // The events since the last call, oldest first.
    std::vector<InputEvent> takeEvents();
    size_t queuedEvents() const { return queue_.size(); }

private:
    void push(InputEvent e);

    KeySet down_;  // codes 1..MaxCode
    int lastCode_ = 0;
    char16_t lastAscii_ = 0;
    Point mouse_;
    bool inside_ = false;
    bool buttonDown_ = false;
    bool hidden_ = false;
    bool overHand_ = false;
    std::deque<InputEvent> queue_;
};

}  // namespace swf
