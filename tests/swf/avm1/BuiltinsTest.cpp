// Built-in classes and global functions, driven from byte code.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;

namespace {

// Calls obj.method(args...) where obj is the value of `variable`, and traces the result.
void callAndTrace(ActionAssembler& a, const std::string& variable, const std::string& method,
                  std::vector<ActionAssembler::Operand> args) {
    // Call arguments are popped first to last from the top of the stack, so they are pushed in
    // reverse: {1, -1} pushes -1, then 1, then the count 2.
    std::vector<ActionAssembler::Operand> reversed(args.rbegin(), args.rend());
    if (!reversed.empty()) a.pushList(reversed);
    // The count is taken from args, so a call with no arguments pushes only the count.
    a.push(static_cast<int>(args.size()), variable).getVariable().push(method).callMethod().trace();
}

}  // namespace

TEST(ScriptBuiltins, ArrayMethods) {
    ActionAssembler a;
    // InitArray pops the count, then the elements first to last, giving ["a", "b", "c"]; StackSwap
    // puts the name under the array as setVariable expects.
    a.push("c", "b", "a", 3).op(ActionOp::InitArray).push("arr").op(ActionOp::StackSwap).setVariable();
    callAndTrace(a, "arr", "join", {"-"});
    // The calls below change arr in place, so each expectation depends on the ones before: push
    // returns the new length 4, reverse leaves d,c,b,a, splice removes c,b and inserts x, shift
    // removes d.
    callAndTrace(a, "arr", "push", {"d"});
    callAndTrace(a, "arr", "reverse", {});
    callAndTrace(a, "arr", "slice", {1, -1});
    callAndTrace(a, "arr", "splice", {1, 2, "x"});
    callAndTrace(a, "arr", "toString", {});
    callAndTrace(a, "arr", "shift", {});
    callAndTrace(a, "arr", "concat", {1, 2});
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"a-b-c", "4", "d,c,b,a", "c,b", "c,b", "d,x,a", "d", "x,a,1,2"}));
}

TEST(ScriptBuiltins, ArraySortFlags) {
    // The array is [b, 9, 10, B, a] (InitArray pops the first element first).
    struct Case { int flags; const char* expected; };
    const Case cases[] = {
        {0, "10,9,B,a,b"},   // strings by code unit
        {1, "10,9,a,b,B"},   // CASEINSENSITIVE (stable: b stays before B)
        {2, "b,a,B,9,10"},   // DESCENDING
        {8, "2,1,3,4,0"},    // RETURNINDEXEDARRAY: indices in sorted order
    };
    for (const Case& c : cases) {
        ActionAssembler a;
        // In the default string order "10" sorts before "9" and upper case before lower case.
        a.push("a", "B", 10, 9, "b", 5).op(ActionOp::InitArray).push("arr").op(ActionOp::StackSwap).setVariable();
        a.push(c.flags, 1, "arr").getVariable().push("sort").callMethod().trace();
        ScriptRun r;
        Lines out = r.run(a);
        // ASSERT stops the case before out[0] is read when nothing was traced.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], c.expected) << "flags " << c.flags;
    }
    {
        ActionAssembler a;  // NUMERIC, and NUMERIC | DESCENDING
        // [25, 9, 100] would order as "100,25,9" by strings; NUMERIC (16) gives 9,25,100, and 18
        // adds DESCENDING (2) on the now sorted array.
        a.push(100, 9, 25, 3).op(ActionOp::InitArray).push("arr").op(ActionOp::StackSwap).setVariable();
        a.push(16, 1, "arr").getVariable().push("sort").callMethod().trace();
        a.push(18, 1, "arr").getVariable().push("sort").callMethod().trace();
        ScriptRun r;
        EXPECT_EQ(r.run(a), (Lines{"9,25,100", "100,25,9"}));
    }
    // UNIQUESORT refuses arrays with equal elements and answers 0.
    ActionAssembler a;
    a.push(1, 2, 1, 3).op(ActionOp::InitArray).push("arr").op(ActionOp::StackSwap).setVariable();
    a.push(4, 1, "arr").getVariable().push("sort").callMethod().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), Lines{"0"});
}

TEST(ScriptBuiltins, ArraySortWithComparatorAndSortOn) {
    ActionAssembler a;
    a.push(3, 1, 2, 3).op(ActionOp::InitArray).push("arr").op(ActionOp::StackSwap).setVariable();
    // The array is [2, 1, 3]; the anonymous comparator returns y - x, so larger values come first,
    // and it stays on the stack as sort's single argument.
    a.defineFunction("", {"x", "y"}, [](ActionAssembler& b) {
        b.push("y").getVariable().push("x").getVariable().op(ActionOp::Subtract).op(ActionOp::Return);
    });
    a.push(1, "arr").getVariable().push("sort").callMethod().trace();
    // InitObject pops the count of pairs, then value and name pairs, so this makes {age: 30, n:
    // "bo"}.
    a.push("n", "bo", "age", 30, 2).op(ActionOp::InitObject);
    a.push("n", "al", "age", 4, 2).op(ActionOp::InitObject);
    // The array is [al, bo]; comparing ages as strings would put "30" before "4" and move bo
    // first, so "al" at index 0 shows NUMERIC took effect.
    a.push(2).op(ActionOp::InitArray).push("people").op(ActionOp::StackSwap).setVariable();
    // sortOn("age", 16); its result is popped.
    a.push(16, "age", 2, "people").getVariable().push("sortOn").callMethod().op(ActionOp::Pop);
    a.push("people").getVariable().push(0).getMember().push("n").getMember().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"3,2,1", "al"}));
}

