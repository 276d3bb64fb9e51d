#pragma once
// Helpers shared by the built-in classes that keep a native part (Date, XML,
// Sound...) or broadcast events to listeners (Key, Mouse, Stage).

#include <memory>
#include <span>
#include <string_view>

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// The native part of type T of `self`, or null when self is not such an instance.
template <class T>
T* partOf(Value self) {
    if (!self.isObject()) return nullptr;
    return dynamic_cast<T*>(self.asObject()->native.get());
}

// Gives `self` a fresh native part of type T (replacing any other); null for a primitive `self`.
template <class T, class... Args>
T* attachPart(Value self, Args&&... args) {
    if (!self.isObject()) return nullptr;
    auto part = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = part.get();
    self.asObject()->native = std::move(part);
    return raw;
}

// A native method that does nothing and returns undefined (for methods that
// have no effect here, and constructors whose instances need no native part).
inline Value returnUndefined(Vm&, Value, std::span<const Value>) { return Value(); }

// A property computed by natives (getter, and setter or none) on a prototype.
void defineAccessor(Vm& vm, Object* o, std::string_view name, NativeFn getter, NativeFn setter = nullptr);

// AsBroadcaster: gives `o` a _listeners array and the broadcaster methods.
void makeBroadcaster(Vm& vm, Object* o);
// Calls event(args) on every listener of `o`; false when it has no listeners.
bool broadcast(Vm& vm, Value o, String* event, std::span<const Value> args = {});
bool broadcast(Vm& vm, Value o, std::string_view asciiEvent, std::span<const Value> args = {});

// Runs a host-driven call into script (listeners, load callbacks), reporting a
// stopped script on the trace output and swallowing an uncaught exception.
template <class F>
void runGuarded(Vm& vm, F&& body) {
    try {
        body();
    } catch (const ScriptAbort& abort) {
        vm.host().trace(abort.message);
    } catch (const ScriptThrow&) {
    }
}

// Schedules a load's completion for the next tick, so that callbacks never run
// inside load() (scripts set their handlers after calling it): calls `method`(value) on `target` through a one-shot timer.
void deliverLater(Vm& vm, Value target, NativeFn deliver, Value value);

}  // namespace swf::avm1

namespace swf::avm1 {

// Whether `self` is an object made by (or inheriting from) the global class `className`;
// native constructors attach their part only to those, not to whatever `this` a plain call had.
bool inheritsFrom(Vm& vm, Value self, std::string_view className);

// The clip a path names, from the running script's timeline (or the root outside scripts).
ClipObject* clipAtPath(Vm& vm, std::u16string_view path);

}  // namespace swf::avm1
