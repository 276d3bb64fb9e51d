// The stack machine: operators by version, variables, branches, blocks.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using swf::avm1::FunctionFlag;

// SWF 4 code has no typed values: Add reads both strings as numbers, a non-numeric string counts
// as 0 (so "abc" + 2 gives 2), and Less answers 1 instead of true.
TEST(ScriptInterpreter, Swf4ArithmeticReadsStringsAsNumbersAndAnswersWithNumbers) {
    ScriptRun r(4);
    ActionAssembler a(4);
    a.push("3", "4").op(ActionOp::Add).trace();       // 7, not "34"
    a.push("abc", 2).op(ActionOp::Add).trace();       // non-numeric string is 0
    a.push(1, 2).op(ActionOp::Less).trace();          // 1, not true
    a.push(1, 0).op(ActionOp::Divide).trace();        // division by zero
    a.push("a", "b").op(ActionOp::StringAdd).trace();
    // StringExtract takes the string, a one-based start and a count from the stack, so "hello"
    // from 2 for 3 gives "ell".
    a.push("hello", 2, 3).op(ActionOp::StringExtract).trace();
    // The expected lines follow the order of the traces, one per operation.
    EXPECT_EQ(r.run(a), (Lines{"7", "2", "1", "#ERROR#", "ab", "ell"}));
}

TEST(ScriptInterpreter, Swf5OperatorsFollowTheirTypes) {
    // Each case only pushes operands and applies its operator, and the loop adds the one trace, so
    // each case must leave exactly one value on the stack.
    struct Case { const char* name; std::function<void(ActionAssembler&)> code; const char* expected; };
    // Worked values: -7 modulo 3 keeps the dividend's sign and gives -1, -1 as 32 bits shifted
    // right unsigned by 28 leaves the top four bits (15), 1 << 31 wraps to the lowest 32-bit
    // integer, ToInteger cuts -2.7 toward zero, and after the swap Subtract computes 2 - 1, where
    // unswapped it would give -1.
    const Case cases[] = {
        {"add strings", [](auto& a) { a.push("3", 4).op(ActionOp::Add2); }, "34"},
        {"add numbers", [](auto& a) { a.push(3, 4).op(ActionOp::Add2); }, "7"},
        {"equals number string", [](auto& a) { a.push(1, "1").op(ActionOp::Equals2); }, "true"},
        {"null equals undefined", [](auto& a) { a.push(Null{}, Undefined{}).op(ActionOp::Equals2); }, "true"},
        {"strict equals", [](auto& a) { a.push(1, "1").op(ActionOp::StrictEquals); }, "false"},
        {"modulo", [](auto& a) { a.push(-7, 3).op(ActionOp::Modulo); }, "-1"},
        {"bit and", [](auto& a) { a.push(12, 10).op(ActionOp::BitAnd); }, "8"},
        {"unsigned shift", [](auto& a) { a.push(-1, 28).op(ActionOp::BitURShift); }, "15"},
        {"signed shift", [](auto& a) { a.push(-16, 2).op(ActionOp::BitRShift); }, "-4"},
        {"left shift wraps", [](auto& a) { a.push(1, 31).op(ActionOp::BitLShift); }, "-2147483648"},
        {"greater", [](auto& a) { a.push(2, 1).op(ActionOp::Greater); }, "true"},
        {"increment string", [](auto& a) { a.push("41").op(ActionOp::Increment); }, "42"},
        {"typeof", [](auto& a) { a.push(1.5).op(ActionOp::TypeOf); }, "number"},
        {"to integer", [](auto& a) { a.push(-2.7).op(ActionOp::ToInteger); }, "-2"},
        {"char code", [](auto& a) { a.push("A").op(ActionOp::CharToAscii); }, "65"},
        {"from code", [](auto& a) { a.push(66).op(ActionOp::AsciiToChar); }, "B"},
        {"string length", [](auto& a) { a.push("h\xC3\xA9llo").op(ActionOp::MBStringLength); }, "5"},
        {"string greater", [](auto& a) { a.push("b", "a").op(ActionOp::StringGreater); }, "true"},
        {"double push", [](auto& a) { a.push(0.1); }, "0.1"},
        {"swap", [](auto& a) { a.push(1, 2).op(ActionOp::StackSwap).op(ActionOp::Subtract); }, "1"},
    };
    // A fresh ScriptRun and assembler per case keep variables and stack values from one case out
    // of the next.
    for (const Case& c : cases) {
        ScriptRun r(8);
        ActionAssembler a(8);
        c.code(a);
        a.trace();
        EXPECT_EQ(r.run(a), Lines{c.expected}) << c.name;
    }
}

TEST(ScriptInterpreter, BranchesLoopAndCount) {
    // i = 0; while (i < 5) { trace(i); i++; }
    ActionAssembler a;
    a.push("i", 0).setVariable();
    // The comparison is negated so that ifTrue leaves the loop once i < 5 is false; while it
    // holds, control falls through into the body.
    a.label("top").push("i").getVariable().push(5).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
    a.traceVariable("i");
    // "i" is pushed twice: the lower copy stays as setVariable's name, and the upper one is read,
    // incremented and becomes the value.
    a.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    a.jump("top").label("done");
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"0", "1", "2", "3", "4"}));
}

TEST(ScriptInterpreter, BranchesOutOfTheBlockEndIt) {
    ActionAssembler a;
    a.push("before").trace();
    // Because the target lies outside the block, reaching it ends the block without an error, so
    // "after" never traces.
    a.raw({0x99, 2, 0, 0x10, 0x00});  // jump far past the end
    a.push("after").trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), Lines{"before"});
}

