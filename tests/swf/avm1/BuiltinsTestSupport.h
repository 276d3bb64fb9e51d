#pragma once
// A display host and a VM fixture for the built-in class tests: the fake tree
// with a root and one child clip, recorded traces and URL requests, local files
// from a map, a settable clock, colour transforms, filters and stage options per clip.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/ScriptEngine.h"
#include "tests/support/FakeDisplayHost.h"
#include "tests/support/FuzzSeedSink.h"

namespace swftest {

using namespace swf::avm1;

// FakeDisplayHost with a child "box" under the root, and the colour transforms
// and stage options scripts set kept for the tests to read.
class BuiltinsTestHost : public FakeDisplayHost {
public:
    static constexpr ClipHandle kRoot{1, 1};
    static constexpr ClipHandle kChild{2, 1};  // "_root.box"

    BuiltinsTestHost() { addClip(rootHandle(), "box"); }

    swf::avm1::HostColorTransform colorTransform(ClipHandle c) override { return transforms[c.id]; }
    void setColorTransform(ClipHandle c, const swf::avm1::HostColorTransform& t) override { transforms[c.id] = t; }
    swf::avm1::HostPoint stageSize() override { return stage; }
    void setStageOption(std::string_view name, const HostValue& v) override { stageOptions[std::string(name)] = v; }
    swf::avm1::HostPoint screenResolution() override { return {1280, 800}; }
    std::vector<swf::Filter> filters(ClipHandle c) override { return filterLists[c.id]; }
    void setFilters(ClipHandle c, std::vector<swf::Filter> f) override { filterLists[c.id] = std::move(f); }

    std::map<uint32_t, swf::avm1::HostColorTransform> transforms;
    std::map<uint32_t, std::vector<swf::Filter>> filterLists;  // what scripts set on each clip
    std::map<std::string, HostValue> stageOptions;
    swf::avm1::HostPoint stage{550, 400};
};

// Runs every test of a file with the local time zone set to UTC (or the one given).
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

class ClassTest : public ::testing::Test {
protected:
    explicit ClassTest(int version = 10) : engine(version, host), vm(engine.vm()) { engine.beginFrame(); }

    String* name(std::string_view utf8) { return vm.atom(std::u16string_view(fromUtf8(utf8))); }
    Value global(const char* n) { return vm.getMember(Value::object(vm.global), name(n)); }
    Value str(std::string_view utf8) {
        // Markup the tests parse is where the XML fuzzer should start.
        if (utf8.find('<') != std::string_view::npos)
            keepFuzzSeed("texts", std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
        return Value::string(vm.newString(fromUtf8(utf8)));
    }
    static Value num(double d) { return Value::number(d); }
    // `new name(args)`, kept alive for the test.
    Value make(const char* className, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        Value v = vm.construct(global(className), a);
        vm.extraRoots.push_back(v);
        return v;
    }
    Value call(Value obj, const char* method, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.callMethod(obj, name(method), a);
    }
    Value get(Value obj, const char* n) { return vm.getMember(obj, name(n)); }
    void set(Value obj, const char* n, Value v) { vm.setMember(obj, name(n), v); }
    std::string text(Value v) { return v.isUndefined() ? "undefined" : vm.toUtf8(v); }
    // A function that traces "<this.__label>:<its arguments, comma separated>".
    Value tracer() {
        FunctionObject* f = vm.newNative([](Vm& v, Value self, std::span<const Value> args) {
            std::string line = v.toUtf8(v.getMember(self, v.atom("__label")));
            line += ":";
            for (size_t i = 0; i < args.size(); ++i)
                line += (i ? "," : "") + (args[i].isUndefined() ? std::string("undefined") : v.toUtf8(args[i]));
            v.host().trace(line);
            return Value();
        });
        return Value::object(f);
    }
    // An object whose `event` method traces "<label>:<args>".
    Value listener(const std::string& label, const char* event) {
        Value o = Value::object(vm.newObject());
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
    void tick(double ms = 0) {
        host.now += ms;
        engine.runTimers();
    }

    BuiltinsTestHost host;
    ScriptEngine engine;
    Vm& vm;
};

using Lines = std::vector<std::string>;

}  // namespace swftest
