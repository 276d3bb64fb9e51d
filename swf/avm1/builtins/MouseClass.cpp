// Mouse: cursor visibility (the host reads InputState::mouseHidden) and mouse listeners.

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/InputEvents.h"

namespace swf::avm1 {

namespace {

// Both return whether the cursor was visible before the call.
Value show(Vm& vm, Value, std::span<const Value>) {
    bool wasVisible = !vm.input.mouseHidden;
    // The result is the earlier visibility as the number 1 or 0, not a boolean; hide below reports
    // the same way.
    vm.input.mouseHidden = false;
    return Value::number(wasVisible ? 1 : 0);
}

Value hide(Vm& vm, Value, std::span<const Value>) {
    bool wasVisible = !vm.input.mouseHidden;
    vm.input.mouseHidden = true;
    return Value::number(wasVisible ? 1 : 0);
}

}  // namespace

void mouseEvent(Vm& vm, MouseEvent e, int wheelDelta) {
    // vm.input.mouse is set only by registerMouseClass, so events that arrive before it has run
    // are dropped.
    if (!vm.input.mouse) return;
    runGuarded(vm, [&] {
        Value mouse = Value::object(vm.input.mouse);
        switch (e) {
        case MouseEvent::Down: broadcast(vm, mouse, "onMouseDown"); break;
        case MouseEvent::Up: broadcast(vm, mouse, "onMouseUp"); break;
        case MouseEvent::Move: broadcast(vm, mouse, "onMouseMove"); break;
        // Only the wheel event carries an argument: the delta, as a number.
        case MouseEvent::Wheel: {
            Value a[1] = {Value::number(wheelDelta)};
            broadcast(vm, mouse, "onMouseWheel", a);
            break;
        }
        }
    });
}

void registerMouseClass(Vm& vm) {
    Object* mouse = vm.newObject();
    // The object is kept in extraRoots because vm.input.mouse holds it as a raw pointer. That
    // pointer must stay valid even if script deletes or replaces the global Mouse.
    vm.extraRoots.push_back(Value::object(mouse));
    vm.input.mouse = mouse;
    // The object is made a broadcaster before show and hide are added, so that mouseEvent can
    // broadcast to its listeners.
    makeBroadcaster(vm, mouse);
    vm.defineNative(mouse, "show", show);
    vm.defineNative(mouse, "hide", hide);
    vm.define(vm.global, "Mouse", Value::object(mouse));
}

}  // namespace swf::avm1
