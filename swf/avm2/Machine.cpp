// The machine's setup, calls, frames and errors; names and properties are in
// MachineProperties.cpp, classes in MachineClasses.cpp, types and
// conversions in MachineTypes.cpp, built-in classes in MachineBuiltins.cpp
// and the instruction loop in Interpreter.cpp.

#include "swf/avm2/Machine.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/MachineFrame.h"

namespace swf::avm2 {

// Builds the machine from its limits. The value area is one calloc'd block, asked for with at
// least one element so the request is never zero bytes. Frequently used property names are
// interned once so later lookups compare ids. The root domain is made only after installGlobals,
// because it takes global_ as that call leaves it. Child domains chain their globals up to
// global_.
Machine::Machine(TraceSink trace, MachineLimits limits)
    : trace_(std::move(trace)),
      limits_(limits),
      heap_(limits.heap),
      area_(static_cast<Value*>(std::calloc(std::max<size_t>(limits.maxValueArea, 1), sizeof(Value)))) {
    // The value area is never constructed element by element: calloc's zero bytes must already
    // read as undefined values.
    static_assert(static_cast<int>(ValueKind::Undefined) == 0, "zeroed memory must read as undefined");
    if (!area_) limits_.maxValueArea = 0;  // every call then overflows, cleanly
    // Frames are reached by pointer while the loop runs: their list never moves.
    frames_.reserve(limits_.maxCallDepth + 1);
    // A static local, so the environment is read once per process, when the first machine is
    // built. Later machines reuse that answer. When the variable is set, collectIfDue collects at
    // every chance it gets, not only when the heap asks.
    static const bool stressFromEnvironment = std::getenv("QUORVI_GC_STRESS") != nullptr;
    gcStress_ = stressFromEnvironment;
    // These go through names_ directly, not through intern(), so they skip intern's byte check
    // against the heap limit.
    nameLength_ = names_.intern("length");
    namePrototype_ = names_.intern("prototype");
    nameMessage_ = names_.intern("message");
    nameName_ = names_.intern("name");
    nameErrorId_ = names_.intern("errorID");
    nameCallee_ = names_.intern("callee");
    nameConstructor_ = names_.intern("constructor");
    installGlobals();
    // domains_ holds each Domain by unique_ptr, so a raw Domain pointer stays valid when the
    // vector grows.
    auto root = std::make_unique<Domain>();
    root->global = global_;
    domains_.push_back(std::move(root));
}

Machine::~Machine() = default;

// Pairs with the calloc in the constructor: the area is released with free, never delete.
void Machine::FreeArea::operator()(Value* p) const { std::free(p); }

// A null parent means the root domain. The returned pointer is owned by domains_ and lives as long
// as the machine.
Machine::Domain* Machine::newChildDomain(Domain* parent) {
    auto d = std::make_unique<Domain>();
    d->parent = parent ? parent : rootDomain();
    // The child's global object has traits of its own (its scripts' ones)
    // and falls back to its parent's.
    d->global = new ScriptObject(ObjectKind::Plain, newTraits(nullptr), d->parent->global);
    // abort only records a message and sets a flag. The object is still returned and used, and
    // callers notice the stop through aborted_ later.
    if (!heap_.adopt(d->global, sizeof(ScriptObject))) abort("script heap limit reached");
    domains_.push_back(std::move(d));
    return domains_.back().get();
}

// A null domain stands for the built-ins' global object.
ScriptObject* Machine::globalOf(Domain* domain) const { return domain ? domain->global : global_; }

// ---------------------------------------------------------------- allocation

Value Machine::newString(std::string utf8) {
    auto* s = new StringCell(std::move(utf8));
    if (!heap_.adopt(s, sizeof(StringCell))) abort("script heap limit reached");
    return Value::fromString(s);
}

ScriptObject* Machine::newObject() {
    auto* o = new ScriptObject(ObjectKind::Plain, objectTraits_, objectPrototype_);
    if (!heap_.adopt(o, sizeof(ScriptObject))) abort("script heap limit reached");
    return o;
}

ArrayObject* Machine::newArray() {
    auto* a = new ArrayObject(arrayClass_->instanceTraits, arrayClass_->prototype);
    if (!heap_.adopt(a, sizeof(ArrayObject))) abort("script heap limit reached");
    return a;
}

// Natives made before functionClass_ exists fall back to the plain object traits and prototype.
NativeFunction* Machine::newNative(std::string name, NativeCode code) {
    auto* f = new NativeFunction(functionClass_ ? functionClass_->instanceTraits : objectTraits_,
                                 functionClass_ ? functionClass_->prototype : objectPrototype_, std::move(name),
                                 std::move(code));
    if (!heap_.adopt(f, sizeof(NativeFunction))) abort("script heap limit reached");
    return f;
}

Traits* Machine::newTraits(const Traits* base) {
    auto* t = new Traits(base);
    if (!heap_.adopt(t, sizeof(Traits))) abort("script heap limit reached");
    return t;
}

// Interned names are measured against the same byte limit as the heap. Going past it aborts, yet
// the id is still returned, so the caller carries on until it checks aborted_.
NameId Machine::intern(std::string_view text) {
    const NameId id = names_.intern(text);
    // Interned names are never freed: their total is bounded like the heap.
    if (names_.bytes() > limits_.heap.maxBytes) abort("script heap limit reached (interned property names)");
    return id;
}

// Builds the object with the class's instance traits and prototype, then runs the class's native
// initializer with the message as its only argument. The object is ready before it is returned.
Value Machine::newError(const std::string& className, const std::string& message) {
    ClassObject* cls = errorClass(className);
    auto* e = new ScriptObject(ObjectKind::Error, cls->instanceTraits, cls->prototype);
    if (!heap_.adopt(e, sizeof(ScriptObject))) abort("script heap limit reached");
    const Value made = Value::fromObject(e);
    const Value args[1] = {newString(message)};
    cls->nativeInit(*this, made, std::span<const Value>(args, 1));
    return made;
}

// Nothing unwinds here. The flag is read afterwards: callValue, for example, reports Failed when
// throwing_ is set after a native returns. pendingThrow_ is a root, so the thrown value outlives a
// collection.
void Machine::throwValue(const Value& v) {
    pendingThrow_ = v;
    throwing_ = true;
}

// Accounts for memory that an existing cell grew by, as opposed to adopting a new cell.
void Machine::charge(size_t bytes) {
    if (!heap_.grew(bytes)) abort("script heap limit reached");
}

void Machine::setOwn(ScriptObject* o, NameId name, const Value& v) {
    // Charges a flat 64 bytes, and only when setDynamic reports true.
    if (o->setDynamic(name, v)) charge(64);
}

// Returns false only after aborting, so a false result always has an abort message behind it. For
// example, with maxStringBytes 1000, asking for 1001 bytes stops the script.
bool Machine::stringFits(size_t bytes) {
    if (bytes <= limits_.maxStringBytes) return true;
    abort("script stopped: a string longer than " + std::to_string(limits_.maxStringBytes) + " bytes");
    return false;
}

// Only the first message is kept; later calls change nothing. aborted_ is cleared only at the
// start of an outermost call, when hostDepth_ is 0.
void Machine::abort(std::string message) {
    if (aborted_) return;
    aborted_ = true;
    abortMessage_ = std::move(message);
}

// Keeps a copy of the value in tempRoots_, which markRoots marks, for as long as this object
// lives.
Machine::TempRoot::TempRoot(Machine& m, const Value& v) : machine_(m), value_(v) { m.tempRoots_.push_back(v); }
// Searches from the newest entry down and removes the first match. Roots nest like the C++ scopes
// that hold them, so this is normally the entry the constructor added. If two roots hold equal
// values, removing either leaves the count right.
Machine::TempRoot::~TempRoot() {
    // The same kind and payload bits: the entry this root added (or an equal one).
    auto same = [](const Value& a, const Value& b) {
        // Compares the stored bits with memcmp, so a NaN number still matches its own entry, where
        // == on doubles would not.
        return a.kind == b.kind && std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
    };
    auto& roots = machine_.tempRoots_;
    for (size_t i = roots.size(); i-- > 0;)
        if (same(roots[i], value_)) {
            // erase keeps the order of the other roots, so later destructors still find theirs
            // near the end.
            roots.erase(roots.begin() + long(i));
            break;
        }
}

// Writes only onto the built-ins' global object, never onto a script's own global.
void Machine::setGlobal(const std::string& name, const Value& value) { setOwn(global_, name, value); }

// Files are tried newest first, and within a file its scripts last first. The first script global
// that has the name as a dynamic property or as a trait answers. A failed read from it gives
// undefined, without falling through to the others. Files loaded into child domains are skipped.
Value Machine::getGlobal(const std::string& name) {
    // The root domain's scripts' global objects, the latest first, then the built-ins' one.
    Value out;
    const NsId ns = kPublicNamespace;
    const Multiname key{names_.find(name), std::span<const NsId>(&ns, 1)};
    for (size_t i = fileTables_.size(); i-- > 0;) {
        const FileTables& tables = *fileTables_[i];
        if (tables.domain != rootDomain()) continue;
        for (size_t s = tables.scriptGlobals.size(); s-- > 0;)
            if (tables.scriptGlobals[s]->findDynamic(key.name) || tables.scriptGlobals[s]->traits()->find(key))
                return getPropertyNow(Value::fromObject(tables.scriptGlobals[s]), key, out) ? out : Value();
    }
    getPropertyNow(Value::fromObject(global_), key, out);
    return out;
}

// ---------------------------------------------------------------- collection

void Machine::markRoots(Tracer& t) const {
    t.mark(static_cast<const Cell*>(global_));
    for (const auto& d : domains_) t.mark(static_cast<const Cell*>(d->global));
    for (const ClassObject* c : builtinClasses_) t.mark(static_cast<const Cell*>(c));
    t.mark(static_cast<const Cell*>(objectTraits_));
    t.mark(static_cast<const Cell*>(objectPrototype_));
    t.mark(prototypeGetter_);
    for (size_t i = 0; i < areaTop_; ++i) t.mark(area_[i]);
    for (const Frame& f : frames_) {
        t.mark(static_cast<const Cell*>(f.function));
        t.mark(f.constructed);
    }
    for (const Value& v : tempRoots_) t.mark(v);
    for (const auto& tables : fileTables_) {
        for (const StringCell* s : tables->strings) t.mark(s);
        for (const ClassObject* c : tables->typeCache) t.mark(static_cast<const Cell*>(c));
        for (const ScriptObject* g : tables->scriptGlobals) t.mark(static_cast<const Cell*>(g));
    }
    t.mark(pendingThrow_);
}

// While the host is inside a call (hostDepth_ above 0), the collection is only requested. The next
// collectIfDue at the outermost depth carries it out.
void Machine::collectGarbage() {
    if (hostDepth_ == 0) {
        heap_.collect([this](Tracer& t) { markRoots(t); });
        // Freed cells' addresses can be reused. Moving to a new epoch keeps cache entries keyed by
        // address from matching a new cell by chance.
        ++cacheEpoch_;
    } else {
        collectionAsked_ = true;
    }
}

// Runs when stress mode is on, a collection was requested, or the heap says one is due. For
// example, a host call runs at depth 1 and may collect. A native that calls back through callNow
// raises the depth to 2, so nothing is collected until it returns.
void Machine::collectIfDue() {
    // Only when no native up the C++ stack holds values: the outermost run.
    if (hostDepth_ > 1 || !(gcStress_ || collectionAsked_ || heap_.collectionDue())) return;
    collectionAsked_ = false;
    heap_.collect([this](Tracer& t) { markRoots(t); });
    ++cacheEpoch_;
}

// Either limit reached aborts and returns false. The count check comes first. The time message
// uses whole seconds when it can: a maxTime of 3000 ms reads "3 seconds", while 1500 ms reads
// "1500 milliseconds".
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

// ---------------------------------------------------------------- files and methods

Machine::FileTables& Machine::tablesFor(const std::shared_ptr<const AbcFile>& file) {
    for (const auto& t : fileTables_)
        if (t->file == file) return *t;
    auto t = std::make_unique<FileTables>();
    t->file = file;
    t->domain = rootDomain();
    t->methods.resize(file->methods.size());
    t->strings.resize(file->pool.strings.size(), nullptr);
    t->scriptsRun.resize(file->scripts.size(), false);
    t->typeCache.resize(file->pool.multinames.size(), nullptr);
    fileTables_.push_back(std::move(t));
    resolveNames(*fileTables_.back());
    return *fileTables_.back();
}

// Maps the file's constant pool onto machine-wide ids. Namespaces come first because namespace
// sets and multinames refer to them by pool index.
void Machine::resolveNames(FileTables& tables) {
    const AbcFile& file = *tables.file;
    const ReservedStrings reserved = findReservedStrings(file, reserved_);
    if (reserved.languageNamespace) names_.setLanguageUri(intern(file.string(reserved.languageNamespace)));
    // Entry 0 of the namespace pool is never read from the file and stays the any-namespace.
    tables.namespaces.resize(file.pool.namespaces.size(), kAnyNamespace);
    for (size_t i = 1; i < file.pool.namespaces.size(); ++i) {
        const NamespaceInfo& n = file.pool.namespaces[i];
        const NameId uri = intern(file.string(n.name));
        NsClass kind = NsClass::Public;
        switch (n.kind) {
            case NamespaceKind::Namespace:
            case NamespaceKind::Package: kind = NsClass::Public; break;
            case NamespaceKind::PackageInternal: kind = NsClass::PackageInternal; break;
            case NamespaceKind::Protected: kind = NsClass::Protected; break;
            case NamespaceKind::StaticProtected: kind = NsClass::StaticProtected; break;
            case NamespaceKind::Explicit: kind = NsClass::Explicit; break;
            case NamespaceKind::Private: kind = NsClass::Private; break;
        }
        // Each private namespace entry gets its own id, so privates with equal URIs in different
        // entries never match. A public namespace whose name is the reserved string becomes the
        // language namespace.
        if (kind == NsClass::Private) tables.namespaces[i] = names_.uniqueNs(kind, uri);
        else if (kind == NsClass::Public && reserved.languageNamespace && n.name == reserved.languageNamespace)
            tables.namespaces[i] = kLanguageNamespace;
        else tables.namespaces[i] = names_.ns(kind, uri);
    }
    // Sets are translated through tables.namespaces, so this must follow the namespace loop.
    tables.nsSets.resize(file.pool.namespaceSets.size());
    for (size_t i = 0; i < file.pool.namespaceSets.size(); ++i)
        for (uint32_t ns : file.pool.namespaceSets[i]) tables.nsSets[i].push_back(tables.namespaces[ns]);
    tables.multinames.resize(file.pool.multinames.size());
    // Entry 0 stays default-constructed. A name index of 0 becomes kAnyName, the wildcard. For
    // RTQName kinds the namespace comes at run time, so r.ns is left untouched. For MultinameL
    // kinds the name comes at run time and only the set is recorded.
    for (size_t i = 1; i < file.pool.multinames.size(); ++i) {
        const MultinameInfo& m = file.pool.multinames[i];
        ResolvedName& r = tables.multinames[i];
        r.runtimeName = m.hasRuntimeName();
        r.runtimeNs = m.hasRuntimeNamespace();
        switch (m.kind) {
            case MultinameKind::QName:
            case MultinameKind::QNameA:
                r.ns = tables.namespaces[m.ns];
                r.name = m.name ? intern(file.string(m.name)) : kAnyName;
                break;
            case MultinameKind::RTQName:
            case MultinameKind::RTQNameA: r.name = m.name ? intern(file.string(m.name)) : kAnyName; break;
            case MultinameKind::Multiname:
            case MultinameKind::MultinameA:
                r.name = m.name ? intern(file.string(m.name)) : kAnyName;
                r.usesSet = true;
                r.nsSet = m.nsSet;
                break;
            case MultinameKind::MultinameL:
            case MultinameKind::MultinameLA:
                r.usesSet = true;
                r.nsSet = m.nsSet;
                break;
            case MultinameKind::TypeName: {
                // A generic type names its base type for lookups.
                const ResolvedName& base = tables.multinames[m.typeBase];
                // Entries are resolved in order, so only a base that comes earlier is already
                // filled in. With a later base, the entry keeps its defaults.
                if (m.typeBase < i) {
                    r.name = base.name;
                    r.ns = base.ns;
                    r.usesSet = base.usesSet;
                    r.nsSet = base.nsSet;
                }
                break;
            }
            default: break;
        }
    }
}

namespace {

// The built-in type a type name stands for, without a class lookup.
SlotType builtinSlotTypeNamed(const std::string& name) {
    if (name == "int") return SlotType::Int;
    if (name == "uint") return SlotType::UInt;
    if (name == "Number") return SlotType::Number;
    if (name == "Boolean") return SlotType::Boolean;
    if (name == "String") return SlotType::String;
    if (name == "Object") return SlotType::Object;
    return SlotType::Class;
}

}  // namespace

// Multiname 0 is the untyped "*", so it gives Any. Only a plain QName in the public namespace can
// name a built-in type. For example, public "int" gives Int, while a QNameA or a name in any other
// namespace gives Class.
SlotType Machine::slotTypeOf(FileTables& tables, uint32_t multiname) const {
    if (multiname == 0) return SlotType::Any;
    const ResolvedName& r = tables.multinames[multiname];
    const MultinameInfo& m = tables.file->pool.multinames[multiname];
    if (m.kind == MultinameKind::QName && r.ns == kPublicNamespace) return builtinSlotTypeNamed(names_.text(r.name));
    return SlotType::Class;
}

// Methods are built lazily and cached in tables.methods. The unique_ptr keeps each Method at one
// address, so the pointer stored in a FunctionObject stays valid. An out-of-range index gives
// nullptr, which pushFrame reports as a method with no body.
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
        // A negative body index leaves body and code null. A failed verification leaves code null
        // but keeps the message, which pushFrame throws as a VerifyError.
        if (m->info->body >= 0) {
            m->body = &file->bodies[size_t(m->info->body)];
            VerifyResult v = verifyBody(*file, uint32_t(m->info->body));
            m->code = std::move(v.code);
            m->verifyError = std::move(v.error);
        }
        for (uint32_t type : m->info->parameterTypes) {
            const SlotType t = slotTypeOf(tables, type);
            m->parameters.push_back({t, type});
            // Lets pushFrame skip the whole coercion pass when every parameter is untyped.
            if (t != SlotType::Any) m->anyTypedParameter = true;
        }
        if (m->code) {
            const MethodInfo& info = *m->info;
            // A plain entry takes no rest array, no arguments object and no defaults.
            m->plainEntry = !info.has(MethodFlags::NeedRest) && !info.has(MethodFlags::NeedArguments) &&
                            !info.has(MethodFlags::IgnoreRest) && info.optionalValues.empty();
            m->localCount = m->body->localCount;
            m->scopeSlots = m->body->maxScopeDepth - m->body->initScopeDepth;
            // The same total pushFrame reserves: locals, then scope slots, then the operand stack.
            m->frameValues = size_t(m->localCount) + m->scopeSlots + m->body->maxStack;
            m->instructions = m->code->instructions.data();
            m->switchTargets = m->code->switchTargets.data();
        }
        slot = std::move(m);
    }
    return slot.get();
}

