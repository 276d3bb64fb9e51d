// Control flow, calls, objects and exceptions in running code.

#include <gtest/gtest.h>

#include <functional>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;

// One case: its name labels failures, `code` builds the entry code, `traces` is the exact expected
// output and `error` is a substring the run's error must contain.
struct FlowCase {
    const char* name;
    // Builds the entry code (after `this` is pushed as its scope); may add methods.
    std::function<void(AbcAssembler&, AbcCode&)> code;
    std::vector<std::string> traces;
    // An empty string means the run must succeed.
    const char* error = "";  // a substring of the run's error, when it must fail
};

void runFlowCases(const std::vector<FlowCase>& cases) {
    for (const FlowCase& c : cases) {
        AbcAssembler a;
        as3test::As3Run run;
        AbcAssembler* assembler = &a;
        // Methods a case adds come before the entry method: build them first.
        const RunResult r = run.runCode(a, [&](AbcCode& code) { c.code(*assembler, code); });
        // Traces are compared in both branches, so a failing case also checks what ran before the
        // error.
        if (std::string(c.error).empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        else EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(run.traces, c.traces) << c.name;
    }
}

// function(x, y) { return x * 10 + y } as method of `a`, y optional (default 7).
uint32_t tensMethod(AbcAssembler& a) {
    swftest::AbcMethodOptions o;
    // Two untyped parameters, x in local 1 and y in local 2.
    o.parameterTypes = {0, 0};
    // One default value, the int constant 7 (0x03 marks it as an int); defaults fill the trailing
    // parameters, so it belongs to y.
    o.optionalValues = {{a.intConst(7), 0x03}};
    return a.method(o, [](AbcCode& c) {
        // x * 10 + y: (4, 2) gives 42 and (4) alone gives 4 * 10 + 7 = 47.
        c.getLocal(1).pushByte(10).op(op::Multiply).getLocal(2).op(op::Add).returnValue();
    });
}

}  // namespace

TEST(As3Flow, TraceWritesItsArgumentsAsOneLine) {
    runFlowCases({
        {"values", [](AbcAssembler&, AbcCode& c) {
             // trace with four arguments prints them joined by single spaces on one line: "a 1
             // null 2.5".
             c.findPropStrict("trace").pushString("a").pushByte(1).pushNull().pushDouble(2.5);
             c.callPropVoid("trace", 4).returnVoid();
         }, {"a 1 null 2.5"}},
        {"no arguments", [](AbcAssembler&, AbcCode& c) { c.findPropStrict("trace").callPropVoid("trace", 0).returnVoid(); },
         {""}},
    });
}

TEST(As3Flow, BranchesLoopsAndSwitches) {
    runFlowCases({
        {"sum of 1..100", [](AbcAssembler&, AbcCode& c) {
             // Local 1 holds the sum and local 2 the counter i, which starts at 1.
             c.pushByte(0).setLocal(1).pushByte(1).setLocal(2);
             // The loop leaves once i > 100, so the sum is 1 + ... + 100 = 5050.
             c.label("top").getLocal(2).pushByte(100).branch(op::IfGt, "done");
             c.getLocal(1).getLocal(2).op(op::Add).setLocal(1).op(op::IncLocalI).u30(2).branch(op::Jump, "top");
             c.label("done").getLocal(1).trace().returnVoid();
         }, {"5050"}},
        {"NaN takes only the negated branches", [](AbcAssembler&, AbcCode& c) {
             // IfNlt with NaN is taken and skips the "lt" trace.
             c.pushNaN().pushByte(1).branch(op::IfNlt, "nlt").pushString("lt").trace();
             // IfGe with NaN is not taken, so "not ge" is traced.
             c.label("nlt").pushNaN().pushByte(1).branch(op::IfGe, "ge").pushString("not ge").trace();
             c.label("ge").returnVoid();
         }, {"not ge"}},
        {"strict and loose equality branches", [](AbcAssembler&, AbcCode& c) {
             // The string "1" and the int 1 are not strictly equal, so "loose only" is traced.
             c.pushString("1").pushByte(1).branch(op::IfStrictEq, "same").pushString("loose only").trace();
             // They are loosely equal, so IfEq jumps over "never".
             c.label("same").pushString("1").pushByte(1).branch(op::IfEq, "eq").pushString("never").trace();
             c.label("eq").returnVoid();
         }, {"loose only"}},
        {"lookupswitch picks the case or the default", [](AbcAssembler&, AbcCode& c) {
             for (int i : {0, 1, 5, -1}) {
                 // Labels are numbered i + 1 (0 to 6), which keeps each pass's labels distinct.
                 const std::string n = std::to_string(i + 1);
                 // Index 0 picks "a", 1 picks "b", and 5 and -1 lie outside the two cases and go
                 // to the default.
                 c.pushByte(int8_t(i)).lookupSwitch("d" + n, {"a" + n, "b" + n});
                 c.label("a" + n).pushString("a").trace().branch(op::Jump, "e" + n);
                 c.label("b" + n).pushString("b").trace().branch(op::Jump, "e" + n);
                 c.label("d" + n).pushString("default").trace();
                 c.label("e" + n);
             }
             c.returnVoid();
         }, {"a", "b", "default", "default"}},
    });
}

