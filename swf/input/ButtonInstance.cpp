/*
 * Connects a ButtonDefinition to a state tracker. Pointer and key events go to tracker_, which
 * returns the transitions they caused. react then collects the definition's actions and sounds for
 * those transitions and reports whether the shown state changed. shownRecords and hitTest read the
 * definition's records for drawing and hit detection. A null definition is replaced by an empty
 * one, so definition_ is never null.
 */
#include "swf/input/ButtonInstance.h"

#include <algorithm>

namespace swf {

ButtonInstance::ButtonInstance(std::shared_ptr<const ButtonDefinition> definition)
    : definition_(definition ? std::move(definition) : std::make_shared<const ButtonDefinition>()),
      tracker_(definition_->trackAsMenu) {}

// Records are sorted by ascending depth with a stable sort, so records at equal depth keep their
// definition order.
std::vector<const ButtonRecord*> ButtonInstance::shownRecords() const {
    std::vector<const ButtonRecord*> shown;
    const ButtonState state = tracker_.shownState();
    for (const ButtonRecord& r : definition_->records)
        if (r.shownIn(state)) shown.push_back(&r);
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ButtonRecord* a, const ButtonRecord* b) { return a->depth < b->depth; });
    return shown;
}

// With no hit callback nothing is hit. Otherwise each hit-area record is tested with its matrix
// composed onto buttonToStage, and the first hit returns true.
bool ButtonInstance::hitTest(const Matrix& buttonToStage, Point stagePoint, const CharacterHitTest& hit) const {
    if (!hit) return false;
    for (const ButtonRecord& r : definition_->records)
        if (r.inHitArea() && hit(r.characterId, buttonToStage * r.matrix, stagePoint)) return true;
    return false;
}

// Actions are gathered per transition in definition order, so an action matching two transitions
// appears twice. Sound slots with ID 0 are skipped.
ButtonReaction ButtonInstance::react(const ButtonTransitions& transitions, ButtonState before) {
    ButtonReaction out;
    out.transitions = transitions;
    for (const ButtonTransition& t : transitions) {
        for (const ButtonAction& a : definition_->actions)
            if (actionRunsOn(a, t)) out.actions.push_back(&a);
        if (const auto slot = soundSlotOf(t)) {
            const ButtonSound& s = definition_->sound(*slot);
            if (s.soundId != 0) out.sounds.push_back(&s);
        }
    }
    // before was read ahead of the tracker call, so this comparison sees the change the event
    // caused.
    out.stateChanged = tracker_.shownState() != before;
    return out;
}

ButtonReaction ButtonInstance::pointerMoved(bool over) {
    // The state must be read before the tracker call, which updates it.
    const ButtonState before = tracker_.shownState();
    return react(tracker_.pointerMoved(over), before);
}

ButtonReaction ButtonInstance::pointerPressed(bool over) {
    const ButtonState before = tracker_.shownState();
    return react(tracker_.pointerPressed(over), before);
}

ButtonReaction ButtonInstance::pointerReleased(bool over) {
    const ButtonState before = tracker_.shownState();
    return react(tracker_.pointerReleased(over), before);
}

ButtonReaction ButtonInstance::keyPressed(uint8_t buttonKeyCode) {
    const ButtonState before = tracker_.shownState();
    return react(tracker_.keyPressed(buttonKeyCode), before);
}

}  // namespace swf
