/*
 * Each input call first updates the polled state (keys held, last key, pointer, button) and then
 * queues an event stamped with the current pointer position. The private push merges consecutive
 * moves and drops the oldest events past kMaxQueuedEvents. takeEvents hands over the queue and
 * empties it.
 */
#include "swf/input/InputState.h"

namespace swf {

void InputState::push(InputEvent e) {
    using K = InputEvent::Kind;
    // Moves in a row add nothing but their last position.
    if (e.kind == K::MouseMove && !queue_.empty() && queue_.back().kind == K::MouseMove) {
        queue_.back() = e;
        return;
    }
    if (queue_.size() >= kMaxQueuedEvents) queue_.pop_front();
    queue_.push_back(e);
}

void InputState::mouseMove(Point stageTwips) {
    mouse_ = stageTwips;
    inside_ = true;
    push({InputEvent::Kind::MouseMove, mouse_});
}

void InputState::mouseLeave() {
    // Only one leave is queued until a move sets inside_ again.
    if (!inside_) return;
    inside_ = false;
    push({InputEvent::Kind::MouseLeave, mouse_});
}

void InputState::mouseDown() {
    buttonDown_ = true;
    push({InputEvent::Kind::MouseDown, mouse_});
}

void InputState::mouseUp() {
    buttonDown_ = false;
    push({InputEvent::Kind::MouseUp, mouse_});
}

void InputState::wheel(int delta) {
    if (delta == 0) return;
    InputEvent e{InputEvent::Kind::Wheel, mouse_};
    e.wheelDelta = delta;
    push(e);
}

void InputState::keyDown(int code, char16_t ascii) {
    // Codes of 0 or below are queued and become the last code, but never count as held.
    if (code > 0) down_.insert(code);
    lastCode_ = code;
    lastAscii_ = ascii;
    InputEvent e{InputEvent::Kind::KeyDown, mouse_};
    e.keyCode = code;
    e.ascii = ascii;
    push(e);
}

void InputState::keyUp(int code) {
    if (code > 0) down_.erase(code);
    InputEvent e{InputEvent::Kind::KeyUp, mouse_};
    e.keyCode = code;
    push(e);
}

void InputState::text(const std::u16string& units) {
    for (const char16_t unit : units) {
        lastAscii_ = unit;
        InputEvent e{InputEvent::Kind::Text, mouse_};
        e.ascii = unit;
        push(e);
    }
}

void InputState::releaseKeys() {
    // Each held key gets its own queued KeyUp, in ascending code order, and is erased from down_.
    for (int code = 1; code <= key::MaxCode; ++code)
        if (down_.contains(code)) keyUp(code);
}

CursorShape InputState::cursor() const {
    if (hidden_) return CursorShape::Hidden;
    return overHand_ ? CursorShape::Hand : CursorShape::Arrow;
}

std::vector<InputEvent> InputState::takeEvents() {
    std::vector<InputEvent> out(queue_.begin(), queue_.end());
    queue_.clear();
    return out;
}

}  // namespace swf
