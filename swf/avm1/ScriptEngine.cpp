/*
 * Each entry point runs its work inside guarded. guarded starts script time until beginFrame has
 * been called once, logs a ScriptAbort to the host trace, drops an uncaught script exception, and
 * then lets the collector run if due. Action blocks go through runBytes, which decodes through the
 * Vm's cache and runs on the clip's object. Member queries read a clip's object by name. Variable
 * access by path builds a call frame on the base clip and reuses the Vm's getVariable and
 * setVariable. Values passed into script calls are kept in temp roots for the length of the call.
 */
#include "swf/avm1/ScriptEngine.h"

#include <utility>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

ScriptEngine::ScriptEngine(int swfVersion, DisplayHost& host, Limits limits) : vm_(swfVersion, host, limits) {}

template <class F>
void ScriptEngine::guarded(F&& body) {
    // Once beginFrame has run, frameStarted_ stays set and only beginFrame restarts the budget.
    if (!frameStarted_) vm_.beginScriptTime();
    try {
        body();
    } catch (const ScriptAbort& abort) {
        vm_.host().trace(abort.message);
    } catch (const ScriptThrow&) {
        // An exception nobody caught ends the script that threw it.
    }
    // Runs after the body whether it finished, aborted or threw.
    vm_.collectIfDue();
}

void ScriptEngine::beginFrame() {
    vm_.beginScriptTime();
    frameStarted_ = true;
}

void ScriptEngine::runBytes(const std::vector<uint8_t>& bytes, ClipHandle clip, bool placement) {
    guarded([&] {
        Object* target = vm_.clipObject(clip);
        // A clip with no script object runs nothing. `placement` chooses whose movie the code
        // origin is taken from.
        if (!target) return;
        vm_.runCode(vm_.codeFor(bytes, vm_.host().codeOrigin(clip, placement)), target);
    });
}

void ScriptEngine::runActions(const ActionBlock& block, ClipHandle clip) { runBytes(block.bytes, clip, false); }

void ScriptEngine::runInitActions(const ActionBlock& block, ClipHandle clip) { runBytes(block.bytes, clip, false); }

void ScriptEngine::runClipEvent(ClipHandle clip, const ClipEventList& list, ClipEvent event, uint8_t keyCode) {
    for (const ClipEventHandler& h : list.handlers) {
        if (!(h.events & event)) continue;
        if (event == EventKeyPress && h.keyCode != keyCode) continue;
        // Each handler gets its own guarded run, so one that aborts does not stop the next.
        runBytes(h.actions, clip, true);
    }
}

bool ScriptEngine::callHandler(ClipHandle clip, std::string_view name, std::span<const HostValue> args) {
    bool called = false;
    guarded([&] {
        Object* o = vm_.clipObject(clip);
        if (!o) return;
        // The handler's name is looked up as the clip's own movie spells names.
        Vm::VersionScope version(vm_, vm_.host().codeOrigin(clip, false).version);
        Value self = Value::object(o);
        Value fn = vm_.getMember(self, vm_.atom(fromUtf8(name)));
        if (!asFunction(fn)) return;
        Vm::TempRoot keep(vm_, fn);
        std::vector<Value> values;
        for (const HostValue& a : args) values.push_back(vm_.fromHostValue(a));
        // Set before the call, so a handler that aborts or throws still counts as called.
        called = true;
        vm_.callFromHost(fn, self, values);
    });
    return called;
}

void ScriptEngine::clipConstructed(ClipHandle clip) {
    // The init object of the attachMovie making this clip, if that is what runs now.
    Object* init = std::exchange(vm_.pendingClipInit, nullptr);
    guarded([&] {
        Object* o = vm_.clipObject(clip);
        if (!o) return;
        Value ctor;
        std::string exportName = vm_.host().exportName(clip);
        if (!exportName.empty()) {
            ctor = vm_.registeredClass(exportName);
        }
        Vm::TempRoot keep(vm_, ctor);
        if (ctor.isObject()) {
            Value proto = vm_.getMember(ctor, vm_.names().prototype);
            // A class whose prototype is not an object leaves the clip's prototype as it was.
            if (proto.isObject()) o->proto = proto.asObject();
        }
        // The class is in place first, so its setters take the init values; the
        // constructor then finds them already set, as it would any placed values.
        if (init) vm_.copyInitObject(Value::object(o), init);
        if (ctor.isObject()) vm_.callFromHost(ctor, Value::object(o), {});
    });
}