// Each pool string is made into a cell only once. Repeated uses return the same StringCell, which
// markRoots keeps alive through tables.strings.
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
        case ConstantKind::Undefined: return Value();
        // Each call makes a new namespace object. An index outside the table falls back to the
        // public namespace.
        default: {
            // A namespace constant.
            auto* ns = new NamespaceObject(namespaceClass_->instanceTraits, namespaceClass_->prototype,
                                           c.index < tables.namespaces.size() ? tables.namespaces[c.index] : kPublicNamespace);
            if (!heap_.adopt(ns, sizeof(NamespaceObject))) abort("script heap limit reached");
            return Value::fromObject(ns);
        }
    }
}

// ---------------------------------------------------------------- host entries

void Machine::loadFile(const std::shared_ptr<const AbcFile>& file, Domain* domain) {
    FileTables& tables = tablesFor(file);
    if (tables.loaded) return;
    tables.loaded = true;
    if (domain) tables.domain = domain;
    Domain& d = *tables.domain;
    ++cacheEpoch_;  // new traits at new addresses: no entry may match them by chance
    d.scriptsNotRun += file->scripts.size();
    for (uint32_t i = 0; i < file->scripts.size(); ++i) {
        auto* g = new ScriptObject(ObjectKind::Plain, newTraits(nullptr), d.global);
        if (!heap_.adopt(g, sizeof(ScriptObject))) abort("script heap limit reached");
        tables.scriptGlobals.push_back(g);
        const ScriptInfo& script = file->scripts[i];
        defineTraits(g->traits(), tables, script.traits, {Value::fromObject(g)}, nullptr);
        // Sizes the slot storage to the traits just defined, so slot indices are valid before any
        // initializer runs.
        g->growSlots();
        for (const Trait& t : script.traits) {
            const ResolvedName& r = tables.multinames[t.name];
            d.definitions.try_emplace(Domain::key(r.ns, r.name), Domain::Definition{&tables, i, g});
        }
    }
}

