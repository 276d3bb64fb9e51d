// The interpreter's fast handlers and fused runs behave as the general code:
// operands of other types, branches into the middle of a fused run, a run cut
// by the end of a with block, hostile stacks, and the limits.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;

namespace {

// Traces "taken" or "not taken" after the branch `code` ends with.
void branchResult(ActionAssembler& a) {
    a.push("not taken").trace().jump("end");
    a.label("yes").push("taken").trace();
    a.label("end");
}

}  // namespace

TEST(ScriptFastOps, FusedCompareAndBranchFollowsTheGeneralRules) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::function<void(ActionAssembler&)> code;  // ends with a branch to "yes"
        const char* expected;
    };
    const Case cases[] = {
        {"not less", [](auto& a) { a.push(3, 2).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("yes"); }, "taken"},
        {"less", [](auto& a) { a.push(1, 2).op(ActionOp::Less2).ifTrue("yes"); }, "taken"},
        {"not less of NaN", [&](auto& a) { a.push(nan, 1).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("yes"); },
         "taken"},
        {"less of NaN", [&](auto& a) { a.push(nan, 1).op(ActionOp::Less2).ifTrue("yes"); }, "not taken"},
        {"greater", [](auto& a) { a.push(2, 1).op(ActionOp::Greater).ifTrue("yes"); }, "taken"},
        {"NaN equals NaN", [&](auto& a) { a.push(nan, nan).op(ActionOp::Equals2).ifTrue("yes"); }, "not taken"},
        {"strict equals", [](auto& a) { a.push(2, 2).op(ActionOp::StrictEquals).ifTrue("yes"); }, "taken"},
        // Operands that are not both numbers take the general path.
        {"string and number", [](auto& a) { a.push("10", 9).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("yes"); },
         "taken"},
        {"strings compare as text", [](auto& a) { a.push("10", "9").op(ActionOp::Less2).ifTrue("yes"); }, "taken"},
        {"number equals string", [](auto& a) { a.push(1, "1").op(ActionOp::Equals2).ifTrue("yes"); }, "taken"},
        {"strictly not", [](auto& a) { a.push(1, "1").op(ActionOp::StrictEquals).ifTrue("yes"); }, "not taken"},
        // Nothing on the stack: both operands read as undefined.
        {"empty stack", [](auto& a) { a.op(ActionOp::Less2).op(ActionOp::Not).ifTrue("yes"); }, "taken"},
        // A branch into the middle of a fused run finds the instructions it skips.
        {"jump into the run",
         [](auto& a) {
             a.push(false).jump("mid");
             a.push(1, 2).op(ActionOp::Less2);
             a.label("mid").op(ActionOp::Not).ifTrue("yes");
         },
         "taken"},
    };
    for (const Case& c : cases) {
        for (int version : {5, 8}) {
            ActionAssembler a(version);
            c.code(a);
            branchResult(a);
            ScriptRun r(version);
            EXPECT_EQ(r.run(a), Lines{c.expected}) << c.name << ", SWF " << version;
        }
    }
}

TEST(ScriptFastOps, ArithmeticInPlaceAndItsFallbacks) {
    struct Case {
        int version;
        std::function<void(ActionAssembler&)> code;
        const char* expected;
    };
    const Case cases[] = {
        {8, [](auto& a) { a.push(7, 2).op(ActionOp::Subtract).push(3).op(ActionOp::Multiply); }, "15"},
        {8, [](auto& a) { a.push(1, 0).op(ActionOp::Divide); }, "Infinity"},
        {4, [](auto& a) { a.push(1, 0).op(ActionOp::Divide); }, "#ERROR#"},
        {8, [](auto& a) { a.push("2", 3).op(ActionOp::Add2); }, "23"},
        {8, [](auto& a) { a.push(true).op(ActionOp::Not); }, "false"},
        {4, [](auto& a) { a.push(1, 2).op(ActionOp::Less).op(ActionOp::Not); }, "0"},
        {8, [](auto& a) { a.push(2.5).op(ActionOp::Increment).op(ActionOp::Decrement).op(ActionOp::Decrement); },
         "1.5"},
        {8, [](auto& a) { a.push("4").op(ActionOp::Decrement); }, "3"},
        {8, [](auto& a) { a.push(5).storeRegister(2).op(ActionOp::Pop).push(Reg{2}, Reg{2}).op(ActionOp::Add2); },
         "10"},
        {8, [](auto& a) { a.push(Reg{200}).op(ActionOp::TypeOf); }, "undefined"},  // no such register
        {8, [](auto& a) { a.push(6).op(ActionOp::PushDuplicate).op(ActionOp::Multiply); }, "36"},
    };
    for (const Case& c : cases) {
        ActionAssembler a(c.version);
        c.code(a);
        a.trace();
        ScriptRun r(c.version);
        EXPECT_EQ(r.run(a), Lines{c.expected}) << c.expected;
    }
}

TEST(ScriptFastOps, PushedNamesReadAndCallAsTheGeneralCodeDoes) {
    ActionAssembler a(8);
    // function count() { return arguments.length; }
    a.defineFunction("count", {}, [](ActionAssembler& b) {
        b.push("arguments").getVariable().push("length").getMember().op(ActionOp::Return);
    });
    a.push("x", "outer").setVariable();
    a.push(1, 2, 2, "count").callFunction().trace();     // 2
    a.push(9, "count").callFunction().trace();           // more arguments asked for than pushed: 0
    a.push(-1, "count").callFunction().trace();          // 0
    a.push(0, "missing").callFunction().trace();         // undefined
    a.push("x", "inner", 1).op(ActionOp::InitObject);
    // The with block ends between the push and the read: x is read outside it.
    a.with([](ActionAssembler& b) { b.push("x"); });
    a.getVariable().trace();
    ScriptRun r(8);
    EXPECT_EQ(r.run(a), (Lines{"2", "0", "0", "undefined", "outer"}));
}

TEST(ScriptFastOps, FastLoopsStillMeetTheLimits) {
    struct Case {
        const char* name;
        std::function<void(ActionAssembler&)> code;
        const char* ending;
    };
    const Case cases[] = {
        {"fused back edge", [](auto& a) { a.label("top").push(1, 2).op(ActionOp::Less2).ifTrue("top"); },
         "ran longer than"},
        {"if back edge", [](auto& a) { a.label("top").push(true).ifTrue("top"); }, "ran longer than"},
        {"register pushes", [](auto& a) { a.label("top").push(Reg{1}).jump("top"); }, "value stack overflowed"},
        {"literal pushes", [](auto& a) { a.label("top").push(1).jump("top"); }, "value stack overflowed"},
        {"duplicates", [](auto& a) { a.push(1).label("top").op(ActionOp::PushDuplicate).jump("top"); },
         "value stack overflowed"},
        {"pushes before calls", [](auto& a) { a.label("top").push(1, 0, "missing").callFunction().jump("top"); },
         "value stack overflowed"},
    };
    for (const Case& c : cases) {
        ActionAssembler a;
        c.code(a);
        ScriptRun r;  // 300 ms limit
        const Lines out = r.run(a);
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_NE(out.back().find(c.ending), std::string::npos) << c.name << ": " << out.back();
    }
}