TEST(ScriptInterpreter, ConstantPoolAndRegisters) {
    ActionAssembler a;
    a.constantPool({"greeting", "hello"});
    a.push(Pool{0}, Pool{1}).setVariable();
    // The Pop discards the copy StoreRegister leaves on the stack, and register 1 keeps the value
    // for the trace.
    a.push(Pool{0}).getVariable().storeRegister(1).op(ActionOp::Pop);
    a.push(Reg{1}).trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), Lines{"hello"});
}

TEST(ScriptInterpreter, PathsInSlashAndDotSyntax) {
    ScriptRun r(6);
    ClipHandle a = r.host.addClip(r.host.rootHandle(), "a");
    r.host.addClip(a, "b");
    ActionAssembler code(6);
    code.push("/a/b:v", 5).setVariable();
    code.push("a.b.v").getVariable().trace();
    code.push("_root.a.b.w", "dots").setVariable();
    code.push("/a/b:w").getVariable().trace();
    code.push("a/b").getVariable().op(ActionOp::TargetPath).trace();
    // setTarget makes "a/b" the scope for lookups, so "v" reads 5 and "../:up" writes up on the
    // parent clip a; setTarget("") returns to the starting clip before "a.up" reads the value
    // back.
    code.setTarget("a/b").push("v").getVariable().trace().push("../:up", 1).setVariable().setTarget("");
    code.push("a.up").getVariable().trace();
    EXPECT_EQ(r.run(code), (Lines{"5", "dots", "_level0.a.b", "5", "1"}));
}

TEST(ScriptInterpreter, IdentifiersAreCaseInsensitiveBelowSwf7) {
    for (int version : {6, 7}) {
        ScriptRun r(version);
        ActionAssembler a(version);
        a.push("Score", 10).setVariable().push("score").getVariable().trace();
        // Version 6 finds "Score" under "score", while version 7 treats the two spellings as
        // different names and reads undefined.
        EXPECT_EQ(r.run(a), Lines{version < 7 ? "10" : "undefined"}) << version;
    }
}

TEST(ScriptInterpreter, WithBlocksScopeLookups) {
    ActionAssembler a;
    a.push("o", 0).op(ActionOp::InitObject).setVariable();
    a.push("o").getVariable().push("x", 7).setMember();
    // Inside with, x resolves to o.x, so the trace sees 7 and the assignment writes 8 into o, as
    // the later getMember shows.
    a.push("o").getVariable().with([](ActionAssembler& b) { b.traceVariable("x"); b.push("x", 8).setVariable(); });
    a.push("o").getVariable().push("x").getMember().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"7", "8"}));
}

TEST(ScriptInterpreter, TryCatchFinallyAndThrowAcrossCalls) {
    ActionAssembler a;
    a.defineFunction("fail", {}, [](ActionAssembler& b) { b.push("boom").op(ActionOp::Throw); });
    ActionAssembler::Body finallyBody = [](ActionAssembler& b) { b.push("finally").trace(); };
    // The throw inside fail unwinds out of the call and skips "not here"; the thrown value lands
    // in e, and the finally body runs after the catch body.
    a.tryBlock(
        [](ActionAssembler& b) { b.push(0, "fail").callFunction().op(ActionOp::Pop).push("not here").trace(); },
        std::string("e"), [](ActionAssembler& b) { b.push("caught ").push("e").getVariable().op(ActionOp::Add2).trace(); },
        &finallyBody);
    // Catch into a register, no finally.
    a.tryBlock([](ActionAssembler& b) { b.push(42).op(ActionOp::Throw); }, uint8_t(2),
               [](ActionAssembler& b) { b.push(Reg{2}).trace(); });
    // An uncaught throw ends the script quietly.
    a.push("x").op(ActionOp::Throw).push("unreached").trace();
    ScriptRun r;
    // The last throw is never caught and adds no line, so three lines are expected.
    EXPECT_EQ(r.run(a), (Lines{"caught boom", "finally", "42"}));
}

TEST(ScriptInterpreter, FinallyRunsWhenTheTryBlockReturns) {
    ActionAssembler a;
    a.defineFunction("f", {}, [](ActionAssembler& b) {
        ActionAssembler::Body fin = [](ActionAssembler& c) { c.push("cleanup").trace(); };
        // Return inside the try still runs the finally body before f returns, and "after" is never
        // reached; the caller traces the returned value last.
        b.tryBlock([](ActionAssembler& c) { c.push("value").op(ActionOp::Return); }, std::nullopt,
                   [](ActionAssembler&) {}, &fin);
        b.push("after").trace();
    });
    a.push(0, "f").callFunction().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"cleanup", "value"}));
}

TEST(ScriptInterpreter, EnumerationListsNewestFirst) {
    ActionAssembler a;
    a.push("o", "a", 1, "b", 2, "c", 3, 3).op(ActionOp::InitObject).setVariable();
    a.push("o").op(ActionOp::Enumerate);
    // Enumerate leaves a null marker under the names. On each pass the top name is copied into
    // register 0 and compared with null, and Equals2 and ifTrue use it up, so the loop ends when
    // it reaches the marker.
    a.label("loop").storeRegister(0).push(Null{}).op(ActionOp::Equals2).ifTrue("done");
    a.push(Reg{0}).trace().jump("loop").label("done");
    ScriptRun r;
    // InitObject sets the last pair first; enumeration shows the newest property first.
    EXPECT_EQ(r.run(a), (Lines{"a", "b", "c"}));
}