RunResult Machine::runScript(std::shared_ptr<const AbcFile> file, uint32_t scriptIndex, Domain* domain) {
    // A null file or an out-of-range index gives an error result without touching the machine.
    if (!file || scriptIndex >= file->scripts.size()) return {false, Value(), "no such script"};
    loadFile(file, domain);
    FileTables& tables = tablesFor(file);
    // A script initializes once: asked again, it has nothing left to do.
    if (tables.scriptsRun[scriptIndex]) return {true, Value(), {}};
    return runScriptInitializer(tables, scriptIndex);
}

RunResult Machine::runScriptInitializer(FileTables& tables, uint32_t script) {
    tables.scriptsRun[script] = true;  // before it runs: its own lookups must not start it again
    // The count drops only for loaded files and never below zero.
    if (tables.loaded && tables.domain->scriptsNotRun) --tables.domain->scriptsNotRun;
    // The initializer captures no scope, and it runs with the script's global object as the
    // receiver. Once its frame is pushed, markRoots reaches the function through the frame.
    auto* init = new FunctionObject(functionClass_->instanceTraits, functionClass_->prototype, tables.file,
                                    tables.file->scripts[script].initializer, {});
    if (!heap_.adopt(init, sizeof(FunctionObject))) abort("script heap limit reached");
    return call(Value::fromObject(init), Value::fromObject(tables.scriptGlobals[script]), {});
}

