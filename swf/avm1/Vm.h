#pragma once
// The ActionScript 1/2 virtual machine: heap, names, global objects, property
// access with the player's rules, conversions, calls and the interpreter loop.
// ScriptEngine is the face playback uses; builtins use Vm directly.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "swf/core/ReservedNames.h"
#include "swf/avm1/Code.h"
#include "swf/avm1/DisplayHost.h"
#include "swf/avm1/Heap.h"
#include "swf/avm1/InputState.h"
#include "swf/avm1/Object.h"
#include "swf/avm1/SoundHost.h"
#include "swf/avm1/Value.h"

namespace swf::avm1 {

struct Limits {
    int maxCallDepth = 256;
    std::chrono::milliseconds maxScriptTime{15000};  // per frame's worth of script
    size_t maxObjects = 1'000'000;
    size_t maxStringLength = 16u << 20;  // code units (32 MiB)
    size_t maxStack = 1u << 16;          // values on the operand stack
    size_t maxArrayLength = 1u << 22;
    size_t maxHeapBytes = 512u << 20;
};

// Ends the running script (limits, resource caps); playback goes on.
struct ScriptAbort {
    std::string message;
};
// An ActionScript exception in flight.
struct ScriptThrow {
    Value value;
};

// Names the VM itself needs, interned once.
struct Names {
    String *length, *prototype, *constructor, *proto, *constructor2, *thisName, *arguments, *callee, *caller,
        *superName, *global, *root, *parent, *toString, *valueOf, *empty, *resolve, *levelPrefix, *lockroot;
    String* clipProperty[kClipPropertyCount];
};

// An object the interpreter treats as `super` in a method: lookups start at
// `start`, calls bind `self`.
struct SuperObject final : Object {
    SuperObject(Object* start, Value self, Value ctor) : Object(start, ObjectKind::Super), self(self), ctor(ctor) {}
    void trace(Tracer& t) override { Object::trace(t); t.mark(self); t.mark(ctor); }
    Value self;
    Value ctor;  // the superclass constructor, for super(...)
};

// Counts native code running script while it holds values (no collection then).
struct DepthScope {
    explicit DepthScope(int& d) : d_(d) { ++d_; }
    ~DepthScope() { --d_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
    int& d_;
};

struct CallFrame {
    const Code* code = nullptr;
    const std::shared_ptr<const Code>* owner = nullptr;  // keeps `code` alive; captured by closures
    uint32_t pc = 0;
    Value* regs = nullptr;
    uint32_t regCount = 0;
    Value thisValue;
    FunctionObject* callee = nullptr;
    Value caller;
    Value* args = nullptr;  // in the register area, first argument first
    uint32_t argc = 0;
    Object* argumentsObject = nullptr;
    Object* locals = nullptr;                   // activation object of a function, made on demand
    const std::vector<Object*>* scope = nullptr;  // scope chain captured by the function
    std::vector<Object*> withs;
    Object* target = nullptr;          // timeline the code acts on (SetTarget changes it)
    Object* originalTarget = nullptr;
    Object* home = nullptr;            // where the running method was found, for `super`
    const ConstantPool* pool = nullptr;
    uint32_t stackBase = 0;
    Value result;
    bool done = false;
    bool isFunction = false;
    int blockNesting = 0;

    // Back to a fresh frame without giving up the with list's storage (frames of
    // calls are reused per depth; field by field is cheaper than zeroing it all).
    void reset() {
        code = nullptr;
        owner = nullptr;
        pc = 0;
        regs = nullptr;
        regCount = 0;
        thisValue = Value();
        callee = nullptr;
        caller = Value();
        args = nullptr;
        argc = 0;
        argumentsObject = nullptr;
        locals = nullptr;
        scope = nullptr;
        withs.clear();
        target = originalTarget = home = nullptr;
        pool = nullptr;
        stackBase = 0;
        result = Value();
        done = isFunction = false;
        blockNesting = 0;
    }
};

// A setInterval / setTimeout registration, run by the engine on the host clock.
struct Timer {
    int id = 0;
    Value function;          // called directly, or
    Value object;            // object whose method `method` is called
    String* method = nullptr;
    std::vector<Value> args;
    double intervalMs = 0;
    double dueMs = 0;
    bool repeat = true;
};

class Vm {
public:
    Vm(int swfVersion, DisplayHost& host, Limits limits = {});
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // The SWF version of the code running now (of the movie it came from),
    // which rules names and conversions; the first movie's between scripts.
    int version() const { return version_; }
    int baseVersion() const { return baseVersion_; }
    // Runs host work under another movie's version (0 keeps the current one).
    class VersionScope {
    public:
        VersionScope(Vm& vm, int version) : vm_(vm), saved_(vm.version_) {
            if (version > 0) vm.version_ = version;
        }
        ~VersionScope() { vm_.version_ = saved_; }
        VersionScope(const VersionScope&) = delete;
        VersionScope& operator=(const VersionScope&) = delete;
    private:
        Vm& vm_;
        int saved_;
    };
    // The movie the running code came from (null between scripts or when unknown).
    std::shared_ptr<const swf::Movie> codeMovie() const;
    // `key` names `name` for the running code: the same atom, or below SWF 7 any spelling of it.
    bool sameName(const String* key, const String* name) const {
        return key == name || (version_ < 7 && key->folded() == name->folded());
    }
    DisplayHost& host() { return host_; }
    const Limits& limits() const { return limits_; }
    Limits& limits() { return limits_; }
    const Names& names() const { return names_; }

