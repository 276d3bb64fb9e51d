// Errors: the built-in error classes are classes scripts construct, subclass
// and catch by type; an error nothing catches is reported on the machine's
// diagnostics as `ClassName: message`, and the host goes on.

#include <gtest/gtest.h>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;
using swftest::AbcTrait;

// class MyError extends Error { function MyError(m) { super(m) } }
void declareMyError(as3test::ClassFile& f) {
    // MyError's constructor pushes `this` and its one argument (local 1) and passes that argument
    // to the Error constructor, so the message is stored by the built-in base.
    const uint32_t init = f.method([](AbcCode& m) {
        m.getLocal0().getLocal(1).op(op::ConstructSuper).u30(1).returnVoid();
    }, {0});
    f.declare("MyError", "Error", 0, init);
}

// Runs `body` in a try whose handlers have the types given, in order; each
// handler traces "<type> caught: <the error>".
std::vector<std::string> tracesOfHandlers(const std::vector<std::string>& types,
                                          const std::function<void(as3test::ClassFile&, AbcCode&)>& body,
                                          std::string* error = nullptr) {
    as3test::ClassFile f;
    as3test::As3Run run;
    declareMyError(f);
    swftest::AbcBodyOptions o;
    // Every handler covers the same try..end range and jumps to its own "catch<i>" label, so they
    // are matched in list order and the first whose type fits the error runs.
    for (size_t i = 0; i < types.size(); ++i)
        o.exceptions.push_back({"try", "end", "catch" + std::to_string(i), f.name(types[i]), 0});
    // Handlers appear in the body after the returnVoid, so they are reached only by a throw from
    // the try range.
    const RunResult r = f.run(run, [&](AbcCode& c) {
        c.label("try");
        body(f, c);
        c.label("end").returnVoid();
        for (size_t i = 0; i < types.size(); ++i) {
            // At handler entry the error is the only value on the stack and the scope stack is
            // empty, so `this` is pushed back as the scope before the error is stored in local 1.
            c.label("catch" + std::to_string(i)).getLocal0().pushScope().setLocal(1);
            // Add with a string on the left converts the error to its text, for example "Error:
            // bad".
            c.pushString(types[i] + " caught: ").getLocal(1).op(op::Add).trace().returnVoid();
        }
    }, o);
    // The run's error text is handed back only when the caller asks for it; uncaught errors show
    // up there.
    if (error) *error = r.error;
    return run.traces;
}

void throwMyError(as3test::ClassFile& f, AbcCode& c) {
    // Builds `new MyError("bad")` through ConstructProp with one argument and throws it.
    c.findPropStrict("MyError").pushString("bad").op(op::ConstructProp).u30(f.name("MyError")).u30(1).op(op::Throw);
}

}  // namespace

TEST(As3Errors, ScriptsSubclassErrorsAndCatchThemByType) {
    using Traces = std::vector<std::string>;
    // TypeError does not match a MyError, so the second handler takes it; the traced text starts
    // with "Error" because the subclass keeps its base's name.
    EXPECT_EQ(tracesOfHandlers({"TypeError", "MyError"}, throwMyError), (Traces{"MyError caught: Error: bad"}));
    EXPECT_EQ(tracesOfHandlers({"Error"}, throwMyError), (Traces{"Error caught: Error: bad"}));
    std::string error;
    // No RangeError handler fits, so nothing is traced and the error escapes the run.
    EXPECT_EQ(tracesOfHandlers({"RangeError"}, throwMyError, &error), Traces{});
    EXPECT_NE(error.find("uncaught Error: bad"), std::string::npos) << error;
    // The machine's own errors are instances of the built-in classes.
    EXPECT_EQ(tracesOfHandlers({"MyError", "ReferenceError"}, [](as3test::ClassFile&, AbcCode& c) { c.getLex("nowhere"); }),
              (Traces{"ReferenceError caught: ReferenceError: Error #1065: Variable nowhere is not defined."}));
}

