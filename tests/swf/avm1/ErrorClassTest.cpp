// The Error class as scripts use it: thrown and caught, read, printed and
// extended by an AS2 class.

#include <gtest/gtest.h>

#include <functional>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using swf::avm1::FunctionFlag;

namespace {

// e = new Error(<args>) into variable "e".
void makeErrorInE(ActionAssembler& a, std::function<void(ActionAssembler&)> pushArgs, int argc) {
    a.push("e");
    pushArgs(a);
    a.push(argc, "Error").op(ActionOp::NewObject).setVariable();
}

void traceMemberOfE(ActionAssembler& a, const char* member) { a.push("e").getVariable().push(member).getMember().trace(); }

}  // namespace

TEST(ScriptErrorClass, InstancesCarryMessageNameAndPrintTheirMessage) {
    struct Case {
        const char* what;
        std::function<void(ActionAssembler&)> code;
        Lines expected;
    };
    const Case cases[] = {
        {"typeof", [](ActionAssembler& a) { a.push("Error").getVariable().op(ActionOp::TypeOf).trace(); },
         {"function"}},
        {"message given",
         [](ActionAssembler& a) {
             makeErrorInE(a, [](ActionAssembler& b) { b.push("bad"); }, 1);
             traceMemberOfE(a, "message");
             traceMemberOfE(a, "name");
             a.push(0, "e").getVariable().push("toString").callMethod().trace();
             a.push("").push("e").getVariable().op(ActionOp::Add2).trace();  // "" + e
         },
         {"bad", "Error", "bad", "bad"}},
        {"no message: the prototype's",
         [](ActionAssembler& a) {
             makeErrorInE(a, [](ActionAssembler&) {}, 0);
             traceMemberOfE(a, "message");
             a.push("e").getVariable().trace();
             // The default lives on the prototype, not on the instance.
             a.push("message", 1, "e").getVariable().push("hasOwnProperty").callMethod().trace();
         },
         {"Error", "Error", "false"}},
        {"undefined argument counts as none",
         [](ActionAssembler& a) {
             makeErrorInE(a, [](ActionAssembler& b) { b.push(Undefined{}); }, 1);
             traceMemberOfE(a, "message");
         },
         {"Error"}},
        {"a number message stays a number",
         [](ActionAssembler& a) {
             makeErrorInE(a, [](ActionAssembler& b) { b.push(42); }, 1);
             a.push("e").getVariable().push("message").getMember().op(ActionOp::TypeOf).trace();
             a.push("e").getVariable().trace();
         },
         {"number", "42"}},
        {"called without new",
         [](ActionAssembler& a) {
             a.push("e", "plain", 1, "Error").callFunction().setVariable();
             traceMemberOfE(a, "message");
             a.push("e").getVariable().push("Error").getVariable().op(ActionOp::InstanceOf).trace();
             // A call as a method of another object leaves that object alone.
             a.push("stray", 1, "_global").getVariable().push("Error").callMethod().op(ActionOp::Pop);
             a.push("_global").getVariable().push("message").getMember().op(ActionOp::TypeOf).trace();
         },
         {"plain", "true", "undefined"}},
        {"thrown and caught",
         [](ActionAssembler& a) {
             a.tryBlock(
                 [](ActionAssembler& t) {
                     t.push("bad", 1, "Error").op(ActionOp::NewObject).op(ActionOp::Throw);
                     t.push("unreached").trace();
                 },
                 std::string("e"),
                 [](ActionAssembler& c) {
                     traceMemberOfE(c, "message");
                     traceMemberOfE(c, "name");
                     c.push("e").getVariable().push("Error").getVariable().op(ActionOp::InstanceOf).trace();
                 });
         },
         {"bad", "Error", "true"}},
        {"a caught error in a register, rethrown and caught again",
         [](ActionAssembler& a) {
             a.tryBlock(
                 [](ActionAssembler& t) {
                     t.tryBlock([](ActionAssembler& u) { u.push("inner", 1, "Error").op(ActionOp::NewObject).op(ActionOp::Throw); },
                                uint8_t(1), [](ActionAssembler& c) { c.push(Reg{1}).op(ActionOp::Throw); });
                 },
                 std::string("e"), [](ActionAssembler& c) { c.push("e").getVariable().trace(); });
         },
         {"inner"}},
    };
    for (const Case& c : cases) {
        ActionAssembler a(8);
        c.code(a);
        ScriptRun r(8);
        EXPECT_EQ(r.run(a), c.expected) << c.what;
    }
}

