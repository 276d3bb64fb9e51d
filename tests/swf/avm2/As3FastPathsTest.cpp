// The loop's fast part against the rules the slow part keeps: int results
// that leave the int range, -0, comparisons with NaN, typed parameters and
// slots met again through the inline caches, and the limits on recursion
// that runs no loop (the budget, the clock and the depth are checked at calls).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;
using swftest::AbcTrait;

// One case: its name labels failures, `methods` may add script traits, `code` builds the entry
// code and `traces` is the exact expected output.
struct FastPathCase {
    const char* name;
    // Methods the script holds as traits, made before the entry code.
    std::function<void(AbcAssembler&, std::vector<AbcTrait>&)> methods;
    std::function<void(AbcAssembler&, AbcCode&)> code;
    std::vector<std::string> traces;
};

void runFastPathCases(const std::vector<FastPathCase>& cases) {
    for (const FastPathCase& c : cases) {
        AbcAssembler a;
        as3test::As3Run run;
        std::vector<AbcTrait> traits;
        // Trait methods are assembled before the entry method so they exist when the entry code
        // names them.
        if (c.methods) c.methods(a, traits);
        AbcAssembler* assembler = &a;
        // Empty body options; the traits become the script's own, so findPropStrict finds them by
        // name.
        const RunResult r = run.runCode(a, [&](AbcCode& code) { c.code(*assembler, code); }, {}, traits);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(run.traces, c.traces) << c.name;
    }
}

// Traces "taken" or "not" for `branch` on the two values `pushBoth` pushes.
void traceBranch(AbcCode& c, uint8_t branch, const std::function<void(AbcCode&)>& pushBoth) {
    // The counter lives across every call, so each branch gets fresh label names: the first call
    // uses fastTaken0 and fastEnd0, the next fastTaken1 and fastEnd1.
    static int labels = 0;
    const std::string taken = "fastTaken" + std::to_string(labels), end = "fastEnd" + std::to_string(labels);
    ++labels;
    pushBoth(c);
    // The branch pops both values; when it is not taken, "not" is traced and the jump skips the
    // "taken" trace.
    c.branch(branch, taken).pushString("not").trace().branch(op::Jump, end);
    c.label(taken).pushString("taken").trace().label(end);
}

// function name(n:int):int, its body given; a trait of the script.
void intFunction(AbcAssembler& a, std::vector<AbcTrait>& traits, const std::string& name,
                 const std::function<void(AbcCode&)>& body) {
    // The same int name types both the parameter and the result, so arguments and the return value
    // are converted to int on each call.
    const uint32_t intType = a.publicName("int");
    const uint32_t m = a.method({.parameterTypes = {intType}, .returnType = intType, .name = name}, body);
    traits.push_back(AbcTrait::method(a.publicName(name), m));
}

