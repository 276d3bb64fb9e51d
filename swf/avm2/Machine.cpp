// The machine's setup, calls, frames, errors, names and conversions; the
// instruction loop itself is in Interpreter.cpp.

#include "swf/avm2/Machine.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/MachineFrame.h"

namespace swf::avm2 {

Machine::Machine(TraceSink trace, MachineLimits limits)
    : trace_(std::move(trace)),
      limits_(limits),
      heap_(limits.heap),
      area_(static_cast<Value*>(std::calloc(std::max<size_t>(limits.maxValueArea, 1), sizeof(Value)))) {
    static_assert(static_cast<int>(ValueKind::Undefined) == 0, "zeroed memory must read as undefined");
    if (!area_) limits_.maxValueArea = 0;  // every call then overflows, cleanly
    // Frames are reached by pointer while the loop runs: their list never moves.
    frames_.reserve(limits_.maxCallDepth + 1);
    static const bool stressFromEnvironment = std::getenv("QUORVI_GC_STRESS") != nullptr;
    gcStress_ = stressFromEnvironment;
    global_ = newObject();
    installGlobals();
}

Machine::~Machine() = default;

void Machine::FreeArea::operator()(Value* p) const { std::free(p); }

// ---------------------------------------------------------------- allocation

Value Machine::newString(std::string utf8) {
    auto* s = new StringCell(std::move(utf8));
    if (!heap_.adopt(s, sizeof(StringCell))) abort("script heap limit reached");
    return Value::fromString(s);
}

ScriptObject* Machine::newObject() {
    auto* o = new ScriptObject();
    if (!heap_.adopt(o, sizeof(ScriptObject))) abort("script heap limit reached");
    return o;
}

ArrayObject* Machine::newArray() {
    auto* a = new ArrayObject();
    if (!heap_.adopt(a, sizeof(ArrayObject))) abort("script heap limit reached");
    return a;
}

NativeFunction* Machine::newNative(std::string name, NativeCode code) {
    auto* f = new NativeFunction(std::move(name), std::move(code));
    if (!heap_.adopt(f, sizeof(NativeFunction))) abort("script heap limit reached");
    return f;
}

Value Machine::newError(const std::string& className, const std::string& message) {
    auto* e = new ScriptObject(ObjectKind::Error);
    if (!heap_.adopt(e, sizeof(ScriptObject))) abort("script heap limit reached");
    setOwn(e, "name", newString(className));
    setOwn(e, "message", newString(message));
    // The number of a numbered message ("Error #1009: ...") is the error's errorID.
    int32_t id = 0;
    if (message.rfind("Error #", 0) == 0)
        for (size_t i = 7; i < message.size() && i < 12 && message[i] >= '0' && message[i] <= '9'; ++i)
            id = id * 10 + (message[i] - '0');
    setOwn(e, "errorID", Value::fromInt(id));
    return Value::fromObject(e);
}

void Machine::throwValue(const Value& v) {
    pendingThrow_ = v;
    throwing_ = true;
}

void Machine::charge(size_t bytes) {
    if (!heap_.grew(bytes)) abort("script heap limit reached");
}

void Machine::setOwn(ScriptObject* o, const std::string& name, const Value& v) {
    if (o->set(name, v)) charge(name.size() + 64);
}

bool Machine::stringFits(size_t bytes) {
    if (bytes <= limits_.maxStringBytes) return true;
    abort("script stopped: a string longer than " + std::to_string(limits_.maxStringBytes) + " bytes");
    return false;
}

void Machine::abort(std::string message) {
    if (aborted_) return;
    aborted_ = true;
    abortMessage_ = std::move(message);
}

Machine::TempRoot::TempRoot(Machine& m, const Value& v) : machine_(m), value_(v) { m.tempRoots_.push_back(v); }
Machine::TempRoot::~TempRoot() {
    // The same kind and payload bits: the entry this root added (or an equal one).
    auto same = [](const Value& a, const Value& b) {
        return a.kind == b.kind && std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
    };
    auto& roots = machine_.tempRoots_;
    for (size_t i = roots.size(); i-- > 0;)
        if (same(roots[i], value_)) {
            roots.erase(roots.begin() + long(i));
            break;
        }
}

// ---------------------------------------------------------------- globals

void Machine::installGlobals() {
    // trace: its arguments as strings, separated by spaces, as one line.
    global_->set("trace", Value::fromObject(newNative("trace", [](Machine& m, const Value&, std::span<const Value> args) {
        std::string line;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += ' ';
            line += m.toString(args[i]);
        }
        if (m.trace_) m.trace_(line);
        return Value();
    })));
    global_->set("NaN", Value::fromNumber(NAN));
    global_->set("Infinity", Value::fromNumber(INFINITY));
    global_->set("undefined", Value());
}

