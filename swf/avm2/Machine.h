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
#include <unordered_map>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Heap.h"
#include "swf/avm2/Object.h"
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

    // Makes a file's scripts known (once per file): the traits of all of them
    // are defined on the global object at once. A script's initializer runs
    // when the host runs the script, or just before code first looks up one
    // of the script's names through the scope chain, whichever comes first.
    void loadFile(const std::shared_ptr<const AbcFile>& file);
    // Loads the file and runs the script's initializer, unless it ran already.
    RunResult runScript(std::shared_ptr<const AbcFile> file, uint32_t scriptIndex);
    // Calls a function value with a receiver and arguments.
    RunResult call(const Value& function, const Value& receiver, const std::vector<Value>& args);

    ScriptObject* global() { return global_; }
    Heap& heap() { return heap_; }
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
    // An Error object of the named class ("TypeError", ...) with its message;
    // AS3 error numbers go into the message as the language prints them.
    Value newError(const std::string& className, const std::string& message);

    // Conversions that may meet objects.
    std::string toString(const Value& v);
    double toNumber(const Value& v);
    int32_t toInt32(const Value& v);
    uint32_t toUInt32(const Value& v);
    Value toPrimitive(const Value& v);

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
    const Method* methodFor(const std::shared_ptr<const AbcFile>& file, uint32_t index);
    // A string constant of the file as a heap string, made on first use and kept.
    Value poolString(FileTables& tables, uint32_t index);
    RunResult runFrom(size_t entryDepth);
    // Why a run ended without a result (a limit, or an error nothing caught); clears the pending error.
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
    Flow unwind(size_t entryDepth);
    void abort(std::string message);
    // Charges growth of a cell to the heap; past the limit the script stops.
    void charge(size_t bytes);
    // Sets a dynamic property, charging a new one.
    void setOwn(ScriptObject* o, const std::string& name, const Value& v);
    // Whether a string of `bytes` may be made; if not the script stops.
    bool stringFits(size_t bytes);
    bool checkBudget();  // the instruction budget and the clock
    void collectIfDue();
    void markRoots(Tracer& t) const;
    void defineTraits(ScriptObject* target, const std::shared_ptr<const AbcFile>& file,
                      const std::vector<Trait>& traits, const std::vector<Value>& scope);
    Value constantValue(FileTables& tables, const ConstantRef& c);
    RunResult runScriptInitializer(FileTables& tables, uint32_t script);
    // Runs the initializer of the script that defines global `name`, if it has not run.
    void runPendingScript(const std::string& name);

    // Names and properties.
    std::string nameOf(const AbcFile& file, uint32_t multiname, const Value* runtimeName);
    bool getProperty(const Value& object, const std::string& name, Value& out);
    bool setProperty(const Value& object, const std::string& name, const Value& value);
    bool deleteProperty(const Value& object, const std::string& name, bool& deleted);
    bool hasProperty(const ScriptObject* object, const std::string& name) const;
    Value findProperty(const Frame& frame, const std::string& name, bool strict, bool& found);

    Value add(const Value& a, const Value& b);
    static bool strictEquals(const Value& a, const Value& b);
    bool looseEquals(const Value& a, const Value& b);
    // a < b by the abstract relational comparison: true, false, or undefined (NaN involved).
    std::optional<bool> lessThan(const Value& a, const Value& b);
    std::string typeOf(const Value& v);
    Value newCatchScope(const Frame& frame, uint32_t handler);
    // for-in: positions count from 1 (array elements, then dynamic properties); 0 ends.
    uint32_t nextEnumerable(const Value& object, uint32_t after);
    Value enumeratedAt(const Value& object, uint32_t position, bool name);

    void installGlobals();

    TraceSink trace_;
    MachineLimits limits_;
    Heap heap_;
    ScriptObject* global_ = nullptr;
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
    struct PendingScript {
        FileTables* tables;
        uint32_t script;
    };
    std::unordered_map<std::string, PendingScript> pendingScripts_;  // global name -> the script defining it
};

}  // namespace swf::avm2
