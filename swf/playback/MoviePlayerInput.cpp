// MoviePlayer's keyboard and pointer input: the input state scripts and
// buttons read, the keyboard focus, and Key's listeners.

#include "swf/playback/KeyboardFocus.h"
#include "swf/playback/MoviePlayer.h"
#include "swf/playback/ScriptRunner.h"

namespace swf {

void MoviePlayer::mouseDown() {
    input_.mouseDown();
    if (focus_) focus_->mouseDown(input_.mouse(), input_.isDown(key::Shift));
    routeInput();
}

void MoviePlayer::mouseMove(Point stageTwips) {
    input_.mouseMove(stageTwips);
    if (focus_) focus_->mouseMove(stageTwips);
    routeInput();
}

void MoviePlayer::mouseUp() {
    input_.mouseUp();
    if (focus_) focus_->mouseUp();
    routeInput();
}

void MoviePlayer::keyDown(int code, char16_t ascii) {
    input_.keyDown(code, ascii);
    if (focus_) focus_->keyDown(code, ascii, {input_.isDown(key::Shift), input_.isDown(key::Control)});
    routeInput();  // buttons' key conditions, clip events and Key's listeners
    if (scripts_ && focus_ && focus_->focus()) scripts_->focusedKey(focus_->focus(), true);
    syncClock(Clock::now());  // a listener may have started something
}

void MoviePlayer::keyUp(int code) {
    input_.keyUp(code);
    routeInput();
    if (scripts_ && focus_ && focus_->focus()) scripts_->focusedKey(focus_->focus(), false);
    syncClock(Clock::now());
}

void MoviePlayer::textInput(const std::u16string& units) {
    input_.text(units);
    if (focus_) focus_->textInput(units);
    routeInput();
}

void MoviePlayer::setClipboard(Clipboard* clipboard) {
    clipboard_ = clipboard;
    if (focus_) focus_->setClipboard(clipboard);
}

bool MoviePlayer::hasFocusables() const { return focus_ && focus_->hasFocusables(); }

}  // namespace swf
