// The AS3 machine on small programs, each assembled as ABC and entered
// through the machine's front (runScript, then call): recursive fib(30) with
// int-typed parameter and result, a loop over a sealed class's typed fields
// and a method, and a loop over a Vector.<Number>. Their JavaScript twins are
// bench/as3_*.js; run them with `node --jitless` next to this benchmark.
//
// Each case runs a fixed number of times, as its twin does, so that whole
// processes can be timed against each other as well.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/Opcodes.h"
#include "tests/support/AbcAssembler.h"

using namespace swftest;
namespace op = swf::avm2::op;
using swf::avm2::Machine;
using swf::avm2::RunResult;
using swf::avm2::Value;

namespace {

// A small method's body as a compiler sizes it: room for `this` and one
// parameter, a short operand stack and one scope entry.
swftest::AbcBodyOptions smallMethodBody() {
    swftest::AbcBodyOptions o;
    o.maxStack = 4;
    o.localCount = 2;
    o.initScopeDepth = 1;
    o.maxScopeDepth = 2;
    return o;
}

constexpr int kAs3RunsPerProcess = 3;  // the twins run their work as often
constexpr int32_t kAs3LoopCount = 1000000;

// A machine with one file loaded; its entry script returns the function to time.
struct As3Program {
    Machine machine{[](const std::string&) {}};
    std::shared_ptr<const swf::avm2::AbcFile> file;
    std::unique_ptr<Machine::TempRoot> function;
    std::string error;

    As3Program(AbcAssembler& a, uint32_t init, const std::vector<AbcTrait>& traits) {
        a.script(init, traits);
        const swf::avm2::AbcDecodeResult decoded = swf::avm2::decodeAbc(a.bytes());
        if (!decoded.ok()) {
            error = decoded.error;
            return;
        }
        file = decoded.file;
        const RunResult r = machine.runScript(file, uint32_t(file->scripts.size() - 1));
        if (!r.ok) error = r.error;
        else function = std::make_unique<Machine::TempRoot>(machine, r.value);
    }