TEST(As3Flow, CallsClosuresAndArguments) {
    runFlowCases({
        {"a function with an optional parameter", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t tens = tensMethod(a);
             c.op(op::NewFunction).u30(tens).setLocal(1);
             // Call takes the function, a null receiver and two arguments, giving 42.
             c.getLocal(1).pushNull().pushByte(4).pushByte(2).op(op::Call).u30(2).trace();
             // With one argument y takes its default of 7, giving 47.
             c.getLocal(1).pushNull().pushByte(4).op(op::Call).u30(1).trace();
             c.returnVoid();
         }, {"42", "47"}},
        {"a method called on its object", [](AbcAssembler& a, AbcCode& c) {
             // o = {k: 5, f: function() { return this.k * 2 }}; trace(o.f())
             const uint32_t f = a.method({}, [](AbcCode& m) { m.getLocal0().getProperty("k").pushByte(2).op(op::Multiply).returnValue(); });
             // NewObject consumes two name/value pairs; the new object stays on the stack as the
             // receiver of callProperty, so `this.k` is 5 and the result is 10.
             c.pushString("k").pushByte(5).pushString("f").op(op::NewFunction).u30(f).op(op::NewObject).u30(2);
             c.callProperty("f", 0).trace().returnVoid();
         }, {"10"}},
        {"recursion", [](AbcAssembler& a, AbcCode& c) {
             // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), reached through the global object
             const uint32_t fib = a.method({.parameterTypes = {0}}, [](AbcCode& m) {
                 m.getLocal(1).pushByte(2).branch(op::IfGe, "rec").getLocal(1).returnValue();
                 // DecrementI gives n - 1 and SubtractI gives n - 2, both as ints.
                 m.label("rec").findPropStrict("fib").getLocal(1).op(op::DecrementI).callProperty("fib", 1);
                 m.findPropStrict("fib").getLocal(1).pushByte(2).op(op::SubtractI).callProperty("fib", 1);
                 m.op(op::Add).returnValue();
             });
             // fib is stored on the script object, local 0, so findPropStrict inside fib finds it
             // through the scope chain; fib(15) is 610.
             c.getLocal0().op(op::NewFunction).u30(fib).setProperty("fib");
             c.findPropStrict("fib").pushByte(15).callProperty("fib", 1).trace().returnVoid();
         }, {"610"}},
        {"closures share their activation", [](AbcAssembler& a, AbcCode& c) {
             // function counter() { var n = 0; return function() { return ++n } }
             const uint32_t n = a.publicName("n");
             const uint32_t inner = a.method({}, [&](AbcCode& m) {
                 // The inner closure finds the activation that holds n, reads and increments n,
                 // keeps a copy in local 1, writes it back and returns the copy.
                 m.findPropStrict("n").dup().getProperty("n").op(op::Increment).dup().setLocal(1).setProperty("n");
                 m.getLocal(1).returnValue();
             });
             swftest::AbcBodyOptions withActivation;
             // The activation's trait list gives it one slot, number 1, named n.
             withActivation.traits = {swftest::AbcTrait::slot(n, 1)};
             // The 0x02 flag marks counter as a method that makes an activation.
             const uint32_t counter = a.method({.flags = 0x02}, [&](AbcCode& m) {
                 // The activation is kept in local 1 and pushed as a scope, so the closure made
                 // below captures it.
                 m.op(op::NewActivation).dup().setLocal(1).pushScope();
                 m.getLocal(1).pushByte(0).op(op::SetSlot).u30(1);
                 m.op(op::NewFunction).u30(inner).returnValue();
             }, withActivation);
             // counter runs once; each call of the closure it returns then increments the same n,
             // giving 1, 2 and 3.
             c.op(op::NewFunction).u30(counter).pushNull().op(op::Call).u30(0).setLocal(1);
             for (int i = 0; i < 3; ++i) c.getLocal(1).pushNull().op(op::Call).u30(0).trace();
             c.returnVoid();
         }, {"1", "2", "3"}},
        {"rest arguments", [](AbcAssembler& a, AbcCode& c) {
             // The 0x04 flag gathers the arguments beyond the declared one into an array in local
             // 2.
             const uint32_t f = a.method({.parameterTypes = {0}, .flags = 0x04}, [](AbcCode& m) {
                 // Called as (1, 2, 3), the rest array is [2, 3]: its length 2 plus the array
                 // converted to "2,3" gives the string "22,3".
                 m.getLocal(2).getProperty("length").getLocal(2).op(op::Add).returnValue();
             });
             c.op(op::NewFunction).u30(f).pushNull().pushByte(1).pushByte(2).pushByte(3).op(op::Call).u30(3).trace();
             c.returnVoid();
         }, {"22,3"}},
        {"a constructor sets up its object", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t ctor = a.method({.parameterTypes = {0}}, [](AbcCode& m) {
                 m.getLocal0().getLocal(1).setProperty("v").returnVoid();
             });
             // Construct makes a fresh object as `this` for the function; the constructor stores 9
             // in its v.
             c.op(op::NewFunction).u30(ctor).pushByte(9).op(op::Construct).u30(1).getProperty("v").trace().returnVoid();
         }, {"9"}},
        {"calling what is not a function", [](AbcAssembler&, AbcCode& c) {
             // Calling a property the object lacks throws TypeError #1006.
             c.op(op::NewObject).u30(0).callPropVoid("missing", 0).returnVoid();
         }, {}, "TypeError: Error #1006: missing is not a function."},
    });
}

