// What scripts make of the pointer and the keys: which clips act as buttons,
// their enabled/useHandCursor/trackAsMenu/hitArea members, button handlers
// and clip events, and the Mouse and Key listeners.

#include <algorithm>

#include "swf/playback/ScriptRunner.h"
#include "swf/avm1/builtins/InputEvents.h"
#include "swf/timeline/DisplayObject.h"

namespace swf {

using avm1::ClipEvent;
using avm1::ClipEventList;
using avm1::ClipHandle;
using avm1::EventDragOut;
using avm1::EventDragOver;
using avm1::EventKeyDown;
using avm1::EventKeyPress;
using avm1::EventKeyUp;
using avm1::EventMouseDown;
using avm1::EventMouseMove;
using avm1::EventMouseUp;
using avm1::EventPress;
using avm1::EventRelease;
using avm1::EventReleaseOutside;
using avm1::EventRollOut;
using avm1::EventRollOver;
using avm1::MouseEvent;
using avm1::Vm;

namespace {

// Ties each button event to the handler property scripts define for it and to the clip-event bit
// that on(...) handlers use.
struct ButtonEventNames {
    ButtonEvent event;
    const char* handler;
    ClipEvent clipEvent;
};

constexpr ButtonEventNames kButtonEvents[] = {
    {ButtonEvent::Press, "onPress", EventPress},
    {ButtonEvent::Release, "onRelease", EventRelease},
    {ButtonEvent::ReleaseOutside, "onReleaseOutside", EventReleaseOutside},
    {ButtonEvent::RollOver, "onRollOver", EventRollOver},
    {ButtonEvent::RollOut, "onRollOut", EventRollOut},
    {ButtonEvent::DragOver, "onDragOver", EventDragOver},
    {ButtonEvent::DragOut, "onDragOut", EventDragOut},
};

// A clip whose clip actions use any of these bits counts as interactive in pointerRole.
constexpr uint32_t kButtonClipEvents = EventPress | EventRelease | EventReleaseOutside | EventRollOver |
                                       EventRollOut | EventDragOver | EventDragOut;

// Gives nullptr for a ButtonEvent that is not in the table, and buttonEvent then runs nothing.
const ButtonEventNames* namesOf(ButtonEvent e) {
    for (const ButtonEventNames& n : kButtonEvents)
        if (n.event == e) return &n;
    return nullptr;
}

}  // namespace

// A default role is not interactive. Buttons are always interactive. A clip is interactive when
// its clip actions hold a button event or when it defines any handler from the table. enabled is
// true unless a script set a flag. hitArea is read only for clips.
MovieInstance::PointerRole ScriptRunner::pointerRole(ObjectHandle h) {
    MovieInstance::PointerRole role;
    const DisplayObject* o = instance_.object(h);
    if (!o) return role;
    const ClipHandle clip = ScriptHost::toScript(h);
    if (o->button) {
        role.interactive = true;
        role.enabled = engine_->flagMember(clip, "enabled").value_or(true);
        return role;
    }
    if (!o->isClip()) return role;
    const ClipEventList* list = clipEvents(o->placement.clipActions, h);
    bool interactive = list && (list->allEvents & kButtonClipEvents);
    // Once a handler is found, the `!interactive` test skips the rest of the hasFunction lookups.
    for (const ButtonEventNames& n : kButtonEvents)
        if (!interactive && engine_->hasFunction(clip, n.handler)) interactive = true;
    if (!interactive) return role;
    role.interactive = true;
    role.enabled = engine_->flagMember(clip, "enabled").value_or(true);
    role.hitArea = ScriptHost::toInstance(engine_->clipMember(clip, "hitArea"));
    return role;
}

bool ScriptRunner::showsHandCursor(ObjectHandle h) {
    return engine_->flagMember(ScriptHost::toScript(h), "useHandCursor").value_or(true);
}

std::optional<bool> ScriptRunner::trackAsMenu(ObjectHandle h) {
    return engine_->flagMember(ScriptHost::toScript(h), "trackAsMenu");
}

bool ScriptRunner::mouseHidden() { return engine_->vm().input.mouseHidden; }

void ScriptRunner::beginInput() { engine_->beginFrame(); }

// The action runs with the button's parent as its timeline, and a button with no parent runs
// nothing.
void ScriptRunner::runButtonAction(const ButtonAction& action, ObjectHandle button) {
    const ObjectHandle holder = instance_.parent(button);
    if (holder) engine_->runButtonAction(action.bytes, ScriptHost::toScript(holder));
}

// A clip's on(press)-style clip events run before its onPress-style handler. A button only gets
// the handler property.
void ScriptRunner::buttonEvent(ObjectHandle target, ButtonEvent event) {
    const DisplayObject* o = instance_.object(target);
    const ButtonEventNames* names = namesOf(event);
    if (!o || !names) return;
    const ClipHandle clip = ScriptHost::toScript(target);
    if (!o->button)
        if (const ClipEventList* list = clipEvents(o->placement.clipActions, target); list && (list->allEvents & names->clipEvent))
            engine_->runClipEvent(clip, *list, names->clipEvent);
    engine_->callHandler(clip, names->handler);
}

// Only buttons and clips get these handlers. beginFrame gives the key its own time budget, and
// drain runs what the handler queued, such as gotos.
void ScriptRunner::focusedKey(ObjectHandle focused, bool down) {
    const DisplayObject* o = instance_.object(focused);
    if (!o || !(o->button || o->isClip())) return;
    engine_->beginFrame();
    engine_->callHandler(ScriptHost::toScript(focused), down ? "onKeyDown" : "onKeyUp");
    drain();
}

// Walks depth first from each level root and does not go below a non-clip. It then sorts by
// serial, highest first. The sort is stable, so equal serials keep walk order; serials 3, 7, 5
// come out as 7, 5, 3.
std::vector<ObjectHandle> ScriptRunner::listeningClips() const {
    std::vector<std::pair<uint64_t, ObjectHandle>> clips;
    auto collect = [&](auto& self, ObjectHandle h) -> void {
        const DisplayObject* o = instance_.object(h);
        if (!o || !o->isClip()) return;
        clips.emplace_back(o->serial, h);
        for (ObjectHandle child : instance_.children(h)) self(self, child);
    };
    for (ObjectHandle level : instance_.levelRoots()) collect(collect, level);
    // Newest first, as enterFrame goes.
    std::stable_sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<ObjectHandle> out;
    out.reserve(clips.size());
    for (const auto& c : clips) out.push_back(c.second);
    return out;
}

void ScriptRunner::inputEvent(const InputEvent& e) {
    using K = InputEvent::Kind;
    ClipEvent clipEvent{};
    const char* handler = nullptr;
    Vm& vm = engine_->vm();
    // Key codes are clamped to a byte, so 300 becomes 255 and -1 becomes 0.
    const auto code = static_cast<uint8_t>(std::clamp(e.keyCode, 0, 255));
    switch (e.kind) {
    case K::MouseMove: clipEvent = EventMouseMove; handler = "onMouseMove"; break;
    case K::MouseDown: clipEvent = EventMouseDown; handler = "onMouseDown"; break;
    case K::MouseUp: clipEvent = EventMouseUp; handler = "onMouseUp"; break;
    case K::KeyDown:
        clipEvent = EventKeyDown;
        keyPressed(vm, code, e.ascii);  // Key's state first: clip events read Key.getCode()
        break;
    case K::KeyUp:
        clipEvent = EventKeyUp;
        keyReleased(vm, code);
        break;
    // Wheel reaches only the Mouse listeners and no clip, while Text and MouseLeave reach no
    // script at all.
    case K::Wheel: mouseEvent(vm, MouseEvent::Wheel, e.wheelDelta); return;
    case K::Text:
    case K::MouseLeave: return;
    }
    // A zero code means no keyPress clip events run, which is always the case for key-up and mouse
    // events.
    const uint8_t pressCode = e.kind == K::KeyDown ? key::buttonKeyCode(e.keyCode, e.ascii) : 0;
    // Key events leave handler null, so clips get only their clip events for them. A mouse handler
    // is called even on clips without clip actions.
    for (ObjectHandle h : listeningClips()) {
        const ClipHandle clip = ScriptHost::toScript(h);
        if (const ClipEventList* list = clipEvents(instance_.clipActions(h), h)) {
            if (list->allEvents & clipEvent) engine_->runClipEvent(clip, *list, clipEvent);
            if (pressCode && (list->allEvents & EventKeyPress)) engine_->runClipEvent(clip, *list, EventKeyPress, pressCode);
        }
        if (handler) engine_->callHandler(clip, handler);
    }
    // Mouse listeners hear the event only after every clip's events and handlers have run.
    switch (e.kind) {
    case K::MouseMove: mouseEvent(vm, MouseEvent::Move); break;
    case K::MouseDown: mouseEvent(vm, MouseEvent::Down); break;
    case K::MouseUp: mouseEvent(vm, MouseEvent::Up); break;
    default: break;
    }
}

}  // namespace swf