// ---------------------------------------------------------------- collection

void Machine::markRoots(Tracer& t) const {
    t.mark(static_cast<const Cell*>(global_));
    for (size_t i = 0; i < areaTop_; ++i) t.mark(area_[i]);
    for (const Frame& f : frames_) {
        t.mark(static_cast<const Cell*>(f.function));
        t.mark(f.constructed);
    }
    for (const Value& v : tempRoots_) t.mark(v);
    for (const auto& tables : fileTables_)
        for (const StringCell* s : tables->strings) t.mark(s);
    t.mark(pendingThrow_);
}

void Machine::collectGarbage() {
    if (hostDepth_ == 0) heap_.collect([this](Tracer& t) { markRoots(t); });
    else collectionAsked_ = true;
}

void Machine::collectIfDue() {
    // Only when no native up the C++ stack holds values: the outermost run.
    if (hostDepth_ > 1 || !(gcStress_ || collectionAsked_ || heap_.collectionDue())) return;
    collectionAsked_ = false;
    heap_.collect([this](Tracer& t) { markRoots(t); });
}

bool Machine::checkBudget() {
    if (instructionsLeft_ == 0) {
        abort("script stopped: instruction budget spent");
        return false;
    }
    if (std::chrono::steady_clock::now() > deadline_) {
        const auto ms = limits_.maxTime.count();
        abort("script stopped: ran longer than " +
              (ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " milliseconds"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- methods

Machine::FileTables& Machine::tablesFor(const std::shared_ptr<const AbcFile>& file) {
    for (const auto& t : fileTables_)
        if (t->file == file) return *t;
    auto t = std::make_unique<FileTables>();
    t->file = file;
    t->methods.resize(file->methods.size());
    t->strings.resize(file->pool.strings.size(), nullptr);
    t->scriptsRun.resize(file->scripts.size(), false);
    fileTables_.push_back(std::move(t));
    return *fileTables_.back();
}

const Machine::Method* Machine::methodFor(const std::shared_ptr<const AbcFile>& file, uint32_t index) {
    FileTables& tables = tablesFor(file);
    if (index >= tables.methods.size()) return nullptr;
    std::unique_ptr<Method>& slot = tables.methods[index];
    if (!slot) {
        // Verified on first use: a method never called costs nothing, and
        // its VerifyError is raised when it is first called.
        auto m = std::make_unique<Method>();
        m->file = file;
        m->tables = &tables;
        m->index = index;
        m->info = &file->methods[index];
        if (m->info->body >= 0) {
            m->body = &file->bodies[size_t(m->info->body)];
            VerifyResult v = verifyBody(*file, uint32_t(m->info->body));
            m->code = std::move(v.code);
            m->verifyError = std::move(v.error);
        }
        slot = std::move(m);
    }
    return slot.get();
}

Value Machine::poolString(FileTables& tables, uint32_t index) {
    StringCell*& cell = tables.strings[index];
    if (!cell) cell = newString(tables.file->pool.strings[index]).string;
    return Value::fromString(cell);
}

Value Machine::constantValue(FileTables& tables, const ConstantRef& c) {
    const AbcFile& file = *tables.file;
    switch (c.kind) {
        case ConstantKind::Int: return Value::fromInt(file.pool.ints[c.index]);
        case ConstantKind::UInt: return Value::fromUInt(file.pool.uints[c.index]);
        case ConstantKind::Double: return Value::fromNumber(file.pool.doubles[c.index]);
        case ConstantKind::Utf8: return poolString(tables, c.index);
        case ConstantKind::True: return Value::fromBool(true);
        case ConstantKind::False: return Value::fromBool(false);
        case ConstantKind::Null: return Value::null();
        default: return Value();  // undefined; namespaces are not values yet
    }
}

void Machine::defineTraits(ScriptObject* target, const std::shared_ptr<const AbcFile>& file,
                           const std::vector<Trait>& traits, const std::vector<Value>& scope) {
    for (const Trait& t : traits) {
        const std::string& name = file->string(file->pool.multinames[t.name].name);
        // Slot numbers beyond the traits' count are taken as unnumbered: a
        // hostile number must not size the object.
        const uint32_t id = t.slotId <= traits.size() ? t.slotId : 0;
        switch (t.kind) {
            case TraitKind::Slot:
            case TraitKind::Const:
                target->defineSlot(name, id, t.hasValue ? constantValue(tablesFor(file), t.value) : Value());
                break;
            case TraitKind::Method:
            case TraitKind::Function:
            case TraitKind::Getter:
            case TraitKind::Setter: {
                auto* f = new FunctionObject(file, t.index, scope);
                if (!heap_.adopt(f, sizeof(FunctionObject))) abort("script heap limit reached");
                if (t.kind == TraitKind::Function) target->defineSlot(name, id, Value::fromObject(f));
                else target->set(name, Value::fromObject(f));
                break;
            }
            case TraitKind::Class: target->defineSlot(name, id, Value::null()); break;  // classes come later
        }
    }
}

// ---------------------------------------------------------------- host entries

void Machine::loadFile(const std::shared_ptr<const AbcFile>& file) {
    FileTables& tables = tablesFor(file);
    if (tables.loaded) return;
    tables.loaded = true;
    for (uint32_t i = 0; i < file->scripts.size(); ++i) {
        const ScriptInfo& script = file->scripts[i];
        defineTraits(global_, file, script.traits, {});
        for (const Trait& t : script.traits)
            pendingScripts_.try_emplace(file->string(file->pool.multinames[t.name].name), PendingScript{&tables, i});
    }
}

RunResult Machine::runScript(std::shared_ptr<const AbcFile> file, uint32_t scriptIndex) {
    if (!file || scriptIndex >= file->scripts.size()) return {false, Value(), "no such script"};
    loadFile(file);
    FileTables& tables = tablesFor(file);
    // A script initializes once: asked again, it has nothing left to do.
    if (tables.scriptsRun[scriptIndex]) return {true, Value(), {}};
    return runScriptInitializer(tables, scriptIndex);
}

RunResult Machine::runScriptInitializer(FileTables& tables, uint32_t script) {
    tables.scriptsRun[script] = true;  // before it runs: its own lookups must not start it again
    auto* init = new FunctionObject(tables.file, tables.file->scripts[script].initializer, {});
    if (!heap_.adopt(init, sizeof(FunctionObject))) abort("script heap limit reached");
    return call(Value::fromObject(init), Value::fromObject(global_), {});
}

void Machine::runPendingScript(const std::string& name) {
    auto it = pendingScripts_.find(name);
    if (it == pendingScripts_.end()) return;
    const PendingScript pending = it->second;
    pendingScripts_.erase(it);
    if (pending.tables->scriptsRun[pending.script]) return;
    // A nested run: the code that asked waits for it, and nothing collects meanwhile.
    const RunResult r = runScriptInitializer(*pending.tables, pending.script);
    if (!r.ok && !aborted_) throwError("Error", "the initializer of the script defining " + name + " failed: " + r.error);
}

RunResult Machine::call(const Value& function, const Value& receiver, const std::vector<Value>& args) {
    if (hostDepth_ == 0) {
        aborted_ = false;
        abortMessage_.clear();
        instructionsLeft_ = limits_.maxInstructions;
        deadline_ = std::chrono::steady_clock::now() + limits_.maxTime;
    }
    if (aborted_) return {false, Value(), abortMessage_};
    ++hostDepth_;
    const size_t entryDepth = frames_.size();
    RunResult result;
    // The arguments go into the value area, where the collector sees them.
    const size_t argsAt = areaTop_;
    if (args.size() > limits_.maxValueArea - areaTop_) {
        --hostDepth_;
        return {false, Value(), "too many arguments"};
    }
    for (const Value& a : args) area_[areaTop_++] = a;
    Value nativeResult;
    switch (callValue(function, receiver, &area_[argsAt], uint32_t(args.size()), false, nativeResult)) {
        case CallOutcome::Pushed: result = runFrom(entryDepth); break;
        case CallOutcome::Done:
            result.ok = true;
            result.value = nativeResult;
            break;
        case CallOutcome::Failed: result.error = takeFailure(); break;
    }
    areaTop_ = argsAt;
    --hostDepth_;
    return result;
}

// ---------------------------------------------------------------- calls

Machine::CallOutcome Machine::callValue(const Value& callee, const Value& receiver, const Value* args, uint32_t argc,
                                       bool discardResult, Value& nativeResult) {
    if (!callee.isObject() || !callee.object->isCallable()) {
        throwError("TypeError", "Error #1006: value is not a function.");
        return CallOutcome::Failed;
    }
    if (callee.object->kind() == ObjectKind::NativeFunction) {
        auto* native = static_cast<NativeFunction*>(callee.object);
        nativeResult = native->code(*this, receiver, std::span<const Value>(args, argc));
        return throwing_ || aborted_ ? CallOutcome::Failed : CallOutcome::Done;
    }
    auto* function = static_cast<FunctionObject*>(callee.object);
    // A closure called without a receiver runs with the global object as `this`.
    Value self = function->boundThis.isUndefined() ? receiver : function->boundThis;
    if (self.isNullish()) self = Value::fromObject(global_);
    return pushFrame(function, self, args, argc, discardResult) ? CallOutcome::Pushed : CallOutcome::Failed;
}

Machine::CallOutcome Machine::construct(const Value& callee, const Value* args, uint32_t argc, Value& nativeResult) {
    if (!callee.isObject() || !callee.object->isCallable()) {
        throwError("TypeError", "Error #1115: value is not a constructor.");
        return CallOutcome::Failed;
    }
    if (callee.object->kind() == ObjectKind::NativeFunction) return callValue(callee, Value(), args, argc, false, nativeResult);
    const Value made = Value::fromObject(newObject());
    if (!pushFrame(static_cast<FunctionObject*>(callee.object), made, args, argc, false)) return CallOutcome::Failed;
    frames_.back().constructed = made;
    return CallOutcome::Pushed;
}

bool Machine::pushFrame(FunctionObject* function, const Value& receiver, const Value* args, uint32_t argc,
                        bool discardResult) {
    const Method* m = methodFor(function->file, function->method);
    if (!m || !m->body) {
        throwError("Error", "method " + std::to_string(function->method) + " has no body");
        return false;
    }
    if (!m->code) {
        throwError("VerifyError", m->verifyError);
        return false;
    }
    if (frames_.size() >= limits_.maxCallDepth) {
        throwError("StackOverflowError", "Error #1023: Stack overflow occurred.");
        return false;
    }
    const MethodBody& body = *m->body;
    const size_t scopeSlots = body.maxScopeDepth - body.initScopeDepth;
    const size_t need = size_t(body.localCount) + scopeSlots + body.maxStack;
    if (need > limits_.maxValueArea - areaTop_) {
        throwError("StackOverflowError", "Error #1023: Stack overflow occurred.");
        return false;
    }
    Frame f;
    f.method = m;
    f.function = function;
    f.base = areaTop_;
    f.scopeBase = f.base + body.localCount;
    f.stackBase = f.scopeBase + scopeSlots;
    f.discardResult = discardResult;
    // The arguments sit below the new frame (in the caller's stack or where
    // the host put them), so they stay intact while the locals are set.
    Value* locals = &area_[f.base];
    for (size_t i = 0; i < need; ++i) locals[i] = Value();
    areaTop_ += need;
    locals[0] = receiver;
    const MethodInfo& info = *m->info;
    const uint32_t params = uint32_t(info.parameterTypes.size());
    const uint32_t firstOptional = params - uint32_t(info.optionalValues.size());
    for (uint32_t i = 0; i < params; ++i) {
        if (i < argc) locals[1 + i] = args[i];
        else if (i >= firstOptional) locals[1 + i] = constantValue(*m->tables, info.optionalValues[i - firstOptional]);
    }
    // The rest array holds the arguments past the parameters; `arguments` holds them all.
    if (info.has(MethodFlags::NeedRest) || info.has(MethodFlags::NeedArguments)) {
        ArrayObject* rest = newArray();
        const uint32_t from = info.has(MethodFlags::NeedRest) ? std::min(params, argc) : 0;
        rest->elements.assign(args + from, args + argc);
        charge(rest->elements.size() * sizeof(Value));
        locals[1 + params] = Value::fromObject(rest);
    }
    frames_.push_back(f);
    return true;
}

Value Machine::newCatchScope(const Frame& frame, uint32_t handler) {
    const ExceptionHandler& h = frame.method->code->handlers[handler];
    ScriptObject* scope = newObject();
    const AbcFile& file = *frame.method->file;
    const std::string name = h.varName ? file.string(file.pool.multinames[h.varName].name) : std::string();
    scope->defineSlot(name, 1, Value());
    return Value::fromObject(scope);
}

// ---------------------------------------------------------------- names and properties

namespace {

// A canonical array index ("0", "17"; not "01" or "-1"), or -1.
int64_t arrayIndex(const std::string& name) {
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return -1;
    int64_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v < 0xFFFFFFFFll ? v : -1;
}

// Length in UTF-16 units of UTF-8 text, as the language counts string lengths.
uint32_t utf16Length(const std::string& s) {
    uint32_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n;  // four-byte sequences are surrogate pairs
    }
    return n;
}

}  // namespace

std::string Machine::nameOf(const AbcFile& file, uint32_t multiname, const Value* runtimeName) {
    const MultinameInfo& m = file.pool.multinames[multiname];
    if (m.hasRuntimeName()) return runtimeName ? toString(*runtimeName) : std::string();
    return file.string(m.name);
}

bool Machine::getProperty(const Value& object, const std::string& name, Value& out) {
    switch (object.kind) {
        case ValueKind::Undefined:
            throwError("TypeError", "Error #1010: A term is undefined and has no properties.");
            return false;
        case ValueKind::Null:
            throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
            return false;
        case ValueKind::String:
            out = name == "length" ? Value::fromInt(int32_t(utf16Length(object.string->text))) : Value();
            return true;
        case ValueKind::Object: break;
        default: out = Value(); return true;  // primitives' prototypes come later
    }
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        if (name == "length") {
            out = Value::fromUInt(uint32_t(a->elements.size()));
            return true;
        }
        const int64_t index = arrayIndex(name);
        if (index >= 0) {
            out = size_t(index) < a->elements.size() ? a->elements[size_t(index)] : Value();
            return true;
        }
    }
    const Value* v = o->find(name);
    out = v ? *v : Value();
    return true;
}

bool Machine::setProperty(const Value& object, const std::string& name, const Value& value) {
    if (object.isNullish()) {
        throwError("TypeError", object.isNull()
                                    ? "Error #1009: Cannot access a property or method of a null object reference."
                                    : "Error #1010: A term is undefined and has no properties.");
        return false;
    }
    if (!object.isObject()) {
        throwError("ReferenceError", "Error #1056: Cannot create property " + name + " on a primitive value.");
        return false;
    }
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        const int64_t index = name == "length" ? -2 : arrayIndex(name);
        if (index != -1) {
            const uint32_t newLength = index == -2 ? toUInt32(value) : uint32_t(index) + 1;
            // A sparse array is stored densely: its length is bounded like any allocation.
            if (newLength > a->elements.size() && newLength - a->elements.size() > limits_.heap.maxCells) {
                throwError("RangeError", "Error #1005: Array index is not a positive integer or is too large.");
                return false;
            }
            if (newLength > a->elements.size()) charge((newLength - a->elements.size()) * sizeof(Value));
            if (index == -2) a->elements.resize(newLength);
            else {
                if (size_t(index) >= a->elements.size()) a->elements.resize(size_t(index) + 1);
                a->elements[size_t(index)] = value;
            }
            return true;
        }
    }
    setOwn(o, name, value);
    return true;
}

bool Machine::deleteProperty(const Value& object, const std::string& name, bool& deleted) {
    deleted = false;
    if (object.isNullish()) {
        throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
        return false;
    }
    if (!object.isObject()) return true;
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        const int64_t index = arrayIndex(name);
        if (index >= 0) {
            if (size_t(index) < a->elements.size()) a->elements[size_t(index)] = Value();
            deleted = true;
            return true;
        }
    }
    deleted = o->remove(name);
    return true;
}