TEST(As3Flow, ObjectsAndArrays) {
    runFlowCases({
        {"properties set, read and deleted", [](AbcAssembler& a, AbcCode& c) {
             // Builds {a: 1} and keeps it in local 1.
             c.pushString("a").pushByte(1).op(op::NewObject).u30(1).setLocal(1);
             c.getLocal(1).pushString("two").setProperty("b");
             c.getLocal(1).getProperty("a").trace().getLocal(1).getProperty("b").trace();
             // DeleteProperty pushes true for a property that was removed, and reading it
             // afterwards gives undefined.
             c.getLocal(1).op(op::DeleteProperty).u30(a.publicName("a")).trace();
             c.getLocal(1).getProperty("a").trace();
             // In takes the name then the object; "b" exists, so true.
             c.pushString("b").getLocal(1).op(op::In).trace().returnVoid();
         }, {"1", "two", "true", "undefined", "true"}},
        {"array elements by runtime name", [](AbcAssembler& a, AbcCode& c) {
             // A runtime multiname takes the property name from the stack at each access and looks
             // it up in the public namespace.
             const uint32_t byName = a.multinameL(a.nsSet({a.packageNs()}));
             c.pushByte(10).pushByte(20).op(op::NewArray).u30(2).setLocal(1);
             // Storing at index 5 in a two-element array makes its length 6 and leaves holes at 2
             // to 4, traced as empty fields in "10,20,,,,60".
             c.getLocal(1).pushByte(5).pushByte(60).op(op::SetProperty).u30(byName);
             c.getLocal(1).trace().getLocal(1).getProperty("length").trace();
             c.getLocal(1).pushByte(1).op(op::GetProperty).u30(byName).trace();
             // The string "5" reaches the same element as the number 5.
             c.getLocal(1).pushString("5").op(op::GetProperty).u30(byName).trace();
             // Setting length to 1 cuts the array down to "10".
             c.getLocal(1).pushByte(1).setProperty("length").getLocal(1).trace().returnVoid();
         }, {"10,20,,,,60", "6", "20", "60", "10"}},
        {"for-in visits names in order", [](AbcAssembler& a, AbcCode& c) {
             c.pushString("x").pushByte(1).pushString("y").pushByte(2).pushString("z").pushByte(3);
             // DeleteProperty removes y before the loop; pop discards its boolean result so the
             // object is what goes to local 1.
             c.op(op::NewObject).u30(3).dup().op(op::DeleteProperty).u30(a.publicName("y")).pop().setLocal(1);
             c.pushByte(0).setLocal(2);
             // The loop tests before its first pass, as compiled for-in does, so an object without
             // names runs no body.
             c.branch(op::Jump, "test").label("body");
             c.getLocal(1).getLocal(2).op(op::NextName).getLocal(1).getLocal(2).op(op::NextValue).op(op::Add).trace();
             // HasNext2 updates both the object register 1 and the index register 2 and pushes
             // whether another name remains; the names come in order x then z.
             c.label("test").op(op::HasNext2).u30(1).u30(2).branch(op::IfTrue, "body");
             c.getLocal(1).trace().returnVoid();  // the object register is null at the end
         }, {"x1", "z3", "null"}},
        {"for-in over an array", [](AbcAssembler&, AbcCode& c) {
             c.pushString("p").pushString("q").op(op::NewArray).u30(2).setLocal(1).pushByte(0).setLocal(2);
             // For an array the names visited are the indexes, "0" and "1".
             c.label("top").op(op::HasNext2).u30(1).u30(2).branch(op::IfFalse, "end");
             c.getLocal(1).getLocal(2).op(op::NextName).trace().branch(op::Jump, "top");
             c.label("end").returnVoid();
         }, {"0", "1"}},
        {"a property of null", [](AbcAssembler&, AbcCode& c) { c.pushNull().getProperty("x").returnValue(); },
         {}, "uncaught TypeError: Error #1009: Cannot access a property or method of a null object reference."},
        {"an undefined variable", [](AbcAssembler&, AbcCode& c) { c.getLex("nowhere").returnValue(); },
         {}, "ReferenceError: Error #1065: Variable nowhere is not defined."},
    });
}

