// The verifier: each kind of fault in a method body refused with its message,
// and the shapes of valid code (loops, switches, handlers, dead bytes) taken.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Opcodes.h"
#include "swf/avm2/Verifier.h"
#include "tests/support/AbcAssembler.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;

using BuildCode = std::function<void(AbcAssembler&, AbcCode&)>;

// The builder also receives the assembler so a case can add pool entries such as runtime names.
// `error` is a fragment expected somewhere in the verifier's message.
struct VerifierCase {
    const char* name;
    BuildCode code;
    const char* error;  // empty: the body must verify
    swftest::AbcBodyOptions body = {};
    swftest::AbcMethodOptions method = {};
};

// Builds one class, the case's method and a script that uses that method, then decodes the file
// and verifies only that method's body. A decode failure comes back as a failed result whose
// message starts with "decode: ", so it is reported like a verifier error.
VerifyResult verifyAssembled(const VerifierCase& c) {
    AbcAssembler a;
    // One class (on two native methods), so class index 0 is valid and 1 is not.
    a.addClass(a.publicName("C"), 0, 0, a.methodInfo({.flags = 0x20}), a.methodInfo({.flags = 0x20}));
    AbcAssembler* assembler = &a;
    const uint32_t m = a.method(c.method, [&](AbcCode& code) { c.code(*assembler, code); }, c.body);
    a.script(m);
    const AbcDecodeResult decoded = decodeAbc(a.bytes());
    if (!decoded.ok()) return {nullptr, "decode: " + decoded.error};
    const int32_t body = decoded.file->methods[m].body;
    return verifyBody(*decoded.file, uint32_t(body));
}

// An expected failure must both fail and contain the fragment. `find` means only part of the
// message needs to match.
void runVerifierCases(const std::vector<VerifierCase>& cases) {
    for (const VerifierCase& c : cases) {
        const VerifyResult r = verifyAssembled(c);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << r.error;
        } else {
            EXPECT_FALSE(r.ok()) << c.name;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        }
    }
}

// Scope depths are counted from `init` up to `maxScope`. For example, `bodyWith(2, 1, 3, 4)`
// starts at depth 3, so two pushscopes reach 5, which is above 4.
swftest::AbcBodyOptions bodyWith(uint32_t maxStack, uint32_t localCount, uint32_t init = 0, uint32_t maxScope = 4) {
    swftest::AbcBodyOptions o;
    o.maxStack = maxStack;
    o.localCount = localCount;
    o.initScopeDepth = init;
    o.maxScopeDepth = maxScope;
    return o;
}

}  // namespace