    // ---- strings and names
    String* newString(std::u16string text);
    String* newString(std::string_view ascii) { return newString(fromAsciiView(ascii)); }
    String* atom(std::u16string_view text);
    String* atom(std::string_view ascii) { return atom(std::u16string_view(fromAsciiView(ascii))); }
    String* key(String* s) { return s->atom ? s : (s->atomCache ? s->atomCache : (s->atomCache = atom(s->text))); }
    String* pinnedAtom(std::u16string_view text);
    String* pinnedLiteral(std::u16string text);  // a string constant of decoded code
    // A fixed string with exactly this spelling ("undefined", "movieclip"...), made once.
    String* constant(std::string_view ascii);
    Value str(std::string_view ascii) { return Value::string(newString(ascii)); }

    // ---- objects
    Object* newObject() { return newObject(objectProto); }
    Object* newObject(Object* proto);
    ArrayObject* newArray();
    FunctionObject* newNative(NativeFn fn, Object* prototypeObject = nullptr);
    FunctionObject* newFunction(const FunctionCode& code, std::shared_ptr<const Code> owner, CallFrame& frame);
    Accessor* newAccessor(Value getter, Value setter);
    ClipObject* clipObject(ClipHandle h);  // the one object for a live clip; null for none
    void noteBytes(size_t n);

    // Built-in prototypes and _global.
    Object* global = nullptr;
    Object* objectProto = nullptr;
    Object* functionProto = nullptr;
    Object* arrayProto = nullptr;
    Object* stringProto = nullptr;
    Object* numberProto = nullptr;
    Object* booleanProto = nullptr;
    Object* movieClipProto = nullptr;
    Object* buttonProto = nullptr;
    Object* textFieldProto = nullptr;
    Object* errorProto = nullptr;
    // The built-in package root's object (`<root>.filters.BlurFilter` ...), made
    // once at start; global lookups find it under any name packageRoots accepts.
    Object* builtinPackage = nullptr;
    PackageRootNames packageRoots;
    // Object.registerClass: export name -> constructor.
    std::unordered_map<String*, Value> registeredClasses;
    // The class registered for an export name: by its spelling, or by the
    // spelling code below SWF 7 registered it under (undefined: none).
    Value registeredClass(std::string_view exportName);
    // The init object of the attachMovie or duplicateMovieClip call whose clip the
    // host is making: the clip's class constructor runs after its properties are
    // copied (ScriptEngine::clipConstructed takes it); null otherwise.
    Object* pendingClipInit = nullptr;
    // Copies the enumerable properties of `init` onto `clip`, through its setters.
    void copyInitObject(Value clip, Object* init);

    // ---- properties
    Value getMember(Value obj, String* key);
    void setMember(Value obj, String* key, Value v);
    bool deleteMember(Value obj, String* key);
    // Sets an own property regardless of setters and watches (for built-ins).
    void define(Object* o, std::string_view name, Value v, uint32_t flags = DontEnum);
    void defineNative(Object* o, std::string_view name, NativeFn fn, uint32_t flags = DontEnum);
    Property* findOwn(Object* o, String* key) {
        Property* p = o->props.find(key, version_ < 7);
        if (p && p->flags > 7 && !visibleInVersion(p->flags, version_)) return nullptr;
        return p;
    }
    // The object holding `key` on o's prototype chain (o included), with the property.
    Object* findInChain(Object* o, String* key, Property** prop);
    bool hasProperty(Object* o, String* key);  // with clip members and children
    void enumerate(Value obj, std::vector<String*>& out);  // for..in order

