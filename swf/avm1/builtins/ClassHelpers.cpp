/*
 * Small helpers the built-in classes share: native accessors on prototypes, load results delivered
 * later through a one-shot timer, a test of whether a value inherits from a global class, and
 * finding a clip by path. Getters and setters are made as native functions and stored as one
 * accessor property; delivery is queued on vm.timers and runs when timers next fire.
 */
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

void defineAccessor(Vm& vm, Object* o, std::string_view name, NativeFn getter, NativeFn setter) {
    Value g = Value::object(vm.newNative(getter));
    // Each new function is rooted before the next allocation, so a collection started by that
    // allocation cannot free it; without a setter, null is stored.
    Vm::TempRoot keepG(vm, g);
    Value s = setter ? Value::object(vm.newNative(setter)) : Value::null();
    Vm::TempRoot keepS(vm, s);
    vm.define(o, name, Value::object(vm.newAccessor(g, s)), DontEnum | IsAccessor);
}

void deliverLater(Vm& vm, Value target, NativeFn deliver, Value value) {
    // Past 10000 pending timers, the callback is dropped without notice.
    if (vm.timers.size() >= 10000) return;  // a script flooding loads loses the extra callbacks
    Timer t;
    t.function = Value::object(vm.newNative(deliver));
    t.args = {target, value};
    t.intervalMs = 0;
    // Due now, with interval 0 and no repeat, the timer runs once at the next timer pass and calls
    // `deliver` with (target, value).
    t.dueMs = vm.host().timerMs();
    t.repeat = false;
    t.id = vm.nextTimerId++;
    vm.timers.push_back(std::move(t));
}

}  // namespace swf::avm1

namespace swf::avm1 {

bool inheritsFrom(Vm& vm, Value self, std::string_view className) {
    if (!self.isObject()) return false;
    Value ctor = vm.getMember(Value::object(vm.global), vm.atom(className));
    if (!ctor.isObject()) return false;
    Value proto = vm.getMember(ctor, vm.names().prototype);
    if (!proto.isObject()) return false;
    // The walk stops after 256 links, so a prototype cycle cannot loop forever.
    int guard = 0;
    for (Object* p = self.asObject()->proto; p && guard < 256; p = p->proto, ++guard)
        if (p == proto.asObject()) return true;
    return false;
}

}  // namespace swf::avm1

namespace swf::avm1 {

ClipObject* clipAtPath(Vm& vm, std::u16string_view path) {
    Object* o = nullptr;
    // Inside a script, the path resolves from the running frame; otherwise a frame is built on the
    // root clip. With neither, the result is null.
    if (CallFrame* running = vm.currentFrame()) {
        o = vm.resolveTarget(*running, path);
    } else if (Object* root = vm.rootObject()) {
        CallFrame f;
        f.target = f.originalTarget = root;
        f.thisValue = Value::object(root);
        o = vm.resolveTarget(f, path);
    }
    return o && o->kind == ObjectKind::Clip ? static_cast<ClipObject*>(o) : nullptr;
}

}  // namespace swf::avm1
