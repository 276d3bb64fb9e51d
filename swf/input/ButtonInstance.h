#pragma once
// One placed button, as the display list will hold it: its definition, its
// tracker, the records it shows in its current state, its hit test, and what
// a pointer or key event makes it do (actions to run, sounds to start).
// Geometry of the characters inside comes from the caller, so this knows
// nothing of the display list.

#include <functional>
#include <memory>
#include <vector>

#include "swf/core/Button.h"
#include "swf/input/ButtonTracker.h"
#include "swf/input/KeyCodes.h"

namespace swf {

// Whether character `characterId`, drawn with `toStage`, covers `stagePoint`
// (for a shape: shapeContains from HitTest.h).
using CharacterHitTest = std::function<bool(uint16_t characterId, const Matrix& toStage, Point stagePoint)>;

// What one event made the button do, in the order it must be done.
struct ButtonReaction {
    ButtonTransitions transitions;
    std::vector<const ButtonAction*> actions;  // byte code to run, in file order per transition
    std::vector<const ButtonSound*> sounds;    // DefineButtonSound sounds to start
    bool stateChanged = false;                 // the records shown changed: redraw
};

class ButtonInstance {
public:
    explicit ButtonInstance(std::shared_ptr<const ButtonDefinition> definition);

    const ButtonDefinition& definition() const { return *definition_; }
    const ButtonTracker& tracker() const { return tracker_; }

    // The records of the current state, back to front (by depth, then file order).
    std::vector<const ButtonRecord*> shownRecords() const;

    // Whether the hit area covers the point. A button without hit records
    // cannot be hit.
    bool hitTest(const Matrix& buttonToStage, Point stagePoint, const CharacterHitTest& hit) const;

    // `over`: this button is the topmost active one under the pointer.
    ButtonReaction pointerMoved(bool over);
    ButtonReaction pointerPressed(bool over);
    ButtonReaction pointerReleased(bool over);
    ButtonReaction keyPressed(uint8_t buttonKeyCode);
    void reset() { tracker_.reset(); }
    void setTrackAsMenu(bool on) { tracker_.setTrackAsMenu(on); }

private:
    ButtonReaction react(const ButtonTransitions& transitions, ButtonState before);

    std::shared_ptr<const ButtonDefinition> definition_;
    ButtonTracker tracker_;
};

}  // namespace swf