TEST(Verifier, EachKindOfFaultIsRefused) {
    // A handler receives the thrown value on its stack, so a maximum stack of 0 leaves it no room.
    swftest::AbcBodyOptions handlerWithoutStack = bodyWith(0, 1);
    handlerWithoutStack.exceptions = {{"a", "b", "h"}};
    // The range starts at "inside", which sits after pushshort's opcode byte and before its
    // operand.
    swftest::AbcBodyOptions rangeInsideInstruction = bodyWith(2, 1);
    rangeInsideInstruction.exceptions = {{"inside", "end", "end"}};
    // Jumps take three raw offset bytes: 50 lands past the code, and 0xF0 0xFF 0xFF (-16) lands
    // before its start. The class with index 1 does not exist, since only class 0 was added. The
    // lookupswitch case count of 2^20 is far beyond the few bytes of code. The stack case pushes
    // three values against a maximum of 2.
    runVerifierCases({
        {"unknown opcode", [](AbcAssembler&, AbcCode& c) { c.op(0xFF).returnVoid(); }, "unknown opcode 255"},
        {"operand past the end", [](AbcAssembler&, AbcCode& c) { c.op(op::PushInt); }, "run past the end"},
        {"branch outside the code",
         [](AbcAssembler&, AbcCode& c) { c.op(op::Jump).u8(50).u8(0).u8(0).returnVoid(); }, "outside the code"},
        {"branch backwards before the start",
         [](AbcAssembler&, AbcCode& c) { c.op(op::Jump).u8(0xF0).u8(0xFF).u8(0xFF).returnVoid(); },
         "outside the code"},
        {"code falls off its end", [](AbcAssembler&, AbcCode& c) { c.pushTrue().pop(); }, "falls off its end"},
        {"empty stack popped", [](AbcAssembler&, AbcCode& c) { c.pop().returnVoid(); }, "pop pops more"},
        {"binary operator on one value", [](AbcAssembler&, AbcCode& c) { c.pushByte(1).op(op::Add).returnValue(); },
         "add pops more"},
        {"stack above its maximum",
         [](AbcAssembler&, AbcCode& c) { c.pushByte(1).pushByte(2).pushByte(3).returnVoid(); },
         "exceeds the maximum stack 2", bodyWith(2, 1)},
        {"scope above its maximum",
         [](AbcAssembler&, AbcCode& c) { c.getLocal0().pushScope().getLocal0().pushScope().returnVoid(); },
         "exceeds the maximum scope depth", bodyWith(2, 1, 3, 4)},
        {"popscope on an empty scope stack", [](AbcAssembler&, AbcCode& c) { c.op(op::PopScope).returnVoid(); },
         "popscope on an empty scope stack"},
        {"getscopeobject beyond the scope stack",
         [](AbcAssembler&, AbcCode& c) { c.getLocal0().pushScope().op(op::GetScopeObject).u8(1).returnValue(); },
         "getscopeobject index beyond"},
        {"local beyond the count", [](AbcAssembler&, AbcCode& c) { c.getLocal(5).returnValue(); },
         "local 5 not below the local count 2", bodyWith(4, 2)},
        {"implied local beyond the count", [](AbcAssembler&, AbcCode& c) { c.pushNull().setLocal(3).returnVoid(); },
         "setlocal_3 beyond the local count 2", bodyWith(4, 2)},
        {"second hasnext2 register beyond the count",
         [](AbcAssembler&, AbcCode& c) { c.op(op::HasNext2).u30(1).u30(2).returnValue(); }, "local 2 not below",
         bodyWith(4, 2)},
        {"local count below the parameters", [](AbcAssembler&, AbcCode& c) { c.returnVoid(); },
         "too small for the parameters (4)", bodyWith(1, 3), {.parameterTypes = {0, 0}, .flags = 0x04}},
        {"multiname outside the pool", [](AbcAssembler&, AbcCode& c) { c.getLocal0().op(op::GetProperty).u30(999).returnValue(); },
         "multiname index 999"},
        {"multiname index 0", [](AbcAssembler&, AbcCode& c) { c.getLocal0().op(op::GetProperty).u30(0).returnValue(); },
         "multiname index 0"},
        {"type operand with runtime parts",
         [](AbcAssembler& a, AbcCode& c) { c.op(op::GetLex).u30(a.rtqnameL()).returnValue(); }, "has runtime parts"},
        {"runtime name parts missing from the stack",
         [](AbcAssembler& a, AbcCode& c) { c.getLocal0().op(op::GetProperty).u30(a.rtqnameL()).returnValue(); },
         "getproperty pops more"},
        {"string 0", [](AbcAssembler&, AbcCode& c) { c.op(op::PushString).u30(0).returnValue(); }, "string index 0"},
        {"int outside the pool", [](AbcAssembler&, AbcCode& c) { c.op(op::PushInt).u30(3).returnValue(); },
         "int index 3"},
        {"double outside the pool", [](AbcAssembler&, AbcCode& c) { c.op(op::PushDouble).u30(1).returnValue(); },
         "double index 1"},
        {"namespace outside the pool", [](AbcAssembler&, AbcCode& c) { c.op(op::PushNamespace).u30(40).returnValue(); },
         "namespace index 40"},
        {"method outside the file", [](AbcAssembler&, AbcCode& c) { c.op(op::NewFunction).u30(77).returnValue(); },
         "method index 77"},
        {"class outside the file", [](AbcAssembler&, AbcCode& c) { c.pushNull().op(op::NewClass).u30(1).returnValue(); },
         "class index 1"},
        {"catch without its handler", [](AbcAssembler&, AbcCode& c) { c.op(op::NewCatch).u30(0).returnValue(); },
         "exception index 0"},
        {"call with too few arguments on the stack",
         [](AbcAssembler&, AbcCode& c) { c.getLocal0().pushByte(1).callProperty("f", 3).returnValue(); },
         "callproperty pops more"},
        {"newobject with one value of a pair",
         [](AbcAssembler&, AbcCode& c) { c.pushString("k").op(op::NewObject).u30(1).returnValue(); },
         "newobject pops more"},
        {"paths meet with different depths",
         [](AbcAssembler&, AbcCode& c) {
             // The branch reaches "join" with an empty stack, while the fall-through path arrives
             // with the pushed 1.
             c.pushTrue().branch(op::IfTrue, "join").pushByte(1).label("join").returnVoid();
         },
         "paths meet with different stack or scope depths"},
        {"lookupswitch with more cases than the code",
         [](AbcAssembler&, AbcCode& c) { c.pushByte(0).op(op::LookupSwitch).u8(0).u8(0).u8(0).u30(1u << 20).returnVoid(); },
         "more cases than the code holds"},
        {"handler with no stack room",
         [](AbcAssembler&, AbcCode& c) { c.label("a").returnVoid().label("b").label("h").returnVoid(); },
         "handler needs a stack of at least one", handlerWithoutStack},
        {"exception range edge inside an instruction",
         [](AbcAssembler&, AbcCode& c) { c.op(op::PushShort).label("inside").u30(1000).pop().label("end").returnVoid(); },
         "exception range edge inside an instruction", rangeInsideInstruction},
    });
}