void ScriptEngine::runTimers() {
    double now = vm_.host().timerMs();
    std::vector<int> due;
    // Due timers are listed first, then each is looked up again by id, since a callback may clear
    // or add timers. Timers added by callbacks wait for the next call.
    for (const Timer& t : vm_.timers) if (t.dueMs <= now) due.push_back(t.id);
    for (int id : due) {
        auto it = std::find_if(vm_.timers.begin(), vm_.timers.end(), [&](const Timer& t) { return t.id == id; });
        if (it == vm_.timers.end()) continue;  // cleared by an earlier callback
        Timer t = *it;
        // A repeating timer is rescheduled before its callback; a late one skips missed runs.
        // Example: due 100, interval 10, now 250 gives max(110, 251) = 251. A one-shot is erased,
        // so the copy t keeps its data for the call.
        if (t.repeat) it->dueMs = std::max(it->dueMs + t.intervalMs, now + 1);
        else vm_.timers.erase(it);
        guarded([&] {
            Vm::TempRoot k1(vm_, t.function), k2(vm_, t.object);
            Value fn = t.function;
            // Without a function, the timer calls the method named on its object.
            if (!asFunction(fn)) fn = vm_.getMember(t.object, t.method);
            vm_.callFromHost(fn, t.object, t.args);
        });
    }
}

bool ScriptEngine::needsTicks() {
    // Any timer, or any live clip with an onEnterFrame function, asks for ticks.
    if (!vm_.timers.empty()) return true;
    String* onEnterFrame = vm_.atom("onEnterFrame");
    for (ClipObject* c : vm_.liveClips())
        if (asFunction(vm_.getMember(Value::object(c), onEnterFrame))) return true;
    return false;
}

void ScriptEngine::collectGarbage() { vm_.collectGarbage(); }

std::optional<bool> ScriptEngine::flagMember(ClipHandle clip, std::string_view name) {
    std::optional<bool> out;
    guarded([&] {
        Object* o = vm_.clipObject(clip);
        if (!o) return;
        Value v = vm_.getMember(Value::object(o), vm_.atom(fromUtf8(name)));
        // Undefined, a clip with no object, or an aborted read all leave nullopt.
        if (!v.isUndefined()) out = vm_.toBoolean(v);
    });
    return out;
}

bool ScriptEngine::hasFunction(ClipHandle clip, std::string_view name) {
    bool found = false;
    guarded([&] {
        Object* o = vm_.clipObject(clip);
        if (o) found = asFunction(vm_.getMember(Value::object(o), vm_.atom(fromUtf8(name)))) != nullptr;
    });
    return found;
}

ClipHandle ScriptEngine::clipMember(ClipHandle clip, std::string_view name) {
    ClipHandle out;
    guarded([&] {
        Object* o = vm_.clipObject(clip);
        if (!o) return;
        // Anything that is not a clip leaves the default handle.
        if (ClipObject* c = asClip(vm_.getMember(Value::object(o), vm_.atom(fromUtf8(name))))) out = c->handle;
    });
    return out;
}

void ScriptEngine::movieLoadEvent(uint32_t ticket, std::string_view event, ClipHandle target,
                                  std::span<const HostValue> args, bool last) {
    guarded([&] {
        std::vector<Value> values{Value::object(vm_.clipObject(target))};
        // A missing target clip is passed as undefined rather than null.
        if (values[0].isNull()) values[0] = Value();
        for (const HostValue& a : args) values.push_back(vm_.fromHostValue(a));
        for (const Value& v : values) vm_.tempRoots().push_back(v);
        struct Unroot {
            std::vector<Value>& roots;
            size_t size;
            ~Unroot() { roots.resize(size); }
        } unroot{vm_.tempRoots(), vm_.tempRoots().size() - values.size()};
        avm1::movieLoadEvent(vm_, ticket, event, values, last);
    });
}

HostValue ScriptEngine::getVariable(ClipHandle base, std::string_view path) {
    HostValue out;
    guarded([&] {
        Object* o = vm_.clipObject(base);
        if (!o) return;
        // A frame that is not a function frame, so lookups also reach the base clip itself. `out`
        // stays default on failure.
        CallFrame f;
        f.target = f.originalTarget = o;
        f.thisValue = Value::object(o);
        out = vm_.toHostValue(vm_.getVariable(f, vm_.newString(fromUtf8(path))));
    });
    return out;
}

void ScriptEngine::setVariable(ClipHandle base, std::string_view path, const HostValue& value) {
    guarded([&] {
        Object* o = vm_.clipObject(base);
        if (!o) return;
        CallFrame f;
        f.target = f.originalTarget = o;
        f.thisValue = Value::object(o);
        Value v = vm_.fromHostValue(value);
        // The converted value stays rooted while the path string is allocated and the assignment
        // runs.
        Vm::TempRoot keep(vm_, v);
        vm_.setVariable(f, vm_.newString(fromUtf8(path)), v);
    });
}

}  // namespace swf::avm1
