// Limits and the collector: scripts that loop, recurse or allocate without
// end are stopped cleanly; values the running code holds survive collections.

#include <gtest/gtest.h>

#include <functional>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;

// A jump to its own label never ends by itself, so only a machine limit can stop it.
void endlessLoop(AbcCode& c) { c.label("top").branch(op::Jump, "top"); }

}  // namespace

TEST(As3Limits, EndlessLoopsStopAtTheBudgetOrTheClock) {
    struct Case {
        const char* name;
        uint64_t instructions;
        int milliseconds;
        const char* error;
    };
    // Each case makes one limit the binding one. It pairs 100000 instructions with a full minute,
    // or an unbounded instruction count with 200 ms.
    const Case cases[] = {
        {"instruction budget", 100'000, 60'000, "instruction budget spent"},
        {"time limit", UINT64_MAX, 200, "ran longer than"},
    };
    for (const Case& c : cases) {
        MachineLimits limits;
        limits.maxInstructions = c.instructions;
        limits.maxTime = std::chrono::milliseconds(c.milliseconds);
        AbcAssembler a;
        as3test::As3Run run(limits);
        const RunResult r = run.runCode(a, [](AbcCode& code) {
            code.label("try");
            endlessLoop(code);
            // The handler range covers the loop, yet the run still fails with the limit's message.
            // Hitting a limit ends the run instead of raising a script error.
            code.label("end").label("catch").pop().returnVoid();  // a handler cannot catch the stop
        }, [&] {
            swftest::AbcBodyOptions o;
            o.exceptions = {{"try", "end", "catch"}};
            return o;
        }());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        // The machine takes the next run with a fresh budget.
        AbcAssembler b;
        // The same machine runs a new file to completion, so the spent budget or elapsed time from
        // the stopped run does not carry over.
        const RunResult again = run.runCode(b, [](AbcCode& code) { code.pushByte(1).returnValue(); });
        EXPECT_TRUE(again.ok) << c.name << ": " << again.error;
    }
}

TEST(As3Limits, DeepRecursionThrowsAStackOverflowErrorTheScriptCanCatch) {
    AbcAssembler a;
    MachineLimits limits = as3test::quickLimits();
    // 50 frames of script calls. Endless recursion reaches this depth quickly.
    limits.maxCallDepth = 50;
    as3test::As3Run run(limits);
    const uint32_t forever = a.method({}, [](AbcCode& m) {
        // forever looks itself up by name on every call and calls itself, never reaching its
        // return.
        m.findPropStrict("forever").callPropVoid("forever", 0).returnVoid();
    });
    swftest::AbcBodyOptions o;
    o.exceptions = {{"try", "end", "catch", a.publicName("StackOverflowError"), 0}};
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        // The closure is stored on local 0, the script's global, so findPropStrict inside forever
        // finds it again.
        c.getLocal0().op(op::NewFunction).u30(forever).setProperty("forever");
        c.label("try").findPropStrict("forever").callPropVoid("forever", 0).label("end").returnVoid();
        c.label("catch").trace().returnVoid();
    }, o);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, std::vector<std::string>{"StackOverflowError: Error #1023: Stack overflow occurred."});
}

TEST(As3Limits, AllocationPastTheHeapLimitStopsTheScript) {
    MachineLimits limits = as3test::quickLimits();
    limits.heap.maxCells = 1000;  // small: the stress test collects at every step of the list
    AbcAssembler a;
    as3test::As3Run run(limits);
    // Every object is kept: a list grows until the heap is full.
    const RunResult r = run.runCode(a, [](AbcCode& c) {
        c.pushNull().setLocal(1).label("top");
        // Each new object holds one property "next", pointing to the previous object kept in local
        // 1. The whole chain stays reachable from the local, so collections free none of it.
        c.pushString("next").getLocal(1).op(op::NewObject).u30(1).setLocal(1).branch(op::Jump, "top");
    });
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("heap limit"), std::string::npos) << r.error;
}

TEST(As3Limits, GarbageIsCollectedAndLiveValuesSurvive) {
    AbcAssembler a;
    as3test::As3Run run;
    // What a fresh machine keeps: its global object and the built-in classes.
    run.machine.collectGarbage();
    // Baseline cell count after a full collection, taken before the script allocates anything.
    const size_t builtins = run.machine.heap().cellCount();
    run.machine.setGcStress(true);  // every safe point collects
    const uint32_t byName = a.multinameL(a.nsSet({a.packageNs()}));
    // Of 2000 strings made in a loop every tenth is kept in an array; the rest is garbage.
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        c.op(op::NewArray).u30(0).setLocal(1).pushByte(0).setLocal(2);
        // 2000 does not fit a signed byte, hence pushShort.
        c.label("top").getLocal(2).pushShort(2000).branch(op::IfGe, "done");
        c.pushString("s").getLocal(2).op(op::Add).setLocal(3);
        // Only counts divisible by 10 fall through to the append; the rest jump to "skip". For
        // example, count 30 appends "s30" at index 3.
        c.getLocal(2).pushByte(10).op(op::Modulo).pushByte(0).branch(op::IfNe, "skip");
        // Stores the string at index a.length through the runtime-name multiname, appending one
        // element.
        c.getLocal(1).getLocal(1).getProperty("length").getLocal(3).op(op::SetProperty).u30(byName);
        c.label("skip").op(op::IncLocalI).u30(2).branch(op::Jump, "top");
        c.label("done").getLocal(1).returnValue();
    });
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.value.isObject());
    // The returned array is no longer held by any script frame. The root keeps it alive through
    // the collectGarbage call below.
    const swf::avm2::Machine::TempRoot keep(run.machine, r.value);
    // Every safe point collects, and the loop's 2000 backward branches alone give far more than
    // 100 collections.
    EXPECT_GT(run.machine.heap().collections(), 100u);
    auto* kept = static_cast<ArrayObject*>(r.value.object);
    // 2000 strings with every tenth kept leaves 200 elements: "s0", "s10", up to "s1990".
    ASSERT_EQ(kept->elements.size(), 200u);
    for (size_t i = 0; i < kept->elements.size(); ++i)
        ASSERT_EQ(run.machine.toString(kept->elements[i]), "s" + std::to_string(i * 10)) << i;
    // A collection between runs leaves the array, its strings, the built-ins,
    // the script's global object with its traits and the file's string constant "s".
    run.machine.collectGarbage();
    // The expected count is the baseline plus 200 kept strings, 1 array, 2 cells for the global
    // object and its traits, and 1 for the constant "s".
    EXPECT_EQ(run.machine.heap().cellCount(), builtins + 200u + 1 + 2 + 1);
}