    // ---- conversions
    double toNumber(Value v);
    String* toString(Value v);
    std::u16string toText(Value v) { return toString(v)->text; }
    std::string toUtf8(Value v);
    bool toBoolean(Value v);
    Value toPrimitive(Value v, bool preferString = false);
    Object* toObject(Value v);  // boxes primitives; null for undefined/null
    int32_t toInt32(Value v);
    String* typeOf(Value v);
    bool equals(Value a, Value b);        // Equals2
    bool strictEquals(Value a, Value b);  // StrictEquals
    Value less(Value a, Value b);         // Less2: boolean or undefined
    Value add(Value a, Value b);          // Add2
    bool instanceOf(Value obj, Value ctor);
    String* targetPath(Object* clip);     // "_level0.a.b" (dot form)

    // ---- calls
    Value call(Value fn, Value self, std::span<const Value> args);
    // A call made by the host between scripts: nothing outside the VM holds values,
    // so the collector may run inside it.
    Value callFromHost(Value fn, Value self, std::span<const Value> args);
    // `new ctor(args)` for natives and the host: the constructor runs as a nested
    // script, so nothing is collected while the caller holds values.
    Value construct(Value ctor, std::span<const Value> args);
    Value callMethod(Value obj, String* name, std::span<const Value> args);  // undefined when absent
    [[noreturn]] void fail(std::string message);
    [[noreturn]] void throwValue(Value v);

    // Runs decoded code as a timeline script of `target`.
    void runCode(std::shared_ptr<const Code> code, Object* target);
    // Decoded code of an action block, cached by the block's bytes; `origin`
    // is the movie the bytes belong to (empty: the first movie).
    std::shared_ptr<const Code> codeFor(const std::vector<uint8_t>& bytes, const CodeOrigin& origin = {});
    // Code is cached by the address of its bytes: forget it all once a movie
    // is freed, as another may come to live at the same address.
    void forgetDecodedCode() { codeCache_.clear(); }
    HostValue toHostValue(Value v);
    Value fromHostValue(const HostValue& v);

    // ---- resources and time
    void checkString(size_t length);
    void beginScriptTime();             // start of a frame's worth of script
    // The collector (docs/architecture.md, "The script heap's collector"): allocation
    // only counts; cells are freed at safe points, where every live value is in storage
    // the VM traces. Collects now when no script runs; while one runs, the next safe point does.
    void collectGarbage();
    // Collects when enough was allocated since the last collection (call between scripts).
    void collectIfDue();
    // Debug mode: every point where a collection may run collects, so a value some code
    // forgot to root dies at once. Starts on when QUORVI_GC_STRESS=1 is set.
    void setGcStress(bool on);
    bool gcStress() const { return gcStress_; }
    static bool gcStressFromEnvironment();  // read once per process
    // Values host code keeps while it calls into script or asks for a collection.
    class TempRoot {
    public:
        TempRoot(Vm& vm, Value v) : vm_(vm) { vm_.tempRoots_.push_back(v); }
        ~TempRoot() { vm_.tempRoots_.pop_back(); }
        TempRoot(const TempRoot&) = delete;
        TempRoot& operator=(const TempRoot&) = delete;
    private:
        Vm& vm_;
    };
    std::vector<Value>& tempRoots() { return tempRoots_; }
    size_t liveCells() const { return heap_.cellCount(); }
    // Script objects of clips that are still alive in the host.
    std::vector<ClipObject*> liveClips();

    // Roots held outside the VM (listeners of the engine), traced at collection.
    std::vector<Value> extraRoots;
    // MovieClipLoader objects whose loads are under way, by the host's ticket.
    std::unordered_map<uint32_t, Value> movieLoaders;
    uint32_t nextMovieLoad = 1;
    std::vector<Timer> timers;
    int nextTimerId = 1;
    // Keys and mouse (set by the input stage) and the sound stage (silent until one is installed).
    InputState input;
    SilentSoundHost silentSound;
    SoundHost* sound = &silentSound;

    // ---- frames
    // The frame of `clip` a value names: a number (from 1), offset by `bias`, or a label.
    std::optional<uint32_t> frameInClip(ClipHandle clip, Value frame, uint16_t bias = 0);
    std::optional<uint32_t> frameInClip(ClipHandle clip, std::u16string_view text, uint16_t bias = 0);

    // ---- paths (slash and dot syntax)
    Object* resolveTarget(CallFrame& f, std::u16string_view path);
    Value getVariable(CallFrame& f, String* name);
    void setVariable(CallFrame& f, String* name, Value v);
    CallFrame* currentFrame() { return frames_.empty() ? nullptr : frames_.back(); }
    Object* rootObject();