bool Machine::hasProperty(const ScriptObject* object, const std::string& name) const {
    if (object->find(name)) return true;
    if (object->kind() != ObjectKind::Array) return false;
    const int64_t index = arrayIndex(name);
    return name == "length" || (index >= 0 && size_t(index) < static_cast<const ArrayObject*>(object)->elements.size());
}

Value Machine::findProperty(const Frame& frame, const std::string& name, bool strict, bool& found) {
    found = true;
    auto holds = [&](const Value& scope) { return scope.isObject() && hasProperty(scope.object, name); };
    // A name found on the global object belongs to a script that must have initialized first.
    auto result = [&](const Value& holder) {
        if (holder.isObject() && holder.object == global_) runPendingScript(name);
        return holder;
    };
    for (size_t i = frame.scopeDepth; i-- > 0;)
        if (holds(area_[frame.scopeBase + i])) return result(area_[frame.scopeBase + i]);
    const std::vector<Value>& outer = frame.function->scope;
    for (size_t i = outer.size(); i-- > 0;)
        if (holds(outer[i])) return result(outer[i]);
    if (global_->find(name)) return result(Value::fromObject(global_));
    found = !strict;
    if (strict) throwError("ReferenceError", "Error #1065: Variable " + name + " is not defined.");
    return Value::fromObject(global_);
}

