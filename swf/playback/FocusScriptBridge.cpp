/*
 * Answers the keyboard focus's questions through the script engine. Each call turns an
 * ObjectHandle into its script-side form with ScriptHost::toScript, then reads members or
 * variables from the VM, or raises an event. The event calls (focusChanged, textChanged,
 * pressClip) open a frame on the engine with beginFrame before any script runs.
 */
#include "swf/playback/FocusScriptBridge.h"

#include <cmath>

#include "swf/playback/ScriptHost.h"
#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/InputEvents.h"

namespace swf {

using avm1::HostValue;
using avm1::Object;
using avm1::Value;
using avm1::Vm;
using avm1::numberToString;
using avm1::toUtf8;

// tabEnabled stays unset when the member is null or undefined, so the caller picks its own
// default; tabIndex is taken only from a finite number. buttonHandlers turns true as soon as any
// one of the five handlers is a function.
FocusScripts::TabInfo FocusScriptBridge::tabInfo(ObjectHandle object) {
    TabInfo info;
    Vm& vm = engine_.vm();
    Object* o = vm.clipObject(ScriptHost::toScript(object));
    if (!o) return info;
    const Value self = Value::object(o);
    const Value enabled = vm.getMember(self, vm.atom("tabEnabled"));
    if (!enabled.isNullish()) info.tabEnabled = vm.toBoolean(enabled);
    const Value index = vm.getMember(self, vm.atom("tabIndex"));
    if (index.isNumber() && std::isfinite(index.asNumber())) info.tabIndex = vm.toInt32(index);
    for (const char* handler : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut"}) {
        if (asFunction(vm.getMember(self, vm.atom(handler)))) {
            info.buttonHandlers = true;
            break;
        }
    }
    return info;
}

// Strings pass through as they are, numbers go through the script's number-to-string rule, and
// booleans become "true" or "false". Any other value gives nullopt.
std::optional<std::string> FocusScriptBridge::variable(ObjectHandle clip, const std::string& name) {
    const HostValue v = engine_.getVariable(ScriptHost::toScript(clip), name);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    if (const double* d = std::get_if<double>(&v)) return toUtf8(numberToString(*d));
    if (const bool* b = std::get_if<bool>(&v)) return std::string(*b ? "true" : "false");
    return std::nullopt;
}

void FocusScriptBridge::setVariable(ObjectHandle clip, const std::string& name, const std::string& value) {
    engine_.setVariable(ScriptHost::toScript(clip), name, value);
}

void FocusScriptBridge::focusChanged(ObjectHandle from, ObjectHandle to) {
    engine_.beginFrame();
    avm1::focusChanged(engine_.vm(), ScriptHost::toScript(from), ScriptHost::toScript(to));
}

void FocusScriptBridge::textChanged(ObjectHandle field) {
    engine_.beginFrame();
    avm1::fieldChanged(engine_.vm(), ScriptHost::toScript(field));
}

// A keyboard click: onPress, then onRelease, on the clip within one frame.
void FocusScriptBridge::pressClip(ObjectHandle clip) {
    engine_.beginFrame();
    engine_.callHandler(ScriptHost::toScript(clip), "onPress");
    engine_.callHandler(ScriptHost::toScript(clip), "onRelease");
}

}  // namespace swf
