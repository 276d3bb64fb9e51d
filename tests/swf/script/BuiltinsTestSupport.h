/*
 * Supplies a stub DisplayHost and a gtest fixture that runs a ScriptEngine over it, for the
 * built-in class tests. The host treats only two handles as live: a root, and one child named
 * "box" under it. Most clip operations do nothing or return empty values. getUrl, trace,
 * readLocalFile, timerMs, colour transforms and stage options read or write public members that
 * tests preset or inspect. The fixture builds the engine over the host, begins a frame, and offers
 * helpers for globals, construction, method calls and traced handlers. Time moves only through
 * `host.now`, which tick advances before running the engine's timers.
 */
#pragma once
// A bare display host and a VM fixture for the built-in class tests: one root
// clip, recorded traces and URL requests, local files from a map, a settable
// clock, colour transforms and stage options kept per clip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/script/Conversions.h"
#include "swf/script/ScriptEngine.h"

namespace swftest {

using namespace swf::script;

class BuiltinsTestHost : public DisplayHost {
public:
    // alive accepts exactly these two handles; any other handle, including a default-constructed
    // one, is dead and has kind None.
    static constexpr ClipHandle kRoot{1, 1};
    static constexpr ClipHandle kChild{2, 1};  // "_root.box"

    bool alive(ClipHandle c) const override { return c == kRoot || c == kChild; }
    ClipKind kind(ClipHandle c) const override { return alive(c) ? ClipKind::MovieClip : ClipKind::None; }
    ClipHandle root() override { return kRoot; }
    ClipHandle level(int n) override { return n == 0 ? kRoot : ClipHandle{}; }
    // The only parent link is box to root; the root and every other handle get an empty handle.
    ClipHandle parent(ClipHandle c) override { return c == kChild ? kRoot : ClipHandle{}; }
    // The bool argument is ignored, and the name must match "box" exactly under the root; every
    // other lookup yields an empty handle.
    ClipHandle childByName(ClipHandle p, std::string_view name, bool) override {
        return p == kRoot && name == "box" ? kChild : ClipHandle{};
    }
    std::vector<ClipHandle> children(ClipHandle p) override { return p == kRoot ? std::vector{kChild} : std::vector<ClipHandle>{}; }
    std::string name(ClipHandle c) override { return c == kChild ? "box" : ""; }
    std::string exportName(ClipHandle) override { return ""; }
    HostValue getProperty(ClipHandle, ClipProperty) override { return {}; }
    void setProperty(ClipHandle, ClipProperty, const HostValue&) override {}
    void gotoFrame(ClipHandle, uint32_t, bool) override {}
    std::optional<uint32_t> frameOfLabel(ClipHandle, std::string_view) override { return std::nullopt; }
    void play(ClipHandle) override {}
    void stop(ClipHandle) override {}
    void nextFrame(ClipHandle) override {}
    void prevFrame(ClipHandle) override {}
    bool isPlaying(ClipHandle) override { return false; }
    ClipHandle duplicate(ClipHandle, std::string_view, int) override { return {}; }
    bool remove(ClipHandle) override { return false; }
    ClipHandle createEmptyClip(ClipHandle, std::string_view, int) override { return {}; }
    ClipHandle attach(ClipHandle, std::string_view, std::string_view, int) override { return {}; }
    int depth(ClipHandle) override { return 0; }
    void swapDepths(ClipHandle, int) override {}
    void swapWith(ClipHandle, ClipHandle) override {}
    int nextHighestDepth(ClipHandle) override { return 0; }
    ClipHandle instanceAtDepth(ClipHandle, int) override { return {}; }
    void clearDrawing(ClipHandle) override {}
    void lineStyle(ClipHandle, std::optional<double>, uint32_t, double, const HostFields&) override {}
    void beginFill(ClipHandle, uint32_t, double) override {}
    void beginGradientFill(ClipHandle, const GradientFill&) override {}
    void endFill(ClipHandle) override {}
    void moveTo(ClipHandle, double, double) override {}
    void lineTo(ClipHandle, double, double) override {}
    void curveTo(ClipHandle, double, double, double, double) override {}
    ClipHandle createTextField(ClipHandle, std::string_view, int, double, double, double, double) override { return {}; }
    std::optional<HostValue> getFieldProperty(ClipHandle, std::string_view) override { return std::nullopt; }
    bool setFieldProperty(ClipHandle, std::string_view, const HostValue&) override { return false; }
    void setTextFormat(ClipHandle, int, int, const HostFields&) override {}
    HostFields getTextFormat(ClipHandle, int, int) override { return {}; }
    void startDrag(ClipHandle, bool, std::optional<HostRect>) override {}
    void stopDrag() override {}
    bool hitTestPoint(ClipHandle, double, double, bool) override { return false; }
    bool hitTestClip(ClipHandle, ClipHandle) override { return false; }
    HostRect bounds(ClipHandle, ClipHandle) override { return {}; }
    HostPoint localToGlobal(ClipHandle, HostPoint p) override { return p; }
    HostPoint globalToLocal(ClipHandle, HostPoint p) override { return p; }
    // The request method is ignored; a call with url "a.html" and target "_blank" records "a.html
    // -> _blank", and an empty target records the url alone.
    void getUrl(std::string_view url, std::string_view target, UrlMethod) override {
        requests.push_back(std::string(url) + (target.empty() ? "" : " -> " + std::string(target)));
    }
    void loadMovie(ClipHandle, std::string_view, UrlMethod) override {}
    void unloadMovie(ClipHandle) override {}
    // Looks the url up in files by exact string, so a test must preset the same spelling the
    // script uses; any other url yields nullopt.
    std::optional<std::string> readLocalFile(std::string_view url) override {
        auto it = files.find(std::string(url));
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    void stopAllSounds() override {}
    void toggleQuality() override {}
    void trace(std::string_view line) override { traces.emplace_back(line); }
    // The engine's clock is just `now`, which changes only when a test assigns it or calls tick.
    double timerMs() override { return now; }

    // operator[] inserts a default HostColorTransform for a clip never set, so reading an unseen
    // clip returns that default and adds an entry.
    HostColorTransform colorTransform(ClipHandle c) override { return transforms[c.id]; }
    void setColorTransform(ClipHandle c, const HostColorTransform& t) override { transforms[c.id] = t; }
    HostPoint stageSize() override { return stage; }
    // Each name keeps only its last value, so a test sees the final setting.
    void setStageOption(std::string_view name, const HostValue& v) override {
        stageOptions[std::string(name)] = v;
    }
    HostPoint screenResolution() override { return {1280, 800}; }

    std::vector<std::string> traces, requests;
    std::map<std::string, std::string> files;
    std::map<uint32_t, HostColorTransform> transforms;
    std::map<std::string, HostValue> stageOptions;
    // stageSize returns this, 550 by 400 unless a test changes it first.
    HostPoint stage{550, 400};
    double now = 0;
};

// Runs every test of a file with the local time zone set to UTC (or the one given).
class TimeZone {
public:
    // Saves any existing TZ, installs the given zone and calls tzset so local-time conversions
    // pick it up at once.
    explicit TimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores the saved value, or unsets TZ if there was none, then calls tzset again so later
    // code sees the old zone.
    ~TimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Tells an unset TZ apart from one set to an empty string, so the destructor restores the
    // right state.
    bool had_ = false;
    std::string old_;
};

class ClassTest : public ::testing::Test {
protected:
    // The engine takes the host by reference, and host is declared before engine, so it is
    // constructed first; beginFrame runs before any test body. The version defaults to 10.
    explicit ClassTest(int version = 10) : engine(version, host), vm(engine.vm()) { engine.beginFrame(); }