uint32_t Machine::nextEnumerable(const Value& object, uint32_t after) {
    if (!object.isObject()) return 0;
    ScriptObject* o = object.object;
    const size_t elements = o->kind() == ObjectKind::Array ? static_cast<ArrayObject*>(o)->elements.size() : 0;
    const size_t total = elements + o->slotCount();
    for (size_t p = size_t(after) + 1; p <= total && p < UINT32_MAX; ++p)
        if (p <= elements || o->nameAt(p - elements - 1)) return uint32_t(p);
    return 0;
}

Value Machine::enumeratedAt(const Value& object, uint32_t position, bool name) {
    if (!object.isObject() || position == 0) return Value();
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        if (position <= a->elements.size())
            return name ? newString(std::to_string(position - 1)) : a->elements[position - 1];
        position -= uint32_t(a->elements.size());
    }
    const std::string* key = o->nameAt(position - 1);
    if (!key) return Value();
    return name ? newString(*key) : o->valueAt(position - 1);
}

// ---------------------------------------------------------------- conversions

Value Machine::toPrimitive(const Value& v) {
    if (!v.isObject()) return v;
    return newString(toString(v));
}

std::string Machine::toString(const Value& v) {
    if (!v.isObject()) return primitiveToString(v);
    ScriptObject* o = v.object;
    switch (o->kind()) {
        case ObjectKind::Array: {
            // An array inside itself prints as empty there, as does one nested too deep.
            constexpr size_t kMaxNesting = 64;
            if (joining_.size() >= kMaxNesting || std::find(joining_.begin(), joining_.end(), o) != joining_.end())
                return "";
            joining_.push_back(o);
            auto* a = static_cast<ArrayObject*>(o);
            std::string out;
            for (size_t i = 0; i < a->elements.size() && !aborted_; ++i) {
                if (i) out += ',';
                if (!a->elements[i].isNullish()) out += toString(a->elements[i]);
                if (!stringFits(out.size())) break;
            }
            joining_.pop_back();
            return out;
        }
        case ObjectKind::Error: {
            Value name, message;
            getProperty(v, "name", name);
            getProperty(v, "message", message);
            const std::string m = toString(message);
            return m.empty() ? toString(name) : toString(name) + ": " + m;
        }
        case ObjectKind::Function:
        case ObjectKind::NativeFunction: return "function Function() {}";
        case ObjectKind::Plain: return "[object Object]";
    }
    return "";
}

