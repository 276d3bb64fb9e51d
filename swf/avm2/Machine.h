#pragma once
// The AS3 machine: runs verified ABC code over a heap of script values.
// Calls between script functions do not nest on the C++ stack: each is a
// frame in the machine's own frame list, whose locals, scope stack and
// operand stack are cut from one value area sized from the verified maxima.
//
// Limits stop a script cleanly: the instruction budget and the time limit end
// the script that passed them (no handler can catch that), too deep a
// recursion throws a StackOverflowError the script may catch, and the heap's
// hard limits end the script. Collections run only at safe points: at
// backward branches and at the entry of calls, where every value the machine
// holds is in its value area, its frames, its global object or a TempRoot.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Heap.h"
#include "swf/avm2/Names.h"
#include "swf/avm2/Object.h"
#include "swf/avm2/ReservedStrings.h"
#include "swf/avm2/Value.h"
#include "swf/avm2/Verifier.h"

namespace swf::avm2 {

struct MachineLimits {
    uint64_t maxInstructions = 2'000'000'000;  // per run from the host
    std::chrono::milliseconds maxTime{15000};  // per run from the host
    uint32_t maxCallDepth = 256;
    size_t maxValueArea = 1u << 20;  // locals, scopes and operand stacks of all frames, in values
    size_t maxStringBytes = 32u << 20;
    HeapLimits heap;
};

struct RunResult {
    bool ok = false;
    // The returned value when ok. Nothing roots it: a host that keeps it
    // across a later run holds it in a Machine::TempRoot.
    Value value;
    std::string error;  // why not: an uncaught error, a limit, an invalid method
};

class Machine {
public:
    using TraceSink = std::function<void(const std::string&)>;

