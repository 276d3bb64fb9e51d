// The host and natives around running script: calls from the host into
// script, natives that call back into script, and errors natives raise.

#include <gtest/gtest.h>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;

// Wraps the native in a function object made by the machine and stores it as a global under the
// same name. Script then reaches it through findPropStrict and callProperty, and the host reaches
// it through getGlobal.
void defineNative(Machine& m, const std::string& name, NativeCode code) {
    m.setGlobal(name, Value::fromObject(m.newNative(name, std::move(code))));
}

}  // namespace

TEST(As3Host, TheHostCallsAScriptFunctionAfterTheScriptRan) {
    AbcAssembler a;
    as3test::As3Run run;
    // The method has one parameter at local 1. Adding it to itself gives the argument doubled, so
    // the string "ab" concatenates to "abab".
    const uint32_t twice = a.method({.parameterTypes = {0}}, [](AbcCode& m) {
        m.getLocal(1).getLocal(1).op(op::Add).returnValue();
    });
    ASSERT_TRUE(run.runCode(a, [&](AbcCode& c) {
        // The function object exists only after the script body has run and stored it on the
        // global scope as "twice". The host can fetch it only once runCode has returned.
        c.op(op::GetGlobalScope).op(op::NewFunction).u30(twice).setProperty("twice").returnVoid();
    }).ok);
    const Value function = run.machine.getGlobal("twice");
    ASSERT_TRUE(function.isObject());
    // Null is the receiver, and the single host-side argument becomes local 1 of the called
    // method.
    const RunResult r = run.machine.call(function, Value::null(), {run.machine.newString("ab")});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.machine.toString(r.value), "abab");
    // Calling a value that is not a function object, here the int 3, is reported through the
    // RunResult as a failure with a TypeError message. No exception escapes into the host.
    const RunResult bad = run.machine.call(Value::fromInt(3), Value::null(), {});
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("TypeError: Error #1006"), std::string::npos) << bad.error;
}

TEST(As3Host, ANativeCallingScriptKeepsWhatItHoldsAcrossTheCall) {
    AbcAssembler a;
    as3test::As3Run run;
    // While keep's native frame waits on the nested call, churn's loop reaches safe points that
    // collect. The `held` string must stay reachable across those collections for the final text
    // to come out whole.
    run.machine.setGcStress(true);  // any safe point that may collect does
    // keep(f): makes a string, calls f (which loops, making garbage), returns the string.
    defineNative(run.machine, "keep", [](Machine& m, const Value&, std::span<const Value> args) {
        const Value held = m.newString("held across the call");
        // A reentrant call: the script function runs to its end inside the native before the
        // native goes on.
        const RunResult inner = m.call(args[0], Value::null(), {});
        // A failed inner run is folded into the returned string, so the trace shows the error
        // instead of the expected text.
        if (!inner.ok) return m.newString("inner failed: " + inner.error);
        return m.newString(m.toString(held) + " / " + m.toString(inner.value));
    });
    const uint32_t churn = a.method({}, [](AbcCode& m) {
        // Local 1 counts from 0. Each pass builds "g" plus the count and pops it, so every string
        // it makes is garbage at once.
        m.pushByte(0).setLocal(1).label("top").pushString("g").getLocal(1).op(op::Add).pop();
        // IncLocalI increments local 1 as an int. The loop repeats while the count is under 100,
        // giving 100 passes with their backward branches.
        m.op(op::IncLocalI).u30(1).getLocal(1).pushByte(100).branch(op::IfLt, "top");
        m.pushString("inner done").returnValue();
    });
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        // findPropStrict pushes the object that holds "keep" as the receiver. The new churn
        // closure is the one argument passed to it.
        c.findPropStrict("keep").op(op::NewFunction).u30(churn).callProperty("keep", 1).trace().returnVoid();
    });
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, std::vector<std::string>{"held across the call / inner done"});
}

TEST(As3Host, ErrorsANativeRaisesReachTheScriptsHandlers) {
    AbcAssembler a;
    as3test::As3Run run;
    defineNative(run.machine, "fail", [](Machine& m, const Value&, std::span<const Value>) {
        // The raised error unwinds into the script's handler. The Value returned after it is not
        // what the script receives.
        m.throwError("RangeError", "out of range");
        return Value();
    });
    swftest::AbcBodyOptions o;
    // The handler covers the code from "try" to "end" and is chosen only for RangeError. It jumps
    // to "catch" with the error object on the stack.
    o.exceptions = {{"try", "end", "catch", a.publicName("RangeError"), 0}};
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        c.label("try").findPropStrict("fail").callPropVoid("fail", 0).label("end").returnVoid();
        // The error object is on the stack at the handler, so trace prints its string form.
        c.label("catch").trace().returnVoid();
    }, o);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, std::vector<std::string>{"RangeError: out of range"});
}

TEST(As3Host, AScriptInitializesOnce) {
    AbcAssembler a;
    as3test::As3Run run;
    ASSERT_TRUE(run.runCode(a, [](AbcCode& c) { c.pushString("init").trace().returnVoid(); }).ok);
    // Running script 0 a second time reports success without running its initializer again, so
    // traces still hold the single "init".
    const RunResult again = run.machine.runScript(run.file, 0);
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_EQ(run.traces, std::vector<std::string>{"init"});
}

TEST(As3Host, OtherScriptsInitializeWhenTheirNamesAreFirstUsed) {
    // Script 0 defines `shared` and sets it in its initializer; script 1, the
    // entry, reads it twice. Script 2 is never named, so it never runs.
    AbcAssembler a;
    const uint32_t shared = a.publicName("shared");
    const uint32_t helper = a.method({}, [](AbcCode& c) {
        c.getLocal0().pushScope().pushString("helper init").trace();
        // FindProperty resolves "shared" to the global object holding the slot declared with this
        // script, and the initializer sets it to 42.
        c.op(op::FindProperty).u30(c.abc().publicName("shared")).pushByte(42).setProperty("shared").returnVoid();
    });
    // This script owns the slot `shared`. Naming `shared` from another script makes this
    // initializer run first.
    a.script(helper, {swftest::AbcTrait::slot(shared)});
    const uint32_t unused = a.method({}, [](AbcCode& c) { c.pushString("unused init").trace().returnVoid(); });
    // The slot `unusedName` is never named by the entry, so this initializer never runs.
    a.script(unused, {swftest::AbcTrait::slot(a.publicName("unusedName"))});
    as3test::As3Run run;
    const uint32_t entry = a.method({}, [](AbcCode& c) {
        // The first getLex runs the helper's initializer, which traces "helper init", and then
        // reads 42. The second getLex finds the script already initialized and only reads the
        // value.
        c.getLocal0().pushScope().getLex("shared").trace().getLex("shared").trace().returnVoid();
    });
    // As3Run::run adds the entry script last.
    const RunResult r = run.run(a, entry);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, (std::vector<std::string>{"helper init", "42", "42"}));
    // Running the helper script now does nothing: it ran.
    EXPECT_TRUE(run.machine.runScript(run.file, 0).ok);
    // Still three traces: neither initializer ran again.
    EXPECT_EQ(run.traces.size(), 3u);
}
