// AsBroadcaster: listeners kept in a _listeners array on the broadcasting object.

#include <vector>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

// The most listeners one broadcaster keeps.
constexpr size_t kMaxListeners = 100000;

// This is null when `self` has no `_listeners` member holding an array.
ArrayObject* listenersOf(Vm& vm, Value self) { return asArray(vm.getMember(self, vm.atom("_listeners"))); }

// Strictly equal entries are removed first, so a listener appears once and moves to the end of the
// list. Past the cap, the listener is dropped yet true is still returned; false means only that
// there is no listener array.
Value addListener(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* list = listenersOf(vm, self);
    if (!list) return Value::boolean(false);
    Value l = arg(args, 0);
    std::erase_if(list->items, [&](Value v) { return vm.strictEquals(v, l); });
    if (list->items.size() < kMaxListeners) list->items.push_back(l);
    return Value::boolean(true);
}

// Only the first strictly equal entry is removed; true if one was found.
Value removeListener(Vm& vm, Value self, std::span<const Value> args) {
    ArrayObject* list = listenersOf(vm, self);
    if (!list) return Value::boolean(false);
    Value l = arg(args, 0);
    for (size_t i = 0; i < list->items.size(); ++i) {
        if (vm.strictEquals(list->items[i], l)) {
            list->items.erase(list->items.begin() + static_cast<ptrdiff_t>(i));
            return Value::boolean(true);
        }
    }
    return Value::boolean(false);
}

// The first argument names the method, and the rest are passed on. The result is true when there
// was any listener and undefined otherwise.
Value broadcastMessage(Vm& vm, Value self, std::span<const Value> args) {
    if (args.empty()) return Value();
    String* event = vm.key(vm.toString(args[0]));
    return broadcast(vm, self, event, args.subspan(1)) ? Value::boolean(true) : Value();
}

// A primitive argument is ignored.
Value initialize(Vm& vm, Value, std::span<const Value> args) {
    if (Object* o = thisObject(arg(args, 0))) makeBroadcaster(vm, o);
    return Value();
}

}  // namespace

// The methods are copied from whatever _global.AsBroadcaster holds at this moment, so replaced
// methods are the ones installed; DontEnum hides the listener array and the methods from for-in.
void makeBroadcaster(Vm& vm, Object* o) {
    Value list = Value::object(vm.newArray());
    vm.define(o, "_listeners", list, DontEnum);
    Value ab = vm.getMember(Value::object(vm.global), vm.atom("AsBroadcaster"));
    for (const char* name : {"addListener", "removeListener", "broadcastMessage"}) {
        Value fn = ab.isObject() ? vm.getMember(ab, vm.atom(name)) : Value();
        if (asFunction(fn)) vm.define(o, name, fn, DontEnum);
    }
}

bool broadcast(Vm& vm, Value o, std::string_view event, std::span<const Value> args) {
    return broadcast(vm, o, vm.atom(event), args);
}

bool broadcast(Vm& vm, Value o, String* name, std::span<const Value> args) {
    ArrayObject* list = listenersOf(vm, o);
    if (!list || list->items.empty()) return false;
    // A copy: listeners may add or remove listeners while being called.
    ArrayObject* copy = vm.newArray();
    copy->items = list->items;
    // The rooted copy keeps every listener reachable for the collector while the calls run.
    Vm::TempRoot keep(vm, Value::object(copy));
    for (size_t i = 0; i < copy->items.size(); ++i) vm.callMethod(copy->items[i], name, args);
    return true;
}

void registerAsBroadcasterClass(Vm& vm) {
    Object* proto = vm.newObject();
    FunctionObject* ctor = vm.newNative([](Vm&, Value, std::span<const Value>) { return Value(); }, proto);
    vm.defineNative(ctor, "initialize", initialize);
    vm.defineNative(ctor, "addListener", addListener);
    vm.defineNative(ctor, "removeListener", removeListener);
    vm.defineNative(ctor, "broadcastMessage", broadcastMessage);
    vm.define(vm.global, "AsBroadcaster", Value::object(ctor));
}

}  // namespace swf::avm1