namespace {

// try { <body> } catch (e:<type>) { trace("caught " + e) } as compiled code
// lays it out: the handler restores the scope, makes the catch scope and
// stores the error in its slot.
void tryCatch(AbcCode& c, const std::string& tag, const std::function<void(AbcCode&)>& body) {
    // The labels carry `tag`, so the same layout could be used more than once in one body.
    c.label("try" + tag);
    body(c);
    // Without the jump the normal path would fall into the handler.
    c.label("tryEnd" + tag).branch(op::Jump, "after" + tag);
    // The handler restores `this` as scope, makes the catch scope for exception entry 0, pushes it
    // as scope and swaps so the error is on top with the scope object under it.
    c.label("catch" + tag).getLocal0().pushScope().op(op::NewCatch).u30(0).dup().pushScope().swap();
    // SetSlot stores the error in the catch scope's slot 1; GetScopeObject 1 then reads that scope
    // back (index 0 is `this`) to load the error for "caught " + e.
    c.op(op::SetSlot).u30(1).pushString("caught ").op(op::GetScopeObject).u8(1).op(op::GetSlot).u30(1).op(op::Add);
    // PopScope drops the catch scope before both paths meet at "after".
    c.trace().op(op::PopScope).label("after" + tag);
}

swftest::AbcBodyOptions handlerBody(AbcAssembler& a, const std::string& type) {
    swftest::AbcBodyOptions o;
    // The handler pushes two scopes, `this` and the catch scope, so the body needs room for both.
    o.maxScopeDepth = 3;
    // An empty type gives type 0, which catches any value; "e" names the catch scope's variable.
    o.exceptions = {{"try", "tryEnd", "catch", type.empty() ? 0 : a.publicName(type), a.publicName("e")}};
    return o;
}

RunResult runWithHandler(as3test::As3Run& run, AbcAssembler& a, const std::string& type,
                         const std::function<void(AbcAssembler&, AbcCode&)>& body) {
    AbcAssembler* assembler = &a;
    const swftest::AbcBodyOptions options = handlerBody(a, type);
    return run.runCode(a, [&](AbcCode& c) {
        tryCatch(c, "", [&](AbcCode& inner) { body(*assembler, inner); });
        // "after" is traced both when nothing is thrown and after the handler, since the handler
        // ends at the "after" label.
        c.pushString("after").trace().returnVoid();
    }, options);
}

}  // namespace