TEST(As3Limits, AMethodThatFailsVerificationThrowsWhenFirstCalled) {
    AbcAssembler a;
    as3test::As3Run run;
    // The bad method pops an empty stack; it is only verified when called.
    const uint32_t bad = a.method({}, [](AbcCode& m) { m.pop().returnVoid(); });
    swftest::AbcBodyOptions o;
    o.exceptions = {{"try", "end", "catch", a.publicName("VerifyError"), 0}};
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        c.pushString("before").trace();
        // The bad method is wrapped in a closure and called with a null receiver and no arguments.
        // Verification happens at this call, inside the try range, so the VerifyError handler
        // catches it after "before" was traced.
        c.label("try").op(op::NewFunction).u30(bad).pushNull().op(op::Call).u30(0).label("end").returnVoid();
        c.label("catch").trace().returnVoid();
    }, o);
    EXPECT_TRUE(r.ok) << r.error;
    ASSERT_EQ(run.traces.size(), 2u);
    EXPECT_EQ(run.traces[0], "before");
    EXPECT_NE(run.traces[1].find("VerifyError: pop pops more than the stack holds"), std::string::npos) << run.traces[1];
}

TEST(As3Limits, HostileGrowthStopsCleanly) {
    struct Case {
        const char* name;
        std::function<void(AbcAssembler&, AbcCode&)> code;
        const char* error;
        // Cases share an 8 MiB heap cap unless they name their own.
        size_t heapBytes = 8u << 20;
    };
    const Case cases[] = {
        {"a string doubled without end",
         [](AbcAssembler&, AbcCode& c) {
             // Local 1 doubles each pass: 1, 2, 4 bytes and on. 1048576 is reached after 20
             // doublings, so the string limit is crossed by the 2097152-byte result of the next.
             c.pushString("x").setLocal(1).label("top").getLocal(1).getLocal(1).op(op::Add).setLocal(1);
             c.branch(op::Jump, "top");
         },
         "a string longer than 1048576 bytes"},
        {"an array lengthened without end",
         [](AbcAssembler&, AbcCode& c) {
             c.op(op::NewArray).u30(0).setLocal(1).label("top");
             // Each pass raises length by 100000. The growth must be refused by the heap limit,
             // not by the string limit.
             c.getLocal(1).getLocal(1).getProperty("length").pushInt(100000).op(op::Add).setProperty("length");
             c.branch(op::Jump, "top");
         },
         "heap limit"},
        {"an object given properties without end",
         [](AbcAssembler& a, AbcCode& c) {
             const uint32_t byName = a.multinameL(a.nsSet({a.packageNs()}));
             c.op(op::NewObject).u30(0).setLocal(1).pushByte(0).setLocal(2).label("top");
             // Names "p0", "p1", and on are all distinct, so every pass adds a new dynamic
             // property until the 2 MiB heap cap is hit.
             c.getLocal(1).pushString("p").getLocal(2).op(op::Add).pushTrue().op(op::SetProperty).u30(byName);
             c.op(op::IncLocalI).u30(2).branch(op::Jump, "top");
         },
         "heap limit", 2u << 20},
    };
    for (const Case& c : cases) {
        MachineLimits limits = as3test::quickLimits();
        // The 1 MiB string cap is the one the first case's message names.
        limits.maxStringBytes = 1u << 20;
        limits.heap.maxBytes = c.heapBytes;
        AbcAssembler a;
        as3test::As3Run run(limits);
        // The case's code may add pool entries, such as its multiname, so it is handed the same
        // assembler the run assembles.
        AbcAssembler* assembler = &a;
        const RunResult r = run.runCode(a, [&](AbcCode& code) { c.code(*assembler, code); });
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(As3Limits, AnArrayInsideItselfPrintsEmptyThere) {
    AbcAssembler a;
    as3test::As3Run run;
    const uint32_t byName = a.multinameL(a.nsSet({a.packageNs()}));
    // a = [null, 5]; a[0] = a; trace(a) prints ",5" as JavaScript does.
    const RunResult r = run.runCode(a, [&](AbcCode& c) {
        // Local 1 holds the array [null, 5].
        c.pushNull().pushByte(5).op(op::NewArray).u30(2).setLocal(1);
        // a[0] = a makes the array contain itself. Converting it to a string must not recurse
        // without end: the inner occurrence prints as empty, giving ",5".
        c.getLocal(1).pushByte(0).getLocal(1).op(op::SetProperty).u30(byName);
        c.getLocal(1).trace().returnVoid();
    });
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, std::vector<std::string>{",5"});
}