    explicit Machine(TraceSink trace, MachineLimits limits = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // An application domain: a table of the definitions its files' scripts
    // make (qualified name -> the script), and the global object that holds
    // them. Lookups a domain cannot answer go to its parent.
    struct Domain;
    Domain* rootDomain() { return domains_.front().get(); }
    // A domain whose lookups fall back to `parent` (a loaded movie's own classes).
    Domain* newChildDomain(Domain* parent);
    ScriptObject* globalOf(Domain* domain) const;

    // Makes a file's scripts known (once per file), in the root domain unless
    // another is given: the traits of all of them are defined on the domain's
    // global object at once. A script's initializer runs when the host runs
    // the script, or just before code first looks up one of its names,
    // whichever comes first.
    void loadFile(const std::shared_ptr<const AbcFile>& file, Domain* domain = nullptr);
    // Loads the file and runs the script's initializer, unless it ran already.
    RunResult runScript(std::shared_ptr<const AbcFile> file, uint32_t scriptIndex, Domain* domain = nullptr);
    // Calls a function value with a receiver and arguments.
    RunResult call(const Value& function, const Value& receiver, const std::vector<Value>& args);

    // The root domain's global object, where the built-in classes and functions are.
    ScriptObject* global() { return global_; }
    // Public properties of the root global object, by name (for hosts).
    void setGlobal(const std::string& name, const Value& value);
    Value getGlobal(const std::string& name);
    Heap& heap() { return heap_; }
    Names& names() { return names_; }
    // The names the machine takes for the reserved names; tests add theirs
    // before the first file loads.
    ReservedNameMatchers& reservedNames() { return reserved_; }
    // Where an uncaught error is reported, as `ClassName: message`, once per host entry.
    void setDiagnostics(TraceSink sink) { diagnostics_ = std::move(sink); }
    // Stress mode collects at every safe point. It starts on when the
    // environment variable QUORVI_GC_STRESS is set (read once).
    void setGcStress(bool on) { gcStress_ = on; }
    // Collects now when no script runs (between host entries); while one
    // runs, the collection waits for the next safe point.
    void collectGarbage();

    // Allocation (never collects). Past a hard heap limit the running script stops.
    Value newString(std::string utf8);
    ScriptObject* newObject();
    ArrayObject* newArray();
    NativeFunction* newNative(std::string name, NativeCode code);
    // An instance of the named built-in error class ("TypeError", ...) with
    // its message; AS3 error numbers go into the message as the language
    // prints them, and become the error's errorID.
    Value newError(const std::string& className, const std::string& message);

    // Conversions that may meet objects.
    std::string toString(const Value& v);
    double toNumber(const Value& v);
    int32_t toInt32(const Value& v);
    uint32_t toUInt32(const Value& v);
    Value toPrimitive(const Value& v);
    // The class a value is an instance of (null for null and undefined).
    ClassObject* classOf(const Value& v) const;
    // A class's name as messages print it (`pkg::Name`, or `Name` for the public package).
    std::string className(const ClassObject* c) const;
    // Whether `v` is of type `type` by the `is` operator's rules.
    bool isOfType(const Value& v, const ClassObject* type) const;

    // Raised by natives: the error is thrown into the running script when the native returns.
    void throwValue(const Value& v);
    void throwError(const std::string& className, const std::string& message) {
        throwValue(newError(className, message));
    }

    // Roots a value for the lifetime of the object (host code holding values across a run).
    class TempRoot {
    public:
        TempRoot(Machine& m, const Value& v);
        ~TempRoot();
        TempRoot(const TempRoot&) = delete;
        TempRoot& operator=(const TempRoot&) = delete;
        const Value& value() const { return value_; }

    private:
        Machine& machine_;
        Value value_;
    };

private:
    struct Frame;
    struct Method;
    struct FileTables;
    enum class Flow : uint8_t { Continue, Threw };

    FileTables& tablesFor(const std::shared_ptr<const AbcFile>& file);
    void resolveNames(FileTables& tables);
    const Method* methodFor(const std::shared_ptr<const AbcFile>& file, uint32_t index);
    // A string constant of the file as a heap string, made on first use and kept.
    Value poolString(FileTables& tables, uint32_t index);
    RunResult runFrom(size_t entryDepth);
    // Why a run ended without a result (a limit, or an error nothing caught);
    // clears the pending error and reports an uncaught one on the diagnostics.
    std::string takeFailure();
    bool pushFrame(FunctionObject* function, const Value& receiver, const Value* args, uint32_t argc,
                   bool discardResult);
    // A call from the loop or the host: a native runs at once (Done, its
    // result in `nativeResult`); a script function gets a frame (Pushed);
    // Failed leaves an error thrown or the run stopped.
    enum class CallOutcome : uint8_t { Failed, Done, Pushed };
    CallOutcome callValue(const Value& callee, const Value& receiver, const Value* args, uint32_t argc,
                          bool discardResult, Value& nativeResult);
    CallOutcome construct(const Value& callee, const Value* args, uint32_t argc, Value& nativeResult);
    CallOutcome constructInstance(ClassObject* cls, const Value* args, uint32_t argc, Value& nativeResult);
    // Runs the instance initialiser of `cls` on `object` (constructsuper).
    CallOutcome initializeAs(ClassObject* cls, const Value& object, const Value* args, uint32_t argc);
    // A call made and finished from C++ (getters met by natives and conversions).
    bool callNow(const Value& callee, const Value& receiver, const Value* args, uint32_t argc, Value& result);
    Flow unwind(size_t entryDepth);
    void abort(std::string message);
    // Charges growth of a cell to the heap; past the limit the script stops.
    void charge(size_t bytes);
    // Sets a dynamic property, charging a new one.
    void setOwn(ScriptObject* o, NameId name, const Value& v);
    void setOwn(ScriptObject* o, const std::string& name, const Value& v) { setOwn(o, intern(name), v); }
    NameId intern(std::string_view text);
    // Whether a string of `bytes` may be made; if not the script stops.
    bool stringFits(size_t bytes);
    bool checkBudget();  // the instruction budget and the clock
    void collectIfDue();
    void markRoots(Tracer& t) const;
    Traits* newTraits(const Traits* base);
    // Adds traits to `traits`; methods close over `scope` and belong to `owner`.
    void defineTraits(Traits* traits, FileTables& tables, const std::vector<Trait>& list,
                      const std::vector<Value>& scope, ClassObject* owner);
    Value constantValue(FileTables& tables, const ConstantRef& c);
    SlotType slotTypeOf(FileTables& tables, uint32_t multiname) const;
    RunResult runScriptInitializer(FileTables& tables, uint32_t script);
    // Runs the initializer of the script of `domain` that defines `name`, if it has not run.
    void runPendingScript(Domain* domain, const Multiname& name);

    // Names and properties (MachineProperties.cpp).
    // The multiname of an instruction operand; runtime parts are popped from
    // `stack` (sp lowered). `ns` holds a runtime namespace. New names are
    // interned only when `intern` (a name never interned has no property).
    bool operandName(FileTables& tables, uint32_t index, Value* stack, uint32_t& sp, Multiname& out, NsId& ns,
                     bool intern);
    Multiname staticName(FileTables& tables, uint32_t index) const;
    // A value used as a name in the namespace `*ns` (not interned: a name
    // never interned names no property).
    Multiname runtimePublicName(const Value& key, const NsId* ns);
    enum class Access : uint8_t { Failed, Done, Accessor };
    // Get: `out` is the value, or for Accessor the getter to call on the object.
    // For a call (`forCall`) a method is given as it is, not bound: the call passes the receiver.
    Access getProperty(const Value& object, const Multiname& name, Value& out, bool forCall = false);
    // Set: for Accessor, `out` is the setter to call with the value.
    Access setProperty(const Value& object, const Multiname& name, const Value& value, bool init, Value& out);
    // Getters run at once: for natives and conversions.
    bool getPropertyNow(const Value& object, const Multiname& name, Value& out);
    bool getPropertyNow(const Value& object, const std::string& publicName, Value& out);
    bool deleteProperty(const Value& object, const Multiname& name, bool& deleted);
    bool hasProperty(const Value& object, const Multiname& name);
    Value findProperty(const Frame& frame, const Multiname& name, bool strict, bool& found);
    // The global object of the script a frame's code belongs to.
    Value frameGlobal(const Frame& frame) const;
    // The domain definition of a name: the global object holding it, or null.
    ScriptObject* findDefinition(Domain* domain, const Multiname& name);
    Value bindMethod(const Value& function, const Value& receiver);
    std::string nameText(const Multiname& name) const;
    std::string classNameOf(const Value& v) const;
    // for-in: positions count from 1 (array elements, then dynamic properties); 0 ends.
    uint32_t nextEnumerable(const Value& object, uint32_t after);
    Value enumeratedAt(const Value& object, uint32_t position, bool name);

    // Classes (MachineClasses.cpp).
    ClassObject* newClass(FileTables& tables, uint32_t index, const Value& base, std::vector<Value> scope);
    ClassObject* resolveClass(FileTables& tables, uint32_t multiname, Domain* domain);
    ClassObject* applyType(ClassObject* generic, const Value& parameter);
    Value getSuper(const Frame& frame, const Value& object, const Multiname& name, bool& isAccessor);

    // Types (MachineTypes.cpp).
    // Coerces to a class (`coerce`): false with a TypeError 1034 thrown when it cannot.
    bool coerceTo(const ClassObject* type, Value& v);
    bool coerceToSlotType(SlotInfo& slot, Value& v);

    Value add(const Value& a, const Value& b);
    static bool strictEquals(const Value& a, const Value& b);
    bool looseEquals(const Value& a, const Value& b);
    // a < b by the abstract relational comparison: true, false, or undefined (NaN involved).
    std::optional<bool> lessThan(const Value& a, const Value& b);
    std::string typeOf(const Value& v);
    Value newCatchScope(const Frame& frame, uint32_t handler);
    bool catches(FileTables& tables, uint32_t typeName, const Value& thrown);

    // Built-in classes (MachineBuiltins.cpp).
    void installGlobals();
    ClassObject* builtinClass(const std::string& name, ClassObject* base, BuiltinType type, ObjectKind instances,
                              bool sealed);
    void addMethod(Traits* traits, ScriptObject* prototype, const std::string& name, NativeCode code);
    ClassObject* errorClass(const std::string& name);

    TraceSink trace_;
    TraceSink diagnostics_;
    MachineLimits limits_;
    Heap heap_;
    Names names_;
    ReservedNameMatchers reserved_;
    ScriptObject* global_ = nullptr;
    // The built-in classes the machine makes objects of.
    Traits* objectTraits_ = nullptr;  // of plain objects
    ScriptObject* objectPrototype_ = nullptr;
    ClassObject* objectClass_ = nullptr;
    ClassObject* classClass_ = nullptr;
    ClassObject* functionClass_ = nullptr;
    ClassObject* arrayClass_ = nullptr;
    ClassObject* stringClass_ = nullptr;
    ClassObject* numberClass_ = nullptr;
    ClassObject* intClass_ = nullptr;
    ClassObject* uintClass_ = nullptr;
    ClassObject* booleanClass_ = nullptr;
    ClassObject* namespaceClass_ = nullptr;
    ClassObject* errorClass_ = nullptr;
    ClassObject* vectorClass_ = nullptr;
    Value prototypeGetter_;  // the `prototype` accessor of every class
    std::vector<ClassObject*> builtinClasses_;
    // Names the machine itself asks for.
    NameId nameLength_ = 0, namePrototype_ = 0, nameMessage_ = 0, nameName_ = 0, nameErrorId_ = 0,
           nameCallee_ = 0, nameConstructor_ = 0;
    // The value area. Zeroed memory reads as undefined values, and pages the
    // calls never reach are never touched.
    struct FreeArea {
        void operator()(Value* p) const;
    };
    std::unique_ptr<Value[], FreeArea> area_;
    size_t areaTop_ = 0;
    std::vector<Frame> frames_;
    std::vector<Value> tempRoots_;
    std::vector<const ScriptObject*> joining_;  // arrays being turned into text (cycles print empty)
    Value pendingThrow_;
    bool throwing_ = false;
    bool aborted_ = false;
    std::string abortMessage_;
    bool gcStress_ = false;
    bool collectionAsked_ = false;
    uint64_t instructionsLeft_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    size_t hostDepth_ = 0;  // runs from the host in progress (natives calling back in)
    std::vector<std::unique_ptr<FileTables>> fileTables_;
    std::vector<std::unique_ptr<Domain>> domains_;
    // Inline caches of property instructions (see MachineFrame.h). An entry
    // is valid for the epoch it was made in; a collection (which may free a
    // Traits cell and reuse its address) and a file load (which adds to a
    // global object's traits) begin a new epoch.
    uint32_t cacheEpoch_ = 1;
    // The binding the last get or set found among the object's own traits,
    // when the object is one whose lookups an inline cache may repeat; else null.
    const Binding* lastOwnBinding_ = nullptr;
};

}  // namespace swf::avm2
