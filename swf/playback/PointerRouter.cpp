/*
 * Turns a batch of input events into button and clip reactions for one movie. handle() sends each
 * event to the scripts and to pointer() or keyToButtons(), then finish() runs the queued scripts
 * and refreshes the cursor. pointer() finds the target under the pointer and calls react() on
 * every live button and tracked clip, non-targets first. Buttons keep their own state, while
 * button-like clips get a ButtonTracker in clips_, created when first met and dropped once their
 * object is gone. Any call into the scripts may change the display list, so handles are looked up
 * again after each such call.
 */
#include "swf/playback/PointerRouter.h"

#include "swf/playback/ScriptRunner.h"
#include "swf/sound/MovieSound.h"
#include "swf/timeline/DisplayObject.h"

namespace swf {

namespace {
// Packs slot and generation into one map key, so an object that reuses a slot gets a different
// key. Example: slot 3, generation 1 gives 0x300000001.
uint64_t keyOf(ObjectHandle h) { return uint64_t(h.slot) << 32 | h.generation; }
}  // namespace

PointerRouter::PointerRouter(MovieInstance& instance, InputState& input, ScriptRunner* scripts, MovieSound* sound)
    : instance_(instance), input_(input), scripts_(scripts), sound_(sound) {}

// Without scripts only real buttons count as interactive; the role's other fields keep their
// defaults.
MovieInstance::PointerRole PointerRouter::roleOf(ObjectHandle h) {
    if (scripts_) return scripts_->pointerRole(h);
    MovieInstance::PointerRole role;
    const DisplayObject* o = instance_.object(h);
    role.interactive = o && o->button;
    return role;
}

void PointerRouter::handle(const std::vector<InputEvent>& events) {
    // An empty batch returns early, so beginInput() is never called without a matching finish().
    if (events.empty()) return;
    if (scripts_) scripts_->beginInput();
    using K = InputEvent::Kind;
    for (const InputEvent& e : events) {
        switch (e.kind) {
        case K::MouseMove:
            // The pointer is routed before the scripts see the move, so roll-over and roll-out
            // transitions come ahead of the script event.
            pointer(Pointer::Move, e.position, true);
            if (scripts_) scripts_->inputEvent(e);
            break;
        // Leaving the view is a move with nothing under the pointer, so the current target rolls
        // out.
        case K::MouseLeave: pointer(Pointer::Move, e.position, false); break;
        case K::MouseDown:
            instance_.setMousePosition(e.position);
            if (scripts_) scripts_->inputEvent(e);
            // Press and release reuse the inside flag of the last move, because these events only
            // bring a position.
            pointer(Pointer::Press, e.position, inside_);
            break;
        case K::MouseUp:
            instance_.setMousePosition(e.position);
            if (scripts_) scripts_->inputEvent(e);
            pointer(Pointer::Release, e.position, inside_);
            break;
        case K::Wheel:
        case K::KeyUp:
            if (scripts_) scripts_->inputEvent(e);
            break;
        case K::KeyDown:
            if (scripts_) scripts_->inputEvent(e);
            // Scripts see the key first, then the buttons' key conditions are tested.
            keyToButtons(e);
            break;
        case K::Text: break;  // typed text goes to text fields
        }
    }
    finish();
}

void PointerRouter::finish() {
    // Scripts queued by what happened (gotos, clips a new button state shows) run now;
    // a movie without scripts has nothing to run them.
    if (scripts_) scripts_->drain();
    else instance_.takeScriptEvents();
    updateCursor();
}

void PointerRouter::afterFrame() {
    // Nothing to redo while the pointer is outside and nothing is being dragged.
    if (!inside_ && !instance_.dragged()) return;
    if (scripts_) scripts_->beginInput();
    pointer(Pointer::Move, position_, inside_);
    finish();
}

void PointerRouter::pointer(Pointer kind, Point stage, bool inside) {
    position_ = stage;
    inside_ = inside;
    instance_.setMousePosition(stage);
    // The drag is updated after the mouse position so the dragged clip follows the new point
    // before hit testing.
    instance_.updateDrag();
    const ObjectHandle target =
        inside ? instance_.pointerTarget(stage, [this](ObjectHandle h) { return roleOf(h); }) : ObjectHandle{};
    over_ = target;
    const DisplayObject* targetObject = instance_.object(target);
    // A target that is not a button was chosen through roleOf as button-like, so it gets a tracker
    // that starts out not pressed.
    if (targetObject && !targetObject->button && !clips_.contains(keyOf(target)))
        clips_.emplace(keyOf(target), ClipTracker{target, ButtonTracker(false)});

    // Everything that may react: the buttons, then the clips met so far. The
    // ones the pointer is not over react first, so a roll-out comes before the
    // roll-over it makes way for.
    std::vector<ObjectHandle> live = instance_.buttons();
    for (auto it = clips_.begin(); it != clips_.end();) {
        // A clip whose object is gone loses its tracker here, so trackers never outlive their
        // clips.
        if (!instance_.object(it->second.handle)) {
            it = clips_.erase(it);
            continue;
        }
        live.push_back(it->second.handle);
        ++it;
    }
    // trackAsMenu is read only on a press and only when scripts exist, since it is a script
    // member.
    const bool readMenuFlag = kind == Pointer::Press && scripts_;
    for (ObjectHandle h : live)
        if (!(h == target)) react(h, false, kind, readMenuFlag);
    if (target) react(target, true, kind, readMenuFlag);
}

void PointerRouter::react(ObjectHandle h, bool over, Pointer kind, bool readMenuFlag) {
    if (ButtonInstance* button = instance_.button(h)) {
        if (readMenuFlag)
            if (const auto menu = scripts_->trackAsMenu(h)) button->setTrackAsMenu(*menu);
        button = instance_.button(h);  // reading a member may run a script
        if (!button) return;
        const ButtonReaction reaction = kind == Pointer::Move    ? button->pointerMoved(over)
                                        : kind == Pointer::Press ? button->pointerPressed(over)
                                                                 : button->pointerReleased(over);
        runReaction(h, reaction);
        return;
    }
    auto it = clips_.find(keyOf(h));
    if (it == clips_.end()) return;
    if (readMenuFlag)
        if (const auto menu = scripts_->trackAsMenu(h)) it->second.tracker.setTrackAsMenu(*menu);
    // The lookup is repeated because the script that read the flag may have changed clips_ or
    // removed the clip.
    it = clips_.find(keyOf(h));
    if (it == clips_.end()) return;
    ButtonTracker& tracker = it->second.tracker;
    const ButtonTransitions transitions = kind == Pointer::Move    ? tracker.pointerMoved(over)
                                          : kind == Pointer::Press ? tracker.pointerPressed(over)
                                                                   : tracker.pointerReleased(over);
    // Clip trackers only raise script events; unlike buttons they have no actions or sounds.
    if (scripts_)
        for (const ButtonTransition& t : transitions) scripts_->buttonEvent(h, t.event);
}

void PointerRouter::runReaction(ObjectHandle h, const ButtonReaction& reaction) {
    const ButtonInstance* button = instance_.button(h);
    if (!button) return;
    // The id is read before any script runs, because a script may remove the button.
    const uint16_t id = button->definition().id;
    if (reaction.stateChanged) instance_.buttonStateChanged(h);
    if (sound_)
        for (const ButtonTransition& t : reaction.transitions)
            if (const auto slot = soundSlotOf(t))
                sound_->playButtonSound(id, static_cast<ButtonSounds::Transition>(*slot));
    if (!scripts_) return;
    // The actions belong to the definition, which the movie keeps: they stay
    // valid whatever the scripts do to the button.
    for (const ButtonAction* action : reaction.actions) scripts_->runButtonAction(*action, h);
    for (const ButtonTransition& t : reaction.transitions)
        if (t.event != ButtonEvent::KeyPress) scripts_->buttonEvent(h, t.event);
}

void PointerRouter::keyToButtons(const InputEvent& e) {
    const uint8_t code = key::buttonKeyCode(e.keyCode, e.ascii);
    // Code 0 means the key matches no button key condition.
    if (code == 0) return;
    for (ObjectHandle h : instance_.buttons())
        if (ButtonInstance* button = instance_.button(h)) runReaction(h, button->keyPressed(code));
}

void PointerRouter::updateCursor() {
    bool hand = false;
    // The hand shows only if the object is still there; without scripts every target shows it.
    if (over_ && instance_.object(over_)) hand = scripts_ ? scripts_->showsHandCursor(over_) : true;
    input_.setOverHandButton(hand);
    input_.setMouseHidden(scripts_ && scripts_->mouseHidden());
}

std::vector<PointerRouter::Focusable> PointerRouter::focusableButtons() {
    std::vector<Focusable> out;
    auto walk = [&](auto& self, ObjectHandle h) -> void {
        const DisplayObject* o = instance_.object(h);
        if (!o) return;
        // Buttons always count; a clip needs a parent, so level roots are left out, and it must be
        // interactive to the scripts.
        if (o->button || (o->isClip() && o->parent && scripts_ && scripts_->pointerRole(h).interactive)) {
            if (roleOf(h).enabled) out.push_back({h, instance_.bounds(h, {})});
            // A button's children are never visited, while a clip's children are walked after the
            // clip itself.
            if (o->button) return;
        }
        for (ObjectHandle child : instance_.children(h)) self(self, child);
    };
    for (ObjectHandle level : instance_.levelRoots()) walk(walk, level);
    return out;
}

void PointerRouter::pressByKey(ObjectHandle h) {
    if (scripts_) scripts_->beginInput();
    for (Pointer kind : {Pointer::Move, Pointer::Press, Pointer::Release}) {
        ButtonInstance* button = instance_.button(h);
        // The loop stops if a reaction's script removed the button.
        if (!button) break;
        runReaction(h, kind == Pointer::Move    ? button->pointerMoved(true)
                       : kind == Pointer::Press ? button->pointerPressed(true)
                                                : button->pointerReleased(true));
    }
    // Afterwards the button is rolled out again if the real pointer is not over it.
    if (!(over_ == h))
        if (ButtonInstance* button = instance_.button(h)) runReaction(h, button->pointerMoved(false));
    finish();
}

}  // namespace swf