    static std::u16string fromAsciiView(std::string_view s);

private:
    friend struct FrameScope;
    void initNames();
    void trackCell();  // counts a new cell; fails the script past maxObjects, never collects
    bool collectionDue() const { return allocatedSinceGc_ >= gcThreshold_ || heap_.bytes() >= gcBytesThreshold_; }
    // A safe point: collects when due, unless native code up the C++ stack holds values.
    void maybeCollect();
    void collectNow();
    // Sets when the next collection is due: as the live heap grows, and early enough
    // before the hard limits that a script near them collects instead of failing.
    void scheduleNextCollection();
    Value getClipMember(ClipObject* clip, String* key, bool& found);
    bool setClipMember(ClipObject* clip, String* key, Value v);
    Value lookupScope(CallFrame& f, String* key, bool& found);
    // lookupScope for an ordinary name (String::ordinaryName).
    Value lookupOrdinary(CallFrame& f, String* key, bool& found);
    // A frame for a call, its storage reused per depth.
    CallFrame& frameAtDepth();
    // The activation object of a function frame, made (or taken from the pool) on demand.
    Object* activation(CallFrame& f) { return f.locals ? f.locals : (f.locals = newActivation()); }
    Object* newActivation();
    void releaseActivation(Object* o);
    // A closure keeps the frame's activation: the heap takes it over from the pool.
    void captureActivation(CallFrame& f);
    bool lookupIn(Object* o, String* key, Value& out);
    // The built-in package object when `key`, missing from _global, names its root.
    Object* builtinPackageNamed(String* key);
    Value invoke(FunctionObject* fn, Value self, std::span<const Value> args, Object* home, bool construct);
    // `new` with the unsafe depth given: the interpreter's NewObject holds nothing unrooted.
    Value construct(Value ctor, std::span<const Value> args, bool nested);
    void run(CallFrame& f, uint32_t begin, uint32_t end);
    Value getArguments(CallFrame& f);
    Value getSuper(CallFrame& f);
    void checkTime();
    void runTry(CallFrame& f, const TryBlock& t);
    void setTarget(CallFrame& f, std::u16string_view path);
    Object* targetOf(CallFrame& f, Value v);  // a clip given as object or path
    Value callMethodValue(Value obj, Value name, std::span<const Value> args);
    void doGetUrl(CallFrame& f, std::u16string_view url, std::u16string_view target, uint8_t flags,
                  Value targetValue = Value());
    void gotoFrame2(CallFrame& f, Value frame, bool play, uint16_t bias);
    // Finds the clip and frame a frame value names ("label", 3, "/a:label").
    bool frameOf(CallFrame& f, Value frame, uint16_t bias, ClipHandle& clip, uint32_t& index);
    void callFrameActions(CallFrame& f, Value frame);
    Object* clipRoot(Object* from);

    int version_;
    int baseVersion_;
    DisplayHost& host_;
    Limits limits_;
    Heap heap_;
    Names names_{};
    struct AtomKeyHash {
        size_t operator()(const std::u16string& s) const { return std::hash<std::u16string>()(s); }
    };
    std::unordered_map<std::u16string, String*, AtomKeyHash> atoms_;  // by exact spelling
    std::unordered_map<std::u16string, String*, AtomKeyHash> foldedAtoms_;  // the first spelling of each folded name
    std::unordered_map<uint32_t, ClipObject*> clips_;
    std::unordered_map<std::string, String*> constants_;
    std::unordered_map<const uint8_t*, std::pair<size_t, std::shared_ptr<const Code>>> codeCache_;

    // Operand stack and register area: fixed arrays, so pointers into them stay valid.
    std::unique_ptr<Value[]> stack_;
    uint32_t sp_ = 0;
    std::unique_ptr<Value[]> regArea_;
    uint32_t regTop_ = 0;
    uint32_t regCapacity_ = 0;
    std::vector<CallFrame*> frames_;
    std::vector<std::unique_ptr<CallFrame>> frameStore_;   // reused frames, one per call depth
    std::vector<std::unique_ptr<Object>> activationPool_;  // activations no call uses now
    std::vector<Value> tempRoots_;
    Value globalRegs_[4];
    int callDepth_ = 0;
    // > 0 while native code that may hold values runs script: no collection then.
    int unsafeDepth_ = 0;
    bool gcStress_ = false;
    size_t allocatedSinceGc_ = 0;
    size_t gcThreshold_ = 1u << 16;
    size_t gcBytesThreshold_ = 16u << 20;
    std::chrono::steady_clock::time_point scriptStart_;
    uint32_t timeCheckCounter_ = 0;
    uint64_t randomState_ = 0x9E3779B97F4A7C15ull;

public:
    double random();  // 0 <= r < 1
    void pushValue(Value v);
};

// Argument i, or undefined.
inline Value arg(std::span<const Value> args, size_t i) { return i < args.size() ? args[i] : Value(); }

}  // namespace swf::avm1
