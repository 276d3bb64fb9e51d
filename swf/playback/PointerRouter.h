#pragma once
// Takes the input events of one movie to what reacts to them: finds the
// topmost active button (or button-like clip) under the pointer, lets every
// live button's tracker see each move, press and release, runs the actions,
// handlers and sounds the transitions ask for, feeds key presses to button
// key conditions, keeps a dragged clip under the pointer, and tells the
// input state which cursor the movie wants. Scripts' clip events and
// Mouse/Key listeners get the same events, in order.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "swf/input/ButtonInstance.h"
#include "swf/input/InputState.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

class ScriptRunner;
class MovieSound;

class PointerRouter {
public:
    // `scripts` and `sound` may be null (a movie without scripts, no sound stage).
    PointerRouter(MovieInstance& instance, InputState& input, ScriptRunner* scripts, MovieSound* sound);

    // Handles the events in the order they came (from InputState::takeEvents).
    void handle(const std::vector<InputEvent>& events);
    // After a frame: things may have moved under a still pointer, and a
    // dragged clip follows it.
    void afterFrame();

    // The object the pointer is over (a button or a button-like clip), if any.
    ObjectHandle over() const { return over_; }

    // Buttons and button-like clips, back to front, with their stage bounds:
    // what keyboard focus can visit.
    struct Focusable {
        ObjectHandle handle;
        Bounds stageBounds;
    };
    std::vector<Focusable> focusableButtons();
    // Enter or Space on a focused button: it is pressed and released as if
    // clicked, and left in the state the pointer gives it.
    void pressByKey(ObjectHandle button);

private:
    enum class Pointer : uint8_t { Move, Press, Release };
    void pointer(Pointer kind, Point stage, bool inside);
    void react(ObjectHandle h, bool over, Pointer kind, bool readMenuFlag);
    void keyToButtons(const InputEvent& e);
    void runReaction(ObjectHandle button, const ButtonReaction& reaction);
    MovieInstance::PointerRole roleOf(ObjectHandle h);
    void updateCursor();
    void finish();  // after a batch of events

    MovieInstance& instance_;
    InputState& input_;
    ScriptRunner* scripts_;
    MovieSound* sound_;
    ObjectHandle over_;
    bool inside_ = false;
    Point position_;
    // Button-like clips the pointer has met, with their trackers.
    struct ClipTracker {
        ObjectHandle handle;
        ButtonTracker tracker;
    };
    std::unordered_map<uint64_t, ClipTracker> clips_;
};

}  // namespace swf