TEST(Verifier, BranchesIntoTheMiddleOfAnInstructionAreRefused) {
    // Written with raw offsets: the label machinery only names instruction starts.
    struct Case {
        const char* name;
        BuildCode code;
    };
    // Pushshort is one opcode byte followed by its operand. An iftrue offset of +1, counted from
    // the next instruction, therefore lands on the operand byte.
    const Case cases[] = {
        // pushtrue; iftrue +1 (into pushshort's operand); pushshort 300; pop; returnvoid
        {"branch", [](AbcAssembler&, AbcCode& c) { c.pushTrue().op(op::IfTrue).u8(1).u8(0).u8(0).pushShort(300).pop().returnVoid(); }},
        // pushbyte 0; lookupswitch (8 bytes, at offset 2) whose default is the
        // pushshort after it (+8) and whose only case is that pushshort's operand (+9).
        {"lookupswitch",
         [](AbcAssembler&, AbcCode& c) {
             // The lookupswitch is 8 bytes long: the opcode, a 3-byte default, a case count of 0
             // meaning one case, and that case's 3 bytes. Its offsets count from its own start, so
             // +8 is the pushshort and +9 is that pushshort's operand.
             c.pushByte(0).op(op::LookupSwitch).u8(8).u8(0).u8(0).u30(0).u8(9).u8(0).u8(0);
             c.pushShort(1000).pop().returnVoid();
         }},
    };
    for (const Case& c : cases) {
        // The "x" only marks the case as one expected to fail. The check below looks for its own
        // message fragment instead.
        const VerifyResult r = verifyAssembled({c.name, c.code, "x"});
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error.find("middle of an instruction"), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(Verifier, ValidShapesOfCodeAreTaken) {
    swftest::AbcBodyOptions withHandler = bodyWith(3, 2);
    withHandler.exceptions = {{"try", "tryEnd", "catch"}};
    runVerifierCases({
        {"counting loop",
         [](AbcAssembler&, AbcCode& c) {
             // Local 1 counts from 0 to 10. At most getlocal and pushbyte are on the stack
             // together, which fits the maximum of 2.
             c.pushByte(0).setLocal(1).label("top").getLocal(1).pushByte(10).branch(op::IfGe, "done");
             c.op(op::IncLocalI).u30(1).branch(op::Jump, "top").label("done").getLocal(1).returnValue();
         },
         "", bodyWith(2, 2)},
        {"lookupswitch with every target",
         [](AbcAssembler&, AbcCode& c) {
             // Each target ends in its own returnvalue, so no path falls into the next label.
             c.pushByte(1).lookupSwitch("d", {"a", "b"});
             c.label("a").pushByte(10).returnValue();
             c.label("b").pushByte(20).returnValue();
             c.label("d").pushByte(30).returnValue();
         },
         ""},
        {"try and catch",
         [](AbcAssembler&, AbcCode& c) {
             // The try range covers the push and the throw. The handler starts with the thrown
             // value on its stack and stores it in local 1.
             c.label("try").pushString("boom").op(op::Throw).label("tryEnd");
             c.label("catch").setLocal(1).getLocal(1).returnValue();
         },
         "", withHandler},
        {"runtime name parts on the stack",
         [](AbcAssembler& a, AbcCode& c) {
             // The runtime name takes both its namespace (here null) and its name from the stack.
             // Together with the object that makes three values, matching the maximum stack of 3.
             c.getLocal0().pushNull().pushString("n").op(op::GetProperty).u30(a.rtqnameL()).returnValue();
         },
         "", bodyWith(3, 1)},
        {"calls pop their arguments",
         [](AbcAssembler&, AbcCode& c) {
             // The stack peaks at three values: first the receiver and two arguments, then the
             // call result with "k" and 3. Newobject leaves 2 values and newarray leaves 1.
             c.getLocal0().pushByte(1).pushByte(2).callProperty("f", 2).pushString("k").pushByte(3);
             c.op(op::NewObject).u30(1).op(op::NewArray).u30(2).returnValue();
         },
         "", bodyWith(3, 1)},
        {"bytes no path reaches are not decoded",
         [](AbcAssembler&, AbcCode& c) {
             // The bytes after the unconditional jump are never reached, so the unknown opcode
             // 0xFF among them is never decoded or refused.
             c.branch(op::Jump, "go").op(0xFF).op(0x00).op(0xEE).label("go").returnVoid();
         },
         ""},
        {"scopes up to the maximum",
         [](AbcAssembler&, AbcCode& c) { c.getLocal0().pushScope().getLocal0().op(op::PushWith).op(op::PopScope).op(op::PopScope).returnVoid(); },
         "", bodyWith(1, 1, 1, 3)},
    });
}

TEST(Verifier, BranchTargetsBecomeInstructionIndices) {
    AbcAssembler a;
    const uint32_t m = a.method({}, [](AbcCode& c) {
        // Instruction indices: pushbyte 0, lookupswitch 1, pushbyte 2, returnvalue 3, and the jump
        // at 4.
        c.pushByte(0).lookupSwitch("d", {"a"}).label("a").pushByte(1).returnValue();  // 0 1 | 2 3
        c.label("d").branch(op::Jump, "a");                                         // 4
    });
    a.script(m);
    const AbcDecodeResult decoded = decodeAbc(a.bytes());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The method is the only one with a body, so its body index is 0.
    const VerifyResult r = verifyBody(*decoded.file, 0);
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& ins = r.code->instructions;
    ASSERT_EQ(ins.size(), 5u);
    EXPECT_EQ(ins[1].opcode, op::LookupSwitch);
    ASSERT_EQ(ins[1].switchCount, 2u);
    // Each switch's targets start at `switchBegin`, default first and then the cases. That is why
    // the count is 2 for a single case.
    EXPECT_EQ(r.code->switchTargets[ins[1].switchBegin], 4u);      // default
    EXPECT_EQ(r.code->switchTargets[ins[1].switchBegin + 1], 2u);  // case 0
    // The jump's target "a" is the pushbyte at index 2.
    EXPECT_EQ(ins[4].target, 2u);
}