TEST(As3Flow, ExceptionsAreCaughtByMatchingHandlers) {
    struct Case {
        const char* name;
        std::string handlerType;  // empty: catches everything
        std::function<void(AbcAssembler&, AbcCode&)> body;
        std::vector<std::string> traces;
        const char* error;
    };
    const Case cases[] = {
        {"a thrown string", "", [](AbcAssembler&, AbcCode& c) { c.pushString("boom").op(op::Throw); },
         {"caught boom", "after"}, ""},
        {"an error of the handler's class", "TypeError",
         [](AbcAssembler&, AbcCode& c) { c.pushNull().getProperty("x").pop(); },
         {"caught TypeError: Error #1009: Cannot access a property or method of a null object reference.", "after"},
         ""},
        {"Error catches every error", "Error", [](AbcAssembler&, AbcCode& c) { c.getLex("nowhere").pop(); },
         {"caught ReferenceError: Error #1065: Variable nowhere is not defined.", "after"}, ""},
        {"another class passes it on", "RangeError", [](AbcAssembler&, AbcCode& c) { c.getLex("nowhere").pop(); },
         {}, "uncaught ReferenceError"},
        {"thrown in a called function", "",
         [](AbcAssembler& a, AbcCode& c) {
             const uint32_t thrower = a.method({}, [](AbcCode& m) { m.pushString("deep").op(op::Throw); });
             c.getLocal0().op(op::NewFunction).u30(thrower).setProperty("thrower");
             c.findPropStrict("thrower").callPropVoid("thrower", 0);  // the call ends the handler's range
         },
         {"caught deep", "after"}, ""},
        {"nothing thrown", "", [](AbcAssembler&, AbcCode& c) { c.pushString("quiet").trace(); }, {"quiet", "after"}, ""},
    };
    for (const Case& c : cases) {
        AbcAssembler a;
        as3test::As3Run run;
        const RunResult r = runWithHandler(run, a, c.handlerType, c.body);
        if (std::string(c.error).empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        else EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(run.traces, c.traces) << c.name;
    }
}

TEST(As3Flow, ScopesSlotsAndLocals) {
    runFlowCases({
        {"a slot number the global object lacks", [](AbcAssembler&, AbcCode& c) {
             // The global object has no slot 7, so GetGlobalSlot throws ReferenceError #1069.
             c.op(op::GetGlobalSlot).u30(7).returnValue();
         }, {}, "ReferenceError: Error #1069"},
        {"getglobalscope is the global object", [](AbcAssembler&, AbcCode& c) {
             // The property set on the global scope object is found by getLex as a plain variable.
             c.op(op::GetGlobalScope).pushByte(3).setProperty("g");
             c.getLex("g").trace().returnVoid();
         }, {"3"}},
        {"a with scope is searched first, then left", [](AbcAssembler& a, AbcCode& c) {
             c.op(op::GetGlobalScope).pushString("global").setProperty("w");
             // PushWith puts {w: "inside"} on the scope stack; getLex finds its w before the
             // global one, and after PopScope the global value comes back.
             c.pushString("w").pushString("inside").op(op::NewObject).u30(1).op(op::PushWith);
             c.getLex("w").trace().op(op::PopScope).getLex("w").trace();
             // findproperty of an unknown name gives the global object; findpropstrict throws.
             c.op(op::FindProperty).u30(a.publicName("nowhere")).op(op::GetGlobalScope).op(op::StrictEquals).trace();
             c.returnVoid();
         }, {"inside", "global", "true"}},
        {"locals: kill, inclocal and declocal", [](AbcAssembler&, AbcCode& c) {
             // IncLocal adds 1 as a Number: 1.5 becomes 2.5, and two DecLocals make it 0.5.
             c.pushDouble(1.5).setLocal(4).op(op::IncLocal).u30(4).getLocal(4).trace();
             c.op(op::DecLocal).u30(4).op(op::DecLocal).u30(4).getLocal(4).trace();
             // DecLocalI turns 0 into the int -1.
             c.pushByte(0).setLocal(5).op(op::DecLocalI).u30(5).getLocal(5).trace();
             // Kill leaves the local undefined.
             c.op(op::Kill).u30(5).getLocal(5).trace();
             // Swap turns 1, 2 into 2, 1; 2 - 1 is 1, and dup with multiply gives 1 * 1 = 1.
             c.pushByte(1).pushByte(2).swap().op(op::Subtract).dup().op(op::Multiply).trace().returnVoid();
         }, {"2.5", "0.5", "-1", "undefined", "1"}},
        {"convert_o of null", [](AbcAssembler&, AbcCode& c) { c.pushNull().op(op::ConvertO).returnValue(); },
         {}, "TypeError: Error #1009"},
        {"coerce_o turns undefined into null", [](AbcAssembler&, AbcCode& c) {
             // CoerceO turns undefined into null, so the strict compare with null is true.
             c.pushUndefined().op(op::CoerceO).pushNull().op(op::StrictEquals).trace().returnVoid();
         }, {"true"}},
        {"iffalse and ifstrictne", [](AbcAssembler&, AbcCode& c) {
             // The empty string is false, so IfFalse skips the first "no"; 1 and "1" are strictly
             // unequal, so IfStrictNe skips the second, and only "yes" is traced.
             c.pushString("").branch(op::IfFalse, "a").pushString("no").trace();
             c.label("a").pushByte(1).pushString("1").branch(op::IfStrictNe, "b").pushString("no").trace();
             c.label("b").pushString("yes").trace().returnVoid();
         }, {"yes"}},
        {"constructprop and callproplex", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t ctor = a.method({}, [](AbcCode& m) { m.getLocal0().pushString("made").setProperty("tag").returnVoid(); });
             // TypeOf of the receiver is "object" when the global object is `this`.
             const uint32_t self = a.method({}, [](AbcCode& m) { m.getLocal0().op(op::TypeOf).returnValue(); });
             c.op(op::GetGlobalScope).op(op::NewFunction).u30(ctor).setProperty("Maker");
             c.op(op::GetGlobalScope).op(op::NewFunction).u30(self).setProperty("who");
             // ConstructProp builds a new object with the global Maker function as its
             // constructor, so its tag is "made".
             c.findPropStrict("Maker").op(op::ConstructProp).u30(a.publicName("Maker")).u30(0).getProperty("tag").trace();
             // callproplex calls with a null receiver: the closure's `this` is the global object.
             c.findPropStrict("who").op(op::CallPropLex).u30(a.publicName("who")).u30(0).trace();
             c.op(op::GetGlobalScope).op(op::NewFunction).u30(a.method({}, [](AbcCode& m) {
                 m.getLocal0().op(op::GetGlobalScope).op(op::StrictEquals).returnValue();
             })).setProperty("isGlobal");
             c.findPropStrict("isGlobal").op(op::CallPropLex).u30(a.publicName("isGlobal")).u30(0).trace().returnVoid();
         }, {"made", "object", "true"}},
        {"getouterscope reads the closed-over chain", [](AbcAssembler& a, AbcCode& c) {
             // A closure made with the global object on the scope stack reads it back as outer scope 0.
             const uint32_t inner = a.method({}, [](AbcCode& m) {
                 // The closure was made with the global object on the scope stack, so its outer
                 // scope 0 is strictly that object.
                 m.op(op::GetOuterScope).u30(0).op(op::GetGlobalScope).op(op::StrictEquals).returnValue();
             });
             // Outer index 5 lies past the captured chain and throws ReferenceError #1019, so only
             // the first "true" is traced and the run fails.
             const uint32_t beyond = a.method({}, [](AbcCode& m) { m.op(op::GetOuterScope).u30(5).returnValue(); });
             c.op(op::NewFunction).u30(inner).pushNull().op(op::Call).u30(0).trace();
             c.op(op::NewFunction).u30(beyond).pushNull().op(op::Call).u30(0).trace().returnVoid();
         }, {"true"}, "ReferenceError: Error #1019"},
        {"hasnext counts positions", [](AbcAssembler&, AbcCode& c) {
             c.pushByte(7).pushByte(8).op(op::NewArray).u30(2).setLocal(1);
             // HasNext from index 0 of a two-element array pushes the next index, 1; from index 2
             // it is at the end and pushes 0.
             c.getLocal(1).pushByte(0).op(op::HasNext).trace();
             c.getLocal(1).pushByte(2).op(op::HasNext).trace().returnVoid();
         }, {"1", "0"}},
    });
}

TEST(As3Flow, ErrorsCarryTheirNumber) {
    AbcAssembler a;
    as3test::As3Run run;
    swftest::AbcBodyOptions o;
    // An entry with no type catches any error.
    o.exceptions = {{"try", "end", "catch"}};
    const RunResult r = run.runCode(a, [](AbcCode& c) {
        c.label("try").pushNull().getProperty("x").pop().label("end").returnVoid();
        // Dup keeps the error so that both errorID (1009) and name ("TypeError") can be read from
        // it.
        c.label("catch").dup().getProperty("errorID").trace().getProperty("name").trace().returnVoid();
    }, o);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, (std::vector<std::string>{"1009", "TypeError"}));
}