TEST(As3FastPaths, ArithmeticAndComparisonsKeepTheNumberRules) {
    runFastPathCases({
        {"int results past the int range become Numbers", nullptr, [](AbcAssembler&, AbcCode& c) {
             // 2147483647 + 1 leaves the int range and is traced as the Number 2147483648 instead
             // of wrapping.
             c.pushInt(2147483647).pushByte(1).op(op::Add).trace();
             // -2147483648 - 1 gives -2147483649.
             c.pushInt(-2147483647 - 1).pushByte(1).op(op::Subtract).trace();
             // 65536 * 65536 gives 4294967296, past the 32-bit range.
             c.pushInt(65536).dup().op(op::Multiply).trace();
             c.pushInt(2147483647).op(op::Increment).trace();
             // The int forms wrap instead.
             c.pushInt(2147483647).pushByte(1).op(op::AddI).trace();
             c.pushInt(2147483647).op(op::IncrementI).trace().returnVoid();
         }, {"2147483648", "-2147483649", "4294967296", "2147483648", "-2147483648", "-2147483648"}},
        {"ints multiplied to zero with a negative factor give -0", nullptr, [](AbcAssembler&, AbcCode& c) {
             // 0 * -1 is -0, and 1 / -0 is -Infinity; a fast int multiply that gave plain 0 would
             // trace Infinity.
             c.pushByte(1).pushByte(0).pushByte(-1).op(op::Multiply).op(op::Divide).trace();
             // 0 * 0 is +0, so 1 / 0 traces Infinity.
             c.pushByte(1).pushByte(0).pushByte(0).op(op::Multiply).op(op::Divide).trace().returnVoid();
         }, {"-Infinity", "Infinity"}},
        {"a comparison with NaN takes only the negated branches", nullptr, [](AbcAssembler&, AbcCode& c) {
             const auto nanAndOne = [](AbcCode& k) { k.pushNaN().pushByte(1); };
             // Every comparison with NaN is false, so each plain branch falls through to "not" and
             // each negated branch (IfNlt, IfNle, IfNgt, IfNge, IfNe) is taken.
             for (uint8_t branch : {op::IfLt, op::IfNlt, op::IfLe, op::IfNle, op::IfGt, op::IfNgt, op::IfGe, op::IfNge,
                                    op::IfEq, op::IfNe})
                 traceBranch(c, branch, nanAndOne);
             // The value forms of the comparisons give false with NaN as well.
             c.pushNaN().pushByte(1).op(op::LessThan).trace();
             c.pushNaN().pushByte(1).op(op::GreaterEquals).trace().returnVoid();
         }, {"not", "taken", "not", "taken", "not", "taken", "not", "taken", "not", "taken", "false", "false"}},
        {"ints and Numbers compare by value", nullptr, [](AbcAssembler&, AbcCode& c) {
             // Mixed int and Number compare by value: 1 < 1.5 is taken.
             traceBranch(c, op::IfLt, [](AbcCode& k) { k.pushByte(1).pushDouble(1.5); });
             traceBranch(c, op::IfGe, [](AbcCode& k) { k.pushByte(2).pushByte(2); });
             // int 2 and Number 2.0 are strictly equal, so the branch is taken.
             traceBranch(c, op::IfStrictEq, [](AbcCode& k) { k.pushByte(2).pushDouble(2.0); });
             // -5 > 3 is false, so "not".
             traceBranch(c, op::IfGt, [](AbcCode& k) { k.pushInt(-5).pushByte(3); });
             c.returnVoid();
         }, {"taken", "taken", "taken", "not"}},
    });
}

TEST(As3FastPaths, CachedCallsAndSlotsStillConvertTheirValues) {
    runFastPathCases({
        {"an int parameter converts a Number on every call",
         [](AbcAssembler& a, std::vector<AbcTrait>& traits) {
             // twice(n:int) returns n + n.
             intFunction(a, traits, "twice", [](AbcCode& m) { m.getLocal(1).getLocal(1).op(op::Add).returnValue(); });
         },
         [](AbcAssembler&, AbcCode& c) {
             // The same call instruction three times: a cache fill, then cached calls.
             c.pushByte(0).setLocal(1).label("again");
             // Arguments are 0.5, 1.5 and 2.5; the int parameter truncates them to 0, 1 and 2, so
             // the results are 0, 2 and 4.
             c.findPropStrict("twice").getLocal(1).pushDouble(0.5).op(op::Add).callProperty("twice", 1).trace();
             // The loop repeats while local 1 is less than 3, three passes in all.
             c.op(op::IncLocalI).u30(1).getLocal(1).pushByte(3).branch(op::IfLt, "again").returnVoid();
         },
         {"0", "2", "4"}},
        {"recursion through the cached call", [](AbcAssembler& a, std::vector<AbcTrait>& traits) {
             intFunction(a, traits, "fib", [](AbcCode& m) {
                 // Base case: for n < 2 the function returns n itself.
                 m.getLocal(1).pushByte(2).branch(op::IfGe, "recurse").getLocal(1).returnValue();
                 m.label("recurse");
                 m.findPropStrict("fib").getLocal(1).pushByte(1).op(op::Subtract).callProperty("fib", 1);
                 m.findPropStrict("fib").getLocal(1).pushByte(2).op(op::Subtract).callProperty("fib", 1);
                 m.op(op::Add).returnValue();
             });
         },
         [](AbcAssembler&, AbcCode& c) { c.findPropStrict("fib").pushByte(20).callProperty("fib", 1).trace().returnVoid(); },
         {"6765"}},
    });
}

TEST(As3FastPaths, ATypedSlotConvertsWhatACachedSetGives) {
    as3test::ClassFile file;
    const uint32_t intType = file.name("int");
    // Box is sealed and has one slot, v, typed int.
    file.declare("Box", "Object", as3test::kClassSealed, file.ctor([](AbcCode&) {}),
                 {AbcTrait::slot(file.name("v"), 0, intType)});
    as3test::As3Run run;
    const RunResult r = file.run(run, [&](AbcCode& c) {
        c.findPropStrict("Box").op(op::ConstructProp).u30(file.name("Box")).u30(0).setLocal(1);
        c.pushByte(0).setLocal(2).label("again");
        // 2.7 plus the counter (0, 1, 2) is stored in the int slot and read back truncated to 2, 3
        // and 4.
        c.getLocal(1).pushDouble(2.7).getLocal(2).op(op::Add).setProperty("v").getLocal(1).getProperty("v").trace();
        // Three passes of the same setProperty, so the later stores take the cached path.
        c.op(op::IncLocalI).u30(2).getLocal(2).pushByte(3).branch(op::IfLt, "again").returnVoid();
    });
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, (std::vector<std::string>{"2", "3", "4"}));
}