// Only a comparator's sign counts: fractions order the pair, and an answer of
// nothing (undefined, so NaN) leaves it as it was.
TEST(ScriptBuiltins, ArraySortUsesTheComparatorsSign) {
    ActionAssembler a;
    a.push(3, 1, 2, 3).op(ActionOp::InitArray).push("arr").op(ActionOp::StackSwap).setVariable();
    a.defineFunction("", {"x", "y"}, [](ActionAssembler& b) {
        // (x - y) * 0.1 gives -0.1 for 1 and 2, a magnitude below 1 that still orders the pair by
        // its sign.
        b.push("x").getVariable().push("y").getVariable().op(ActionOp::Subtract).push(0.1).op(ActionOp::Multiply)
            .op(ActionOp::Return);
    });
    a.push(1, "arr").getVariable().push("sort").callMethod().trace();
    a.defineFunction("", {"x", "y"}, [](ActionAssembler& b) { b.push(Undefined{}).op(ActionOp::Return); });
    // arr is already 1,2,3 from the first sort, so an undefined result leaving it as it is shows
    // that NaN moves nothing.
    a.push(1, "arr").getVariable().push("sort").callMethod().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"1,2,3", "1,2,3"}));
}

TEST(ScriptBuiltins, StringMethods) {
    ActionAssembler a;
    a.push("s", "Hello, World").setVariable();
    callAndTrace(a, "s", "charAt", {4});
    callAndTrace(a, "s", "charCodeAt", {0});
    callAndTrace(a, "s", "indexOf", {"o"});
    callAndTrace(a, "s", "lastIndexOf", {"o"});
    // substr(-5, 3) counts from the end of the 12 code units: 12 - 5 = 7, giving "Wor".
    callAndTrace(a, "s", "substr", {-5, 3});
    // substring swaps its bounds when the start is larger, so (5, 0) reads 0 to 5, "Hello".
    callAndTrace(a, "s", "substring", {5, 0});
    callAndTrace(a, "s", "slice", {-5});
    callAndTrace(a, "s", "toUpperCase", {});
    callAndTrace(a, "s", "split", {", "});
    a.push("s").getVariable().push("length").getMember().trace();
    a.push(66, 65, 2, "String").getVariable().push("fromCharCode").callMethod().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"o", "72", "4", "8", "Wor", "Hello", "World", "HELLO, WORLD", "Hello,World", "12",
                               "AB"}));
}

TEST(ScriptBuiltins, NumbersMathAndGlobals) {
    ActionAssembler a;
    a.push("n", 255).setVariable();
    callAndTrace(a, "n", "toString", {16});
    // The 0x prefix makes "0x1F" read as hexadecimal, 31.
    a.push(10, "0x1F", 1, "parseInt").callFunction().trace();
    // A leading zero is read as octal: "017" is 15.
    a.push("017", 1, "parseInt").callFunction().trace();
    // parseFloat stops at the first character that cannot continue the number, giving 350.
    a.push("3.5e2px", 1, "parseFloat").callFunction().trace();
    a.push("abc", 1, "isNaN").callFunction().trace();
    // The UTF-8 bytes of e-acute are escaped one by one, %C3%A9.
    a.push("a b&c/\xC3\xA9", 1, "escape").callFunction().trace();
    a.push("%41%20b", 1, "unescape").callFunction().trace();
    // -2.5 rounds up to -2, not away from zero.
    a.push(-2.5, 1, "Math").getVariable().push("round").callMethod().trace();
    a.push(3, 2, 2, "Math").getVariable().push("pow").callMethod().trace();
    a.push(1, 5, 2, 3, "Math").getVariable().push("max").callMethod().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"ff", "31", "15", "350", "true", "a%20b%26c%2F%C3%A9", "A b", "-2", "8", "5"}));
}

TEST(ScriptBuiltins, IntervalsRunOnTheHostClock) {
    ScriptRun r;
    ActionAssembler a;
    a.defineFunction("tick", {}, [](ActionAssembler& b) { b.push("tick").trace(); });
    // setInterval(tick, 100), with the returned id saved for clearInterval below.
    a.push(100, "tick").getVariable().push(2, "setInterval").callFunction().push("id").op(ActionOp::StackSwap)
        .setVariable();
    a.push(50, "tick").getVariable().push(2, "setTimeout").callFunction().op(ActionOp::Pop);
    r.run(a);
    EXPECT_TRUE(r.engine->needsTicks());
    r.host.traces.clear();
    // At 60 ms only the 50 ms timeout is due.
    r.host.now = 60;
    r.engine->runTimers();
    EXPECT_EQ(r.host.traces, Lines{"tick"});  // the timeout
    // At 250 ms the interval adds a single trace although 100 and 200 have both passed, and the
    // timeout does not run again.
    r.host.now = 250;
    r.engine->runTimers();
    EXPECT_EQ(r.host.traces, (Lines{"tick", "tick"}));
    ActionAssembler clear;
    clear.push("id").getVariable().push(1, "clearInterval").callFunction().op(ActionOp::Pop);
    r.run(clear);
    // With the interval cleared and the timeout spent, no timer is left, so no ticks are needed.
    EXPECT_FALSE(r.engine->needsTicks());
}
