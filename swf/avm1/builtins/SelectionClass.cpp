// Selection: the keyboard focus (as a target path string) and the
// selection inside the focused text field; listeners hear onSetFocus.

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/InputEvents.h"

namespace swf::avm1 {

namespace {

// Turns a clip handle into its script object, or null when the handle is invalid or the VM has no
// object for it, so the event code below can pass "no clip" to handlers as null.
Value clipOrNullValue(Vm& vm, ClipHandle h) {
    Object* o = h.valid() ? vm.clipObject(h) : nullptr;
    return o ? Value::object(o) : Value::null();
}

// Answers a target path string built by vm.targetPath rather than the clip object itself; null
// when nothing has focus or the focused clip has no object.
Value getFocus(Vm& vm, Value, std::span<const Value>) {
    Object* o = vm.clipObject(vm.host().focus());
    return o ? Value::string(vm.targetPath(o)) : Value::null();
}

Value setFocus(Vm& vm, Value, std::span<const Value> args) {
    const Value target = arg(args, 0);
    // setFocus(null) or setFocus(undefined) clears focus by handing the host an empty handle, and
    // the host's answer becomes the result.
    if (target.isNullish()) return Value::boolean(vm.host().setFocus({}));
    ClipObject* clip = asClip(target);
    // A string is resolved as a target path relative to the running frame; with no current frame
    // it names nothing and the call answers false.
    if (!clip && target.isString()) {
        CallFrame* frame = vm.currentFrame();
        Object* o = frame ? vm.resolveTarget(*frame, vm.toText(target)) : nullptr;
        clip = o ? asClip(Value::object(o)) : nullptr;
    }
    // False when the argument is neither a clip nor a path to one, or when the host refuses the
    // change.
    return Value::boolean(clip && vm.host().setFocus(clip->handle));
}

Value getBeginIndex(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.host().selection().begin); }
Value getEndIndex(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.host().selection().end); }
Value getCaretIndex(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.host().selection().caret); }

Value setSelection(Vm& vm, Value, std::span<const Value> args) {
    // Both indices go through toInt32, so 2.7 reaches the host as 2; no range check is made here.
    vm.host().setSelection(vm.toInt32(arg(args, 0)), vm.toInt32(arg(args, 1)));
    return Value();
}

}  // namespace

void focusChanged(Vm& vm, ClipHandle from, ClipHandle to) {
    runGuarded(vm, [&] {
        const Value fromValue = clipOrNullValue(vm, from);
        const Value toValue = clipOrNullValue(vm, to);
        // Both values are temporary roots while handlers run, since a handler may drop every other
        // reference to either clip.
        Vm::TempRoot keepFrom(vm, fromValue), keepTo(vm, toValue);
        // Order of events: the clip losing focus hears onKillFocus(new clip), then the clip
        // gaining it hears onSetFocus(old clip), then Selection's listeners hear onSetFocus(old,
        // new).
        if (fromValue.isObject()) {
            Value a[1] = {toValue};
            vm.callMethod(fromValue, vm.atom("onKillFocus"), a);
        }
        if (toValue.isObject()) {
            Value a[1] = {fromValue};
            vm.callMethod(toValue, vm.atom("onSetFocus"), a);
        }
        if (vm.input.selection) {
            Value a[2] = {fromValue, toValue};
            broadcast(vm, Value::object(vm.input.selection), "onSetFocus", a);
        }
    });
}

void fieldChanged(Vm& vm, ClipHandle field) {
    runGuarded(vm, [&] {
        const Value f = clipOrNullValue(vm, field);
        // A field whose handle no longer yields an object gets no onChanged.
        if (!f.isObject()) return;
        Vm::TempRoot keep(vm, f);
        // The field is passed to its own onChanged as the only argument.
        Value a[1] = {f};
        vm.callMethod(f, vm.atom("onChanged"), a);
    });
}

void registerSelectionClass(Vm& vm) {
    Object* selection = vm.newObject();
    // vm.input.selection is a raw pointer, so this root keeps the object alive even after a script
    // deletes the global Selection.
    vm.extraRoots.push_back(Value::object(selection));
    vm.input.selection = selection;
    // Gives the object the listener list that focusChanged broadcasts onSetFocus through.
    makeBroadcaster(vm, selection);
    vm.defineNative(selection, "getFocus", getFocus);
    vm.defineNative(selection, "setFocus", setFocus);
    vm.defineNative(selection, "getBeginIndex", getBeginIndex);
    vm.defineNative(selection, "getEndIndex", getEndIndex);
    vm.defineNative(selection, "getCaretIndex", getCaretIndex);
    vm.defineNative(selection, "setSelection", setSelection);
    vm.define(vm.global, "Selection", Value::object(selection));
}

}  // namespace swf::avm1