double Machine::toNumber(const Value& v) {
    if (!v.isObject()) return primitiveToNumber(v);
    return stringToNumber(toString(v));
}

int32_t Machine::toInt32(const Value& v) {
    if (v.kind == ValueKind::Int) return v.i;
    return doubleToInt32(toNumber(v));
}

uint32_t Machine::toUInt32(const Value& v) { return static_cast<uint32_t>(toInt32(v)); }

Value Machine::add(const Value& a, const Value& b) {
    if (a.kind == ValueKind::Int && b.kind == ValueKind::Int)
        return Value::fromNumberNarrowed(double(int64_t(a.i) + int64_t(b.i)));
    const Value pa = toPrimitive(a), pb = toPrimitive(b);
    if (pa.isString() || pb.isString()) {
        std::string s = toString(pa);
        const std::string right = toString(pb);
        if (!stringFits(s.size() + right.size())) return Value();
        s += right;
        return newString(std::move(s));
    }
    return Value::fromNumberNarrowed(primitiveToNumber(pa) + primitiveToNumber(pb));
}

bool Machine::strictEquals(const Value& a, const Value& b) {
    if (a.isNumeric() && b.isNumeric()) return primitiveToNumber(a) == primitiveToNumber(b);
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case ValueKind::Undefined:
        case ValueKind::Null: return true;
        case ValueKind::Boolean: return a.boolean == b.boolean;
        case ValueKind::String: return a.string->text == b.string->text;
        case ValueKind::Object: return a.object == b.object;
        default: return false;
    }
}