// Tries the domain, then each parent in turn, and each namespace of the name in order. The first
// definition found decides everything: if its script already ran, nothing happens; otherwise that
// script's initializer runs now. A failure that is not an abort becomes an Error thrown to the
// code that asked.
void Machine::runPendingScript(Domain* domain, const Multiname& name) {
    for (Domain* d = domain; d; d = d->parent)
        for (NsId ns : name.namespaces) {
            auto it = d->definitions.find(Domain::key(ns, name.name));
            if (it == d->definitions.end()) continue;
            const Domain::Definition pending = it->second;
            if (pending.tables->scriptsRun[pending.script]) return;
            // A nested run: the code that asked waits for it, and nothing collects meanwhile.
            const RunResult r = runScriptInitializer(*pending.tables, pending.script);
            if (!r.ok && !aborted_)
                throwError("Error", "the initializer of the script defining " + names_.text(name.name) + " failed: " + r.error);
            return;
        }
}

// Entry point for the host and for natives. The outermost call resets the abort state, the
// instruction budget and the deadline, and nested calls share them. A nested call made after an
// abort returns the abort message at once.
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
    // Written as a subtraction so the check cannot wrap around. areaTop_ never exceeds
    // maxValueArea.
    if (args.size() > limits_.maxValueArea - areaTop_) {
        --hostDepth_;
        return {false, Value(), "too many arguments"};
    }
    for (const Value& a : args) area_[areaTop_++] = a;
    Value nativeResult;
    switch (callValue(function, receiver, &area_[argsAt], uint32_t(args.size()), false, nativeResult)) {
        // A script function was pushed, and runFrom is given the frame depth from before the push.
        case CallOutcome::Pushed: result = runFrom(entryDepth); break;
        case CallOutcome::Done:
            result.ok = true;
            result.value = nativeResult;
            break;
        case CallOutcome::Failed: result.error = takeFailure(); break;
    }
    // Dropping back to argsAt releases the arguments and any area a finished frame left behind.
    areaTop_ = argsAt;
    --hostDepth_;
    return result;
}

