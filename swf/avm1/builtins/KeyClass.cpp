// Key: the keyboard state the input stage reports, and key listeners.

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/InputEvents.h"

namespace swf::avm1 {

namespace {

int codeArg(Vm& vm, std::span<const Value> args) {
    double c = argNumber(vm, args, 0, -1);
    // Anything outside 0..255, including a missing or non-numeric argument, becomes -1.
    return c >= 0 && c < 256 ? static_cast<int>(c) : -1;
}

Value isDown(Vm& vm, Value, std::span<const Value> args) {
    int c = codeArg(vm, args);
    // Reads the set that keyPressed and keyReleased keep up to date.
    return Value::boolean(vm.input.keysDown.contains(c));
}

Value isToggled(Vm& vm, Value, std::span<const Value> args) {
    int c = codeArg(vm, args);
    return Value::boolean(vm.input.toggled.contains(c));
}

Value getCode(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.input.lastCode); }
// The character of the last press. keyReleased does not change it.
Value getAscii(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.input.lastAscii); }

}  // namespace

void keyPressed(Vm& vm, uint8_t code, uint16_t ascii) {
    vm.input.keysDown.insert(code);
    // Each press flips the code's toggled state, so toggling depends on how many times a key was
    // pressed, not on whether it is down.
    vm.input.toggled.toggle(code);
    vm.input.lastCode = code;
    vm.input.lastAscii = ascii;
    // Listeners are called only after the state is updated, so an onKeyDown handler sees the new
    // key through isDown and getCode.
    if (vm.input.key) runGuarded(vm, [&] { broadcast(vm, Value::object(vm.input.key), "onKeyDown"); });
}

void keyReleased(Vm& vm, uint8_t code) {
    vm.input.keysDown.erase(code);
    vm.input.lastCode = code;
    if (vm.input.key) runGuarded(vm, [&] { broadcast(vm, Value::object(vm.input.key), "onKeyUp"); });
}

void registerKeyClass(Vm& vm) {
    Object* key = vm.newObject();
    // Key is rooted here because vm.input.key keeps only a raw pointer to it, which stays valid
    // even if a script deletes the global.
    vm.extraRoots.push_back(Value::object(key));
    vm.input.key = key;
    makeBroadcaster(vm, key);
    vm.defineNative(key, "isDown", isDown);
    vm.defineNative(key, "isToggled", isToggled);
    vm.defineNative(key, "getCode", getCode);
    vm.defineNative(key, "getAscii", getAscii);
    struct Constant { const char* name; int code; };
    static const Constant constants[] = {
        {"BACKSPACE", 8}, {"TAB", 9}, {"ENTER", 13}, {"SHIFT", 16}, {"CONTROL", 17}, {"ALT", 18},
        {"CAPSLOCK", 20}, {"ESCAPE", 27}, {"SPACE", 32}, {"PGUP", 33}, {"PGDN", 34}, {"END", 35},
        {"HOME", 36}, {"LEFT", 37}, {"UP", 38}, {"RIGHT", 39}, {"DOWN", 40}, {"INSERT", 45}, {"DELETEKEY", 46},
    };
    // The key constants are read-only, non-enumerable and cannot be deleted.
    for (const Constant& c : constants) vm.define(key, c.name, Value::number(c.code), DontEnum | DontDelete | ReadOnly);
    vm.define(vm.global, "Key", Value::object(key));
}

}  // namespace swf::avm1