TEST(As3Errors, ErrorObjectsCarryMessageNameAndId) {
    as3test::ClassFile f;
    as3test::As3Run run;
    declareMyError(f);
    const RunResult r = f.run(run, [&](AbcCode& c) {
        // new RangeError("r", 7): its fields, and its place among the classes.
        c.findPropStrict("RangeError").pushString("r").pushByte(7).op(op::ConstructProp).u30(f.name("RangeError")).u30(2).setLocal(1);
        c.getLocal(1).getProperty("errorID").trace().getLocal(1).getProperty("name").trace();
        // IsType follows the class chain: a RangeError is an Error (true) but not a TypeError
        // (false).
        c.getLocal(1).op(op::IsType).u30(f.name("Error")).trace();
        c.getLocal(1).op(op::IsType).u30(f.name("TypeError")).trace();
        // A subclass keeps the name of its built-in base, and is an Error.
        throwMyError(f, c);
    });
    // The throw at the end is not caught, so the run fails while the four traces before it remain.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(run.traces, (std::vector<std::string>{"7", "RangeError", "true", "false"}));
    // Error called as a function makes one too.
    AbcAssembler a;
    as3test::As3Run run2;
    const RunResult r2 = run2.runCode(a, [](AbcCode& c) {
        // The error class called as a function returns a new error, whose string form is
        // "TypeError: called".
        c.findPropStrict("TypeError").pushString("called").callProperty("TypeError", 1).trace().returnVoid();
    });
    EXPECT_TRUE(r2.ok) << r2.error;
    EXPECT_EQ(run2.traces, std::vector<std::string>{"TypeError: called"});
}

TEST(As3Errors, UncaughtErrorsAreReportedAndTheHostGoesOn) {
    AbcAssembler a;
    as3test::As3Run run;
    std::vector<std::string> diagnostics;
    // The handler collects each report of an uncaught error, one string per report.
    run.machine.setDiagnostics([&](const std::string& line) { diagnostics.push_back(line); });
    const uint32_t fails = a.method({}, [](AbcCode& m) { m.pushNull().getProperty("x").returnValue(); });
    const uint32_t works = a.method({}, [](AbcCode& m) { m.pushString("still running").trace().returnVoid(); });
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        // Both closures are stored on the global object so the host can call them after the script
        // has ended.
        c.op(op::GetGlobalScope).op(op::NewFunction).u30(fails).setProperty("fails");
        c.op(op::GetGlobalScope).op(op::NewFunction).u30(works).setProperty("works").returnVoid();
    });
    ASSERT_TRUE(r.ok) << r.error;
    // The failing call returns not ok and leaves exactly one diagnostic line; the next call still
    // runs normally.
    EXPECT_FALSE(run.machine.call(run.machine.getGlobal("fails"), Value::null(), {}).ok);
    EXPECT_TRUE(run.machine.call(run.machine.getGlobal("works"), Value::null(), {}).ok);
    EXPECT_EQ(diagnostics, std::vector<std::string>{
                               "TypeError: Error #1009: Cannot access a property or method of a null object reference."});
    EXPECT_EQ(run.traces, std::vector<std::string>{"still running"});
}

TEST(As3Errors, AnErrorInScriptANativeCalledReachesTheScriptAroundIt) {
    AbcAssembler a;
    as3test::As3Run run;
    std::vector<std::string> diagnostics;
    run.machine.setDiagnostics([&](const std::string& line) { diagnostics.push_back(line); });
    // callBack(f) calls f from C++; what f throws goes on to the caller's handler.
    run.machine.setGlobal("callBack", Value::fromObject(run.machine.newNative("callBack", [](Machine& m, const Value&, std::span<const Value> args) {
        // When the script throws, the native returns undefined; the test shows the error still
        // reaches the handler around the native's caller.
        const RunResult inner = m.call(args[0], Value::null(), {});
        return inner.ok ? inner.value : Value();
    })));
    const uint32_t thrower = a.method({}, [](AbcCode& m) {
        // Inside a method body the name index comes from the assembler reached through m.abc().
        m.findPropStrict("RangeError").pushString("deep").op(op::ConstructProp).u30(m.abc().publicName("RangeError")).u30(1);
        m.op(op::Throw);
    });
    swftest::AbcBodyOptions o;
    o.exceptions = {{"try", "end", "catch", a.publicName("RangeError"), 0}};
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        // The handled range spans only the call into the native, so the throw in `thrower` must
        // pass through the native frame to be caught here.
        c.label("try").findPropStrict("callBack").op(op::NewFunction).u30(thrower).callPropVoid("callBack", 1);
        c.label("end").returnVoid();
        // The handler traces the error itself, "RangeError: deep".
        c.label("catch").getLocal0().pushScope().trace().returnVoid();
    }, o);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, std::vector<std::string>{"RangeError: deep"});
    // An error that a handler catches produces no diagnostic.
    EXPECT_TRUE(diagnostics.empty());
}