// The arguments are copied into a vector because call copies them again into the value area. On
// failure, result is left as it was.
bool Machine::callNow(const Value& callee, const Value& receiver, const Value* args, uint32_t argc, Value& result) {
    // A nested run, as a native calling back into script: the thrown value
    // is kept and thrown again to the caller.
    std::vector<Value> list(args, args + argc);
    const RunResult r = call(callee, receiver, list);
    if (r.ok) {
        result = r.value;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- calls

Machine::CallOutcome Machine::callValue(const Value& callee, const Value& receiver, const Value* args, uint32_t argc,
                                       bool discardResult, Value& nativeResult) {
    if (!callee.isObject()) {
        throwError("TypeError", "Error #1006: value is not a function.");
        return CallOutcome::Failed;
    }
    ScriptObject* target = callee.object;
    if (target->kind() == ObjectKind::Class) {
        // A class called as a function converts its argument.
        auto* cls = static_cast<ClassObject*>(target);
        if (cls->callAsFunction) {
            nativeResult = cls->callAsFunction(*this, receiver, std::span<const Value>(args, argc));
        } else if (argc == 1) {
            nativeResult = args[0];
            coerceTo(cls, nativeResult);
        } else {
            throwError("ArgumentError", "Error #1112: Argument count mismatch on class coercion.  Expected 1, got " +
                                            std::to_string(argc) + ".");
        }
        return throwing_ || aborted_ ? CallOutcome::Failed : CallOutcome::Done;
    }
    if (!target->isCallable()) {
        throwError("TypeError", "Error #1006: value is not a function.");
        return CallOutcome::Failed;
    }
    if (target->kind() == ObjectKind::NativeFunction) {
        auto* native = static_cast<NativeFunction*>(target);
        // An undefined boundThis means unbound. A bound native ignores the receiver it was called
        // with.
        const Value self = native->boundThis.isUndefined() ? receiver : native->boundThis;
        nativeResult = native->code(*this, self, std::span<const Value>(args, argc));
        return throwing_ || aborted_ ? CallOutcome::Failed : CallOutcome::Done;
    }
    auto* function = static_cast<FunctionObject*>(target);
    // A closure called without a receiver runs with its global object as `this`.
    Value self = function->boundThis.isUndefined() ? receiver : function->boundThis;
    // A null or undefined receiver is replaced by the first entry of the function's captured
    // scope, or by the built-ins' global when it captured none.
    if (self.isNullish()) self = function->scope.empty() ? Value::fromObject(global_) : function->scope.front();
    return pushFrame(function, self, args, argc, discardResult) ? CallOutcome::Pushed : CallOutcome::Failed;
}

// Classes build their instances themselves. Natives are simply called with an undefined receiver,
// and their result stands as the new object. For script functions, a fresh object is made and the
// function runs with it as this.
Machine::CallOutcome Machine::construct(const Value& callee, const Value* args, uint32_t argc, Value& nativeResult) {
    if (callee.isObject() && callee.object->kind() == ObjectKind::Class)
        return constructInstance(static_cast<ClassObject*>(callee.object), args, argc, nativeResult);
    if (!callee.isObject() || !callee.object->isCallable()) {
        throwError("TypeError", "Error #1115: value is not a constructor.");
        return CallOutcome::Failed;
    }
    if (callee.object->kind() == ObjectKind::NativeFunction) return callValue(callee, Value(), args, argc, false, nativeResult);
    // The new object inherits from the function's prototype object (made
    // when first needed, and again after a script set it to a non-object).
    auto* function = static_cast<FunctionObject*>(callee.object);
    if (!function->prototypeObject) function->prototypeObject = newObject();
    ScriptObject* made = newObject();
    made->setProto(function->prototypeObject);
    const Value madeValue = Value::fromObject(made);
    if (!pushFrame(function, madeValue, args, argc, false)) return CallOutcome::Failed;
    // Recorded on the new frame, which markRoots marks, so the new object survives collections
    // while the constructor runs.
    frames_.back().constructed = madeValue;
    return CallOutcome::Pushed;
}

// Lays a frame out in the value area as locals, scope slots, then operand stack. For example,
// localCount 4, maxScopeDepth 3, initScopeDepth 1 and maxStack 5 give 2 scope slots and need 11.
// With areaTop_ at 20, the bases are 20, 24 and 26, and areaTop_ becomes 31. Every error is thrown
// before anything is pushed, except a failed parameter coercion, which undoes the push.
bool Machine::pushFrame(FunctionObject* function, const Value& receiver, const Value* args, uint32_t argc,
                        bool discardResult) {
    const Method* m = static_cast<const Method*>(function->prepared);
    if (!m) {
        m = methodFor(function->file, function->method);
        function->prepared = m;
    }
    // A body-less method and a failed verification are both found here, on the first call, not at
    // load time.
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
    const MethodInfo& info = *m->info;
    const uint32_t params = uint32_t(info.parameterTypes.size());
    const uint32_t required = params - uint32_t(info.optionalValues.size());
    const bool takesMore = info.has(MethodFlags::NeedRest) || info.has(MethodFlags::NeedArguments) ||
                           info.has(MethodFlags::IgnoreRest);
    // Defaults make the trailing parameters optional. For example, with 3 parameters and 1
    // default, required is 2. One argument then reports "Expected 2, got 1". Four arguments
    // without rest or arguments report "Expected 3, got 4".
    if (argc < required || (argc > params && !takesMore)) {
        const std::string name = info.name ? function->file->string(info.name) : std::string("Function/<anonymous>");
        throwError("ArgumentError", "Error #1063: Argument count mismatch on " + name + "(). Expected " +
                                        std::to_string(argc < required ? required : params) + ", got " +
                                        std::to_string(argc) + ".");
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
    // Local 0 is this, and locals 1 to params hold the parameters.
    locals[0] = receiver;
    for (uint32_t i = 0; i < params; ++i) {
        if (i < argc) locals[1 + i] = args[i];
        else locals[1 + i] = constantValue(*m->tables, info.optionalValues[i - required]);
    }
    // The rest array holds the arguments past the parameters; `arguments` holds them all.
    if (info.has(MethodFlags::NeedRest) || info.has(MethodFlags::NeedArguments)) {
        ArrayObject* rest = newArray();
        // With rest, only arguments past the declared parameters are collected: five arguments and
        // two parameters give three elements. The arguments object takes all of them and also gets
        // callee.
        const uint32_t from = info.has(MethodFlags::NeedRest) ? std::min(params, argc) : 0;
        rest->elements.assign(args + from, args + argc);
        charge(rest->elements.size() * sizeof(Value));
        if (!info.has(MethodFlags::NeedRest)) setOwn(rest, nameCallee_, Value::fromObject(function));
        // The rest or arguments array goes in the local just after the parameters.
        locals[1 + params] = Value::fromObject(rest);
    }
    // Pushed before coercion so that a coercion error is raised with the callee's frame on the
    // stack.
    frames_.push_back(f);
    // Typed parameters take their type; a value that cannot be coerced throws in the callee.
    if (m->anyTypedParameter)
        for (uint32_t i = 0; i < params; ++i) {
            const SlotType kind = m->parameters[i].type;
            const ValueKind given = locals[1 + i].kind;
            // Values already of the parameter's type skip coercion. Number accepts any numeric
            // kind, while Int needs an exact Int. UInt, Object and class types always go through
            // coerceToSlotType.
            if (kind == SlotType::Any || (kind == SlotType::Int && given == ValueKind::Int) ||
                (kind == SlotType::Number && locals[1 + i].isNumeric()) ||
                (kind == SlotType::String && given == ValueKind::String) ||
                (kind == SlotType::Boolean && given == ValueKind::Boolean))
                continue;
            SlotInfo type;
            type.type = kind;
            type.typeFile = m->tables;
            type.typeName = m->parameters[i].typeName;
            if (!coerceToSlotType(type, locals[1 + i])) {
                // Undoes the push: the area drops back to the frame base and the frame is removed,
                // leaving the error pending.
                areaTop_ = f.base;
                frames_.pop_back();
                return false;
            }
        }
    return true;
}

// Builds the object that holds a caught exception inside a catch block. It is a fresh plain object
// with a single slot 0, bound under the handler's variable name. A handler with no variable name
// leaves the slot's name and namespace at their defaults.
Value Machine::newCatchScope(const Frame& frame, uint32_t handler) {
    const ExceptionHandler& h = frame.method->code->handlers[handler];
    Traits* traits = newTraits(nullptr);
    SlotInfo slot;
    if (h.varName) {
        const ResolvedName& r = frame.method->tables->multinames[h.varName];
        slot.name = r.name;
        slot.ns = r.ns;
    }
    traits->addSlot(slot, 0);
    traits->bind(slot.name, slot.ns, Binding{BindingKind::Slot, 0});
    auto* scope = new ScriptObject(ObjectKind::Plain, traits, objectPrototype_);
    if (!heap_.adopt(scope, sizeof(ScriptObject))) abort("script heap limit reached");
    return Value::fromObject(scope);
}

}  // namespace swf::avm2