bool Machine::looseEquals(const Value& a, const Value& b) {
    if (a.isNumeric() && b.isNumeric()) return primitiveToNumber(a) == primitiveToNumber(b);
    if (a.isNullish() && b.isNullish()) return true;
    if (a.isNullish() || b.isNullish()) return false;
    if (a.kind == b.kind) {
        switch (a.kind) {
            case ValueKind::Boolean: return a.boolean == b.boolean;
            case ValueKind::String: return a.string->text == b.string->text;
            case ValueKind::Object: return a.object == b.object;
            default: return false;
        }
    }
    if (a.isObject() || b.isObject()) {
        if (a.isObject() && b.isObject()) return false;
        return looseEquals(toPrimitive(a), toPrimitive(b));
    }
    return primitiveToNumber(a) == primitiveToNumber(b);  // string, boolean and number mixed
}

std::optional<bool> Machine::lessThan(const Value& a, const Value& b) {
    if (a.kind == ValueKind::Int && b.kind == ValueKind::Int) return a.i < b.i;
    const Value pa = toPrimitive(a), pb = toPrimitive(b);
    // UTF-8 byte order is code point order (UTF-16 unit order differs only
    // for characters above U+FFFF against U+E000..U+FFFF).
    if (pa.isString() && pb.isString()) return pa.string->text < pb.string->text;
    const double x = primitiveToNumber(pa), y = primitiveToNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    return x < y;
}

std::string Machine::typeOf(const Value& v) {
    switch (v.kind) {
        case ValueKind::Undefined: return "undefined";
        case ValueKind::Null: return "object";
        case ValueKind::Boolean: return "boolean";
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Number: return "number";
        case ValueKind::String: return "string";
        case ValueKind::Object: return v.object->isCallable() ? "function" : "object";
    }
    return "undefined";
}

std::string Machine::takeFailure() {
    if (aborted_) return abortMessage_;
    std::string message = "uncaught " + toString(pendingThrow_);
    throwing_ = false;
    pendingThrow_ = Value();
    return message;
}

}  // namespace swf::avm2