    void time(benchmark::State& state, const std::vector<Value>& args, double expected) {
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        RunResult last;
        for (auto _ : state) last = machine.call(function->value(), Value::null(), args);
        if (!last.ok) state.SkipWithError(last.error.c_str());
        else if (machine.toNumber(last.value) != expected)
            state.SkipWithError(("unexpected result " + machine.toString(last.value)).c_str());
    }
};

// function fib(n:int):int { return n < 2 ? n : fib(n - 1) + fib(n - 2) }
// as a method of the script, as a compiler writes a package-level function.
void BM_As3Fib30(benchmark::State& state) {
    AbcAssembler a;
    const uint32_t intType = a.publicName("int");
    const uint32_t fib = a.method({.parameterTypes = {intType}, .returnType = intType, .name = "fib"}, [](AbcCode& m) {
        m.getLocal(1).pushByte(2).branch(op::IfGe, "recurse").getLocal(1).returnValue();
        m.label("recurse");
        m.findPropStrict("fib").getLocal(1).pushByte(1).op(op::Subtract).callProperty("fib", 1);
        m.findPropStrict("fib").getLocal(1).pushByte(2).op(op::Subtract).callProperty("fib", 1);
        m.op(op::Add).op(op::ConvertI).returnValue();
    }, smallMethodBody());
    const uint32_t init = a.method({}, [](AbcCode& c) { c.getLocal0().pushScope().getLex("fib").returnValue(); });
    As3Program program(a, init, {AbcTrait::method(a.publicName("fib"), fib)});
    program.time(state, {Value::fromInt(30)}, 832040);
}
BENCHMARK(BM_As3Fib30)->Unit(benchmark::kMillisecond)->Iterations(kAs3RunsPerProcess);

// class Particle { var x:Number; var y:Number; var n:int;
//     function step(dx:Number):void { x += dx; y = y * 0.5 + x; n++ } }
// function run():Number { var p = new Particle; var acc:Number = 0;
//     for (var i:int = 0; i < count; i++) { p.step(0.5); acc += p.x }
//     return acc + p.y + p.n }
double expectedSealedClassLoop() {
    double x = 0, y = 0, acc = 0;
    int32_t n = 0;
    for (int32_t i = 0; i < kAs3LoopCount; ++i) {
        x += 0.5;
        y = y * 0.5 + x;
        ++n;
        acc += x;
    }
    return acc + y + n;
}

void BM_As3SealedClassLoop(benchmark::State& state) {
    AbcAssembler a;
    const uint32_t numberType = a.publicName("Number"), intType = a.publicName("int");
    const uint32_t particle = a.publicName("Particle");
    const uint32_t step = a.method({.parameterTypes = {numberType}, .name = "step"}, [](AbcCode& m) {
        m.getLocal0().getLocal0().getProperty("x").getLocal(1).op(op::Add).setProperty("x");
        m.getLocal0().getLocal0().getProperty("y").pushDouble(0.5).op(op::Multiply);
        m.getLocal0().getProperty("x").op(op::Add).setProperty("y");
        m.getLocal0().getLocal0().getProperty("n").op(op::IncrementI).setProperty("n");
        m.returnVoid();
    }, smallMethodBody());
    const uint32_t iinit = a.method({}, [](AbcCode& m) {
        m.getLocal0().op(op::ConstructSuper).u30(0);
        m.getLocal0().pushByte(0).setProperty("x").getLocal0().pushByte(0).setProperty("y").returnVoid();
    });
    const uint32_t cinit = a.method({}, [](AbcCode& m) { m.returnVoid(); });
    const uint32_t cls = a.addClass(particle, a.publicName("Object"), 0x01 /* sealed */, iinit, cinit,
                                    {AbcTrait::slot(a.publicName("x"), 0, numberType),
                                     AbcTrait::slot(a.publicName("y"), 0, numberType),
                                     AbcTrait::slot(a.publicName("n"), 0, intType),
                                     AbcTrait::method(a.publicName("step"), step)});
    const uint32_t run = a.method({.returnType = numberType, .name = "run"}, [&](AbcCode& m) {
        m.findPropStrict("Particle").op(op::ConstructProp).u30(particle).u30(0).setLocal(1);
        m.pushByte(0).setLocal(2).pushByte(0).op(op::ConvertD).setLocal(3).branch(op::Jump, "test");
        m.label("loop");
        m.getLocal(1).pushDouble(0.5).callPropVoid("step", 1);
        m.getLocal(3).getLocal(1).getProperty("x").op(op::Add).op(op::ConvertD).setLocal(3);
        m.op(op::IncLocalI).u30(2);
        m.label("test").getLocal(2).pushInt(kAs3LoopCount).branch(op::IfLt, "loop");
        m.getLocal(3).getLocal(1).getProperty("y").op(op::Add).getLocal(1).getProperty("n").op(op::Add).returnValue();
    });
    const uint32_t init = a.method({}, [&](AbcCode& c) {
        c.getLocal0().pushScope();
        c.op(op::GetGlobalScope).getLex("Object").op(op::NewClass).u30(cls).initProperty("Particle");
        c.getLex("run").returnValue();
    });
    As3Program program(a, init, {AbcTrait{particle, 4, 0, 0, cls}, AbcTrait::method(a.publicName("run"), run)});
    program.time(state, {}, expectedSealedClassLoop());
}
BENCHMARK(BM_As3SealedClassLoop)->Unit(benchmark::kMillisecond)->Iterations(kAs3RunsPerProcess);

// function run():Number { var v = new Vector.<Number>;
//     for (var i:int = 0; i < count; i++) v.push(i * 0.5);
//     var sum:Number = 0; for (i = 0; i < v.length; i++) sum += v[i];
//     return sum }
void BM_As3VectorNumberLoop(benchmark::State& state) {
    AbcAssembler a;
    const uint32_t vector = a.qname(a.packageNs("__AS3__.vec"), "Vector");
    const uint32_t element = a.multinameL(a.nsSet({a.packageNs()}));
    const uint32_t run = a.method({.returnType = a.publicName("Number"), .name = "run"}, [&](AbcCode& m) {
        m.op(op::GetLex).u30(vector).getLex("Number").op(op::ApplyType).u30(1).op(op::Construct).u30(0).setLocal(1);
        m.pushByte(0).setLocal(2).branch(op::Jump, "fillTest");
        m.label("fill").getLocal(1).getLocal(2).pushDouble(0.5).op(op::Multiply).callPropVoid("push", 1);
        m.op(op::IncLocalI).u30(2);
        m.label("fillTest").getLocal(2).pushInt(kAs3LoopCount).branch(op::IfLt, "fill");
        m.pushByte(0).setLocal(2).pushByte(0).op(op::ConvertD).setLocal(3).branch(op::Jump, "sumTest");
        m.label("sum").getLocal(3).getLocal(1).getLocal(2).op(op::GetProperty).u30(element).op(op::Add);
        m.op(op::ConvertD).setLocal(3).op(op::IncLocalI).u30(2);
        m.label("sumTest").getLocal(2).getLocal(1).getProperty("length").branch(op::IfLt, "sum");
        m.getLocal(3).returnValue();
    });
    const uint32_t init = a.method({}, [](AbcCode& c) { c.getLocal0().pushScope().getLex("run").returnValue(); });
    As3Program program(a, init, {AbcTrait::method(a.publicName("run"), run)});
    const double n = kAs3LoopCount;
    program.time(state, {}, 0.5 * n * (n - 1) / 2);
}
BENCHMARK(BM_As3VectorNumberLoop)->Unit(benchmark::kMillisecond)->Iterations(kAs3RunsPerProcess);

}  // namespace