    String* name(std::string_view utf8) { return vm.atom(std::u16string_view(fromUtf8(utf8))); }
    Value global(const char* n) { return vm.getMember(Value::object(vm.global), name(n)); }
    Value str(std::string_view utf8) { return Value::string(vm.newString(fromUtf8(utf8))); }
    static Value num(double d) { return Value::number(d); }
    // `new name(args)`, kept alive for the test.
    Value make(const char* className, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        // Constructs through the global looked up by name, so an unknown class name passes
        // whatever getMember returns to construct.
        Value v = vm.construct(global(className), a);
        // Adding the value to extraRoots keeps it reachable across later allocations for the whole
        // test.
        vm.extraRoots.push_back(v);
        return v;
    }
    Value call(Value obj, const char* method, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.callMethod(obj, name(method), a);
    }
    Value get(Value obj, const char* n) { return vm.getMember(obj, name(n)); }
    void set(Value obj, const char* n, Value v) { vm.setMember(obj, name(n), v); }
    // Undefined is spelled out here, while every other value goes through the VM's string
    // conversion.
    std::string text(Value v) { return v.isUndefined() ? "undefined" : vm.toUtf8(v); }
    // A function that traces "<this.__label>:<its arguments, comma separated>".
    Value tracer() {
        // The native reads __label from its this value at each call, so one tracer shows different
        // labels on different objects; with label "a" and arguments "x" and undefined it traces
        // "a:x,undefined".
        FunctionObject* f = vm.newNative([](Vm& v, Value self, std::span<const Value> args) {
            std::string line = v.toUtf8(v.getMember(self, v.atom("__label")));
            line += ":";
            for (size_t i = 0; i < args.size(); ++i)
                line += (i ? "," : "") + (args[i].isUndefined() ? std::string("undefined") : v.toUtf8(args[i]));
            // Goes through the VM's host, so lines reach the fixture's host.traces just as script
            // trace output does.
            v.host().trace(line);
            return Value();
        });
        return Value::object(f);
    }
    // An object whose `event` method traces "<label>:<args>".
    Value listener(const std::string& label, const char* event) {
        Value o = Value::object(vm.newObject());
        // Rooted here, unlike handle, which relies on the caller keeping obj alive.
        vm.extraRoots.push_back(o);
        set(o, "__label", str(label));
        set(o, event, tracer());
        return o;
    }
    // Gives `obj` a traced handler for `event`.
    void handle(Value obj, const char* event, const std::string& label) {
        set(obj, "__label", str(label));
        set(obj, event, tracer());
    }
    // Advances the host clock first so timers due by the new time fire; tick() with no argument
    // runs those already due without moving time.
    void tick(double ms = 0) {
        host.now += ms;
        engine.runTimers();
    }

    // Must stay declared before engine, since engine's constructor takes this host.
    BuiltinsTestHost host;
    ScriptEngine engine;
    Vm& vm;
};

using Lines = std::vector<std::string>;

}  // namespace swftest