// What an AS2 compiler makes of
//   class ParseError extends Error {
//       var name = "ParseError";
//       var line;
//       function ParseError(msg, line) { super(msg); this.line = line; }
//   }
//   try { throw new ParseError("unexpected end", 12); } catch (e) { ... }
TEST(ScriptErrorClass, AnAs2SubclassExtendsIt) {
    ActionAssembler a(8);
    a.push("_global").getVariable().push("ParseError");
    a.defineFunction2("", 3, FunctionFlag::PreloadThis | FunctionFlag::PreloadSuper | FunctionFlag::SuppressArguments,
                      {{0, "msg"}, {0, "line"}}, [](ActionAssembler& f) {
                          // super(msg): register 2 holds super, register 1 this.
                          f.push("msg").getVariable().push(1, Reg{2}, Undefined{}).callMethod().op(ActionOp::Pop);
                          f.push(Reg{1}, "line").push("line").getVariable().setMember();
                      });
    a.setMember();
    a.push("ParseError").getVariable().push("Error").getVariable().op(ActionOp::Extends);
    a.push("ParseError").getVariable().push("prototype").getMember().push("name", "ParseError").setMember();
    a.tryBlock(
        [](ActionAssembler& t) { t.push(12, "unexpected end", 2, "ParseError").op(ActionOp::NewObject).op(ActionOp::Throw); },
        std::string("e"),
        [](ActionAssembler& c) {
            traceMemberOfE(c, "message");
            traceMemberOfE(c, "name");
            traceMemberOfE(c, "line");
            c.push("e").getVariable().trace();  // toString, inherited from Error
            c.push("e").getVariable().push("Error").getVariable().op(ActionOp::InstanceOf).trace();
            c.push("e").getVariable().push("ParseError").getVariable().op(ActionOp::InstanceOf).trace();
        });
    ScriptRun r(8);
    EXPECT_EQ(r.run(a), (Lines{"unexpected end", "ParseError", "12", "unexpected end", "true", "true"}));
}

// try { throw new Error("bad"); } catch (e) { trace(e.message); } with every
// byte written out from the action formats, checking our assembler and decoder
// against the definition rather than against each other.
TEST(ScriptErrorClass, ThrownFromHandWrittenActions) {
    const std::vector<uint8_t> code = {
        // Try (0x8F), 9 bytes: flags 0x01 (a catch block, caught into a named variable),
        // try size 22, catch size 21, finally size 0, catch name "e".
        0x8F, 0x09, 0x00, 0x01, 22, 0x00, 21, 0x00, 0x00, 0x00, 'e', 0x00,
        // try: Push (0x96) of "bad" (type 0), 1 (type 7, 32-bit), "Error"; 17 bytes of items.
        0x96, 17, 0x00, 0x00, 'b', 'a', 'd', 0x00, 0x07, 0x01, 0x00, 0x00, 0x00,
        0x00, 'E', 'r', 'r', 'o', 'r', 0x00,
        0x40,  // NewObject
        0x2A,  // Throw
        // catch: Push "e", GetVariable (0x1C), Push "message", GetMember (0x4E), Trace (0x26).
        0x96, 0x03, 0x00, 0x00, 'e', 0x00, 0x1C,
        0x96, 0x09, 0x00, 0x00, 'm', 'e', 's', 's', 'a', 'g', 'e', 0x00, 0x4E, 0x26,
        // after the statement: Push "done", Trace; End.
        0x96, 0x06, 0x00, 0x00, 'd', 'o', 'n', 'e', 0x00, 0x26, 0x00};
    ScriptRun r(7);
    EXPECT_EQ(r.run(code), (Lines{"bad", "done"}));
}
