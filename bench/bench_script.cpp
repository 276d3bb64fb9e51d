// The interpreter on small programs: recursive fib(27) with both function
// definitions, a loop of arithmetic and property access, string building,
// and method calls on objects.

#include <benchmark/benchmark.h>

#include <memory>

#include "swf/avm1/ScriptEngine.h"
#include "tests/support/ActionAssembler.h"
#include "tests/support/FakeDisplayHost.h"

using namespace swftest;
using namespace swf::avm1;

namespace {

// Builds fib(n) two ways that return n when n < 2 and otherwise fib(n - 1) + fib(n - 2); the
// register form is defined with two registers and keeps n in register 1 with this, arguments and
// super suppressed, while the plain form looks n up by name on every use.
void defineFib(ActionAssembler& a, bool v2) {
    if (v2) {
        a.defineFunction2("fib", 2, SuppressThis | SuppressArguments | SuppressSuper, {{1, "n"}},
                          [](ActionAssembler& b) {
                              // Less2 then Not leaves true when n >= 2, so ifTrue jumps to the
                              // recursion and n = 0 or 1 falls through to be returned.
                              b.push(Reg{1}, 2).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("recurse");
                              b.push(Reg{1}).op(ActionOp::Return);
                              b.label("recurse");
                              // Each call pushes the argument, then the argument count 1, then the
                              // name, so the name is on top of the stack as callFunction expects.
                              b.push(Reg{1}, 1).op(ActionOp::Subtract).push(1, "fib").callFunction();
                              b.push(Reg{1}, 2).op(ActionOp::Subtract).push(1, "fib").callFunction();
                              // Add2 sums the two recursive results left on the stack.
                              b.op(ActionOp::Add2).op(ActionOp::Return);
                          });
    } else {
        a.defineFunction("fib", {"n"}, [](ActionAssembler& b) {
            // Same steps as the register form, but each read of n is a by-name getVariable, which
            // is the cost this pair of benchmarks compares.
            b.push("n").getVariable().push(2).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("recurse");
            b.push("n").getVariable().op(ActionOp::Return);
            b.label("recurse");
            b.push("n").getVariable().push(1).op(ActionOp::Subtract).push(1, "fib").callFunction();
            b.push("n").getVariable().push(2).op(ActionOp::Subtract).push(1, "fib").callFunction();
            b.op(ActionOp::Add2).op(ActionOp::Return);
        });
    }
}

// Runs `program` once per iteration on one engine (the code is decoded once).
void runProgram(benchmark::State& state, const ActionAssembler& program, const char* expected) {
    FakeDisplayHost host;
    ScriptEngine engine(8, host);
    swf::ActionBlock block;
    block.bytes = program.bytes();
    for (auto _ : state) {
        // Traces are cleared each iteration, so after the loop they hold only the last run's
        // output, which the check below expects to be exactly one line.
        host.traces.clear();
        engine.beginFrame();
        engine.runActions(block, host.rootHandle());
    }
    // Output is checked after the timed loop, so checking costs nothing in the timing; if nothing
    // was traced, the error shows an empty string.
    if (host.traces.size() != 1 || host.traces[0] != expected)
        state.SkipWithError(("unexpected output: " + (host.traces.empty() ? std::string() : host.traces[0])).c_str());
}

void BM_Fib27_DefineFunction2(benchmark::State& state) {
    ActionAssembler a;
    defineFib(a, true);
    // Argument 27, count 1, name "fib"; with fib(0) = 0 and fib(1) = 1, fib(27) is 196418.
    a.push(27, 1, "fib").callFunction().trace();
    runProgram(state, a, "196418");
}
BENCHMARK(BM_Fib27_DefineFunction2)->Unit(benchmark::kMillisecond);

void BM_Fib27_DefineFunction(benchmark::State& state) {
    ActionAssembler a;
    defineFib(a, false);
    a.push(27, 1, "fib").callFunction().trace();
    runProgram(state, a, "196418");
}
BENCHMARK(BM_Fib27_DefineFunction)->Unit(benchmark::kMillisecond);

// o = {x: 0}; for (i = 0; i < 100000; i++) o.x = o.x + i * 2 % 7;
void BM_ArithmeticAndProperties(benchmark::State& state) {
    ActionAssembler a;
    // Pushes the pair x: 0 and a pair count of 1 for InitObject, then assigns the new object to o.
    a.push("o", "x", 0, 1).op(ActionOp::InitObject).setVariable();
    a.push("i", 0).setVariable();
    a.label("top").push("i").getVariable().push(100000).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
    // setMember below needs the target object, then the name, then the value, so o and "x" are
    // pushed before o.x + i * 2 % 7 is computed.
    a.push("o").getVariable().push("x", "o").getVariable().push("x").getMember();
    // Over each run of seven values of i, 2i mod 7 sums to 21: 14285 runs give 299985, and i =
    // 99995..99999 add 0+2+4+6+1 = 13, so the total is 299998.
    a.push("i").getVariable().push(2).op(ActionOp::Multiply).push(7).op(ActionOp::Modulo).op(ActionOp::Add2);
    a.setMember();
    a.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    a.jump("top").label("done");
    a.push("o").getVariable().push("x").getMember().trace();
    runProgram(state, a, "299998");
}
BENCHMARK(BM_ArithmeticAndProperties)->Unit(benchmark::kMillisecond);

// s = ""; for (i = 0; i < 20000; i++) s += "ab"; trace(s.length);
void BM_StringBuilding(benchmark::State& state) {
    ActionAssembler a;
    // storeRegister leaves the value on the stack, hence the Pop; register 1 is the loop counter.
    a.push("s", "").setVariable().push(0).storeRegister(1).op(ActionOp::Pop);
    a.label("top").push(Reg{1}, 20000).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
    // Add2 with a string operand concatenates, so 20000 iterations of "ab" give length 40000.
    a.push("s", "s").getVariable().push("ab").op(ActionOp::Add2).setVariable();
    a.push(Reg{1}).op(ActionOp::Increment).storeRegister(1).op(ActionOp::Pop);
    a.jump("top").label("done");
    a.push("s").getVariable().push("length").getMember().trace();
    runProgram(state, a, "40000");
}
BENCHMARK(BM_StringBuilding)->Unit(benchmark::kMillisecond);

// Counter.prototype.add = function(n) { this.total += n; }; c = new Counter(); 100000 calls of c.add(i).
void BM_MethodCalls(benchmark::State& state) {
    ActionAssembler a;
    // PreloadThis puts this in register 1, so the constructor sets this.total = 0.
    a.defineFunction2("Counter", 2, PreloadThis, {}, [](ActionAssembler& b) { b.push(Reg{1}, "total", 0).setMember(); });
    // Target Counter.prototype and name "add" are pushed first; the anonymous function defined
    // next is left on the stack as the value for setMember.
    a.push("Counter").getVariable().push("prototype").getMember().push("add");
    a.defineFunction2("", 3, PreloadThis, {{2, "n"}}, [](ActionAssembler& b) {
        b.push(Reg{1}, "total", Reg{1}, "total").getMember().push(Reg{2}).op(ActionOp::Add2).setMember();
    });
    a.setMember();
    // Zero arguments, then the constructor name, for NewObject.
    a.push("c", 0, "Counter").op(ActionOp::NewObject).setVariable();
    a.push(0).storeRegister(1).op(ActionOp::Pop);
    a.label("top").push(Reg{1}, 100000).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
    // Pushes argument i, count 1, object c and method name; the call's undefined result is popped.
    a.push(Reg{1}, 1, "c").getVariable().push("add").callMethod().op(ActionOp::Pop);
    a.push(Reg{1}).op(ActionOp::Increment).storeRegister(1).op(ActionOp::Pop);
    a.jump("top").label("done");
    a.push("c").getVariable().push("total").getMember().trace();
    // The sum 0 + 1 + ... + 99999 = 99999 * 100000 / 2 = 4999950000 is beyond 32 bits, so a total
    // that wrapped would fail the check.
    runProgram(state, a, "4999950000");
}
BENCHMARK(BM_MethodCalls)->Unit(benchmark::kMillisecond);

}  // namespace