TEST(As3FastPaths, RecursionWithoutLoopsMeetsTheLimits) {
    // function grow(n:int):int { return grow(n + 1) + grow(n + 1) }: calls
    // without end and no backward branch, so the limits are checked at calls.
    const auto grow = [](AbcAssembler& a, std::vector<AbcTrait>& traits) {
        intFunction(a, traits, "grow", [](AbcCode& m) {
            // Each call makes two more calls with n + 1 and has no base case, so only a limit ends
            // it.
            m.findPropStrict("grow").getLocal(1).op(op::IncrementI).callProperty("grow", 1);
            m.findPropStrict("grow").getLocal(1).op(op::IncrementI).callProperty("grow", 1);
            m.op(op::Add).returnValue();
        });
    };
    struct Limit {
        const char* name;
        uint64_t instructions;
        int milliseconds;
        uint32_t depth;
        const char* error;
    };
    // The first case caps instructions at 100000 with a 60-second clock so the budget runs out
    // first; the second has no instruction cap and a 200 ms clock so time runs out first.
    const Limit limits[] = {
        {"instruction budget", 100'000, 60'000, 30, "instruction budget spent"},
        {"time limit", UINT64_MAX, 200, 30, "ran longer than"},
    };
    // Depth 30 is small, so the depth error is thrown often and caught, while the budget or the
    // clock keeps running across those retries.
    for (const Limit& l : limits) {
        MachineLimits machineLimits;
        machineLimits.maxInstructions = l.instructions;
        machineLimits.maxTime = std::chrono::milliseconds(l.milliseconds);
        machineLimits.maxCallDepth = l.depth;
        AbcAssembler a;
        as3test::As3Run run(machineLimits);
        std::vector<AbcTrait> traits;
        grow(a, traits);
        // Too deep a call throws; the entry code catches that and calls again, without end.
        swftest::AbcBodyOptions options;
        // Type 0 makes the handler catch everything, including the too-deep-call error.
        options.exceptions = {{"try", "end", "catch", 0, 0}};
        const RunResult r = run.runCode(a, [](AbcCode& c) {
            c.label("try").findPropStrict("grow").pushByte(0).callPropVoid("grow", 1).label("end").returnVoid();
            // The handler drops the error, restores the scope and retries from "try", so the run
            // can end only through a limit that no handler catches.
            c.label("catch").pop().getLocal0().pushScope().branch(op::Jump, "try");
        }, options, traits);
        EXPECT_FALSE(r.ok) << l.name;
        // The reported error must name the limit that ended the run.
        EXPECT_NE(r.error.find(l.error), std::string::npos) << l.name << ": " << r.error;
    }
}

TEST(As3FastPaths, TooDeepACachedCallThrowsAStackOverflowError) {
    AbcAssembler a;
    MachineLimits limits = as3test::quickLimits();
    // With at most 40 frames, `down` reaches the limit after a few dozen calls.
    limits.maxCallDepth = 40;
    as3test::As3Run run(limits);
    std::vector<AbcTrait> traits;
    intFunction(a, traits, "down", [](AbcCode& m) {
        // down(n) calls down(n + 1) with no base case.
        m.findPropStrict("down").getLocal(1).op(op::IncrementI).callProperty("down", 1).returnValue();
    });
    swftest::AbcBodyOptions options;
    // Only a StackOverflowError is caught here, so any other error would fail the run.
    options.exceptions = {{"try", "end", "catch", a.publicName("StackOverflowError"), 0}};
    const RunResult r = run.runCode(a, [](AbcCode& c) {
        c.label("try").findPropStrict("down").pushByte(0).callPropVoid("down", 1).label("end").returnVoid();
        // At handler entry the error is on the stack; its errorID is 1023.
        c.label("catch").getProperty("errorID").trace().returnVoid();
    }, options, traits);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, (std::vector<std::string>{"1023"}));
}

}  // namespace
