// Coercions and conversions: the coerce, convert, as and is instructions by
// AS3's rules, typed and optional parameters, rest and arguments, and the
// argument count check. Where JavaScript has the same conversion the expected
// text is what node gives (String(null), "0x10"|0, -1>>>0, Number("  12  ")).

#include <gtest/gtest.h>

#include <functional>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;

struct CoercionCase {
    const char* name;
    std::function<void(AbcAssembler&, AbcCode&)> code;  // leaves one value on the stack
    const char* expected;                               // its text, or a substring of the error
};

// Each case runs in a fresh assembler and run. The single value the case leaves is returned from
// the entry code.
void runCoercionCases(const std::vector<CoercionCase>& cases) {
    for (const CoercionCase& c : cases) {
        AbcAssembler a;
        as3test::As3Run run;
        AbcAssembler* assembler = &a;
        const RunResult r = run.runCode(a, [&](AbcCode& code) {
            c.code(*assembler, code);
            code.returnValue();
        });
        // The text is the returned value's text when the run succeeds and the error text when it
        // fails.
        const std::string text = run.text(r);
        // A successful value must match exactly, while an error needs only to contain the expected
        // text.
        if (r.ok) EXPECT_EQ(text, c.expected) << c.name;
        else EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << ": " << text;
    }
}

// Pushes `value`, applies `opcode`, then turns the result into "<typeof> <text>".
std::function<void(AbcAssembler&, AbcCode&)> convertedWith(uint8_t opcode, std::function<void(AbcCode&)> value) {
    // value and opcode are captured by copy because the closure is run after convertedWith has
    // returned.
    return [opcode, value](AbcAssembler&, AbcCode& c) {
        value(c);
        // Stack trace: converted value, then a copy. typeof the copy plus " " gives, for example,
        // "object ". swap then brings the converted value back to the top.
        c.op(opcode).dup().op(op::TypeOf).pushString(" ").op(op::Add).swap();
        // A null result prints as the word; the typeof shows it is not a string.
        c.op(op::ConvertS).op(op::Add);
    };
}

// The type test `is <type>` of a value, by the multiname of a public type name.
std::function<void(AbcAssembler&, AbcCode&)> isType(const std::string& type, std::function<void(AbcCode&)> value,
                                                   uint8_t opcode = op::IsType) {
    // type, value and opcode are copied into the closure for the same reason.
    return [type, value, opcode](AbcAssembler& a, AbcCode& c) {
        value(c);
        // istype and astype name the type by a multiname operand. The late forms take the class
        // from the stack, pushed here by getLex.
        if (opcode == op::IsType || opcode == op::AsType) c.op(opcode).u30(a.publicName(type));
        else c.getLex(type).op(opcode);
    };
}

}  // namespace

TEST(As3Coercions, ConvertAndCoerceInstructions) {
    runCoercionCases({
        {"convert_s of null is the word", convertedWith(op::ConvertS, [](AbcCode& c) { c.pushNull(); }), "string null"},
        {"coerce_s of null stays null", convertedWith(op::CoerceS, [](AbcCode& c) { c.pushNull(); }), "object null"},
        {"coerce_s of undefined is null", convertedWith(op::CoerceS, [](AbcCode& c) { c.pushUndefined(); }), "object null"},
        {"convert_s of undefined", convertedWith(op::ConvertS, [](AbcCode& c) { c.pushUndefined(); }), "string undefined"},
        {"convert_s of a large number", convertedWith(op::ConvertS, [](AbcCode& c) { c.pushDouble(1e21); }), "string 1e+21"},
        {"convert_s of a small one", convertedWith(op::ConvertS, [](AbcCode& c) { c.pushDouble(-1.5e-7); }), "string -1.5e-7"},
        {"convert_i of hex text", convertedWith(op::ConvertI, [](AbcCode& c) { c.pushString("0x10"); }), "number 16"},
        {"convert_i wraps", convertedWith(op::ConvertI, [](AbcCode& c) { c.pushDouble(4294967301.0); }), "number 5"},
        {"convert_u of -1", convertedWith(op::ConvertU, [](AbcCode& c) { c.pushByte(-1); }), "number 4294967295"},
        {"convert_d of padded text", convertedWith(op::ConvertD, [](AbcCode& c) { c.pushString("  12  "); }), "number 12"},
        {"convert_d of bad text", convertedWith(op::ConvertD, [](AbcCode& c) { c.pushString("1e3x"); }), "number NaN"},
        {"convert_b of the empty string", convertedWith(op::ConvertB, [](AbcCode& c) { c.pushString(""); }), "boolean false"},
        {"convert_b of \"0\"", convertedWith(op::ConvertB, [](AbcCode& c) { c.pushString("0"); }), "boolean true"},
        {"coerce_a changes nothing", convertedWith(op::CoerceA, [](AbcCode& c) { c.pushByte(3); }), "number 3"},
        {"coerce_o of undefined", convertedWith(op::CoerceO, [](AbcCode& c) { c.pushUndefined(); }), "object null"},
        {"convert_o of undefined", convertedWith(op::ConvertO, [](AbcCode& c) { c.pushUndefined(); }), "TypeError: Error #1009"},
        {"coerce to a class lets null pass", [](AbcAssembler& a, AbcCode& c) {
             // A class coercion lets null through as null.
             c.pushNull().op(op::Coerce).u30(a.publicName("Error"));
         }, "null"},
        {"coerce to a class refuses another type", [](AbcAssembler& a, AbcCode& c) {
             // A String is not an Error, so the coercion throws and names both types.
             c.pushString("text").op(op::Coerce).u30(a.publicName("Error"));
         }, "TypeError: Error #1034: Type Coercion failed: cannot convert String to Error."},
        {"coerce to int converts", [](AbcAssembler& a, AbcCode& c) { c.pushString("7.9").op(op::Coerce).u30(a.publicName("int")); }, "7"},
        {"coerce to String keeps null", [](AbcAssembler& a, AbcCode& c) {
             // typeof gives "object", which shows the result is null itself and not the text
             // "null".
             c.pushNull().op(op::Coerce).u30(a.publicName("String")).op(op::TypeOf);
         }, "object"},
        {"coerce to a type nobody defines", [](AbcAssembler& a, AbcCode& c) { c.pushNull().op(op::Coerce).u30(a.publicName("Nowhere")); },
         "VerifyError: Error #1014"},
    });
}

TEST(As3Coercions, IsAndAsFollowTheLanguageRules) {
    runCoercionCases({
        {"a Number that fits an int is an int", isType("int", [](AbcCode& c) { c.pushDouble(3.0); }), "true"},
        {"a fraction is not", isType("int", [](AbcCode& c) { c.pushDouble(3.5); }), "false"},
        {"2^31 is not an int", isType("int", [](AbcCode& c) { c.pushDouble(2147483648.0); }), "false"},
        {"but it is a uint", isType("uint", [](AbcCode& c) { c.pushDouble(2147483648.0); }), "true"},
        {"-1 is not a uint", isType("uint", [](AbcCode& c) { c.pushByte(-1); }), "false"},
        {"an int is a Number", isType("Number", [](AbcCode& c) { c.pushByte(5); }), "true"},
        {"a number is not a String", isType("String", [](AbcCode& c) { c.pushByte(5); }), "false"},
        {"null is not an Object", isType("Object", [](AbcCode& c) { c.pushNull(); }), "false"},
        {"an error is an Error", isType("Error", [](AbcCode& c) {
             // Builds a TypeError with the message "m". Being a subclass, it passes the test for
             // Error.
             c.findPropStrict("TypeError").pushString("m").op(op::ConstructProp).u30(c.abc().publicName("TypeError")).u30(1);
         }), "true"},
        {"istypelate with a class value", isType("String", [](AbcCode& c) { c.pushString("s"); }, op::IsTypeLate), "true"},
        {"istypelate with no class", [](AbcAssembler&, AbcCode& c) { c.pushByte(1).pushByte(2).op(op::IsTypeLate); },
         "TypeError: Error #1041"},
        {"as gives null for another type", isType("Number", [](AbcCode& c) { c.pushString("5"); }, op::AsType), "null"},
        {"as gives the value for its type", isType("int", [](AbcCode& c) { c.pushDouble(5.0); }, op::AsType), "5"},
        {"astypelate", isType("Boolean", [](AbcCode& c) { c.pushTrue(); }, op::AsTypeLate), "true"},
        {"String(null) and Number(\"\")", [](AbcAssembler&, AbcCode& c) {
             // String(null) gives the text "null".
             c.findPropStrict("String").pushNull().callProperty("String", 1);
             // Number("") gives 0, and Add appends it to the text: "null0".
             c.findPropStrict("Number").pushString("").callProperty("Number", 1).op(op::Add);
         }, "null0"},
    });
}

TEST(As3Coercions, ParametersTakeTheirTypesDefaultsAndCounts) {
    runCoercionCases({
        {"an int parameter converts; its default is a constant of the method", [](AbcAssembler& a, AbcCode& c) {
             // Options for a function with one int parameter that also has a default.
             swftest::AbcMethodOptions o;
             o.parameterTypes = {a.publicName("int")};
             // The default comes from an int constant of the file, 7.
             o.optionalValues = {{a.intConst(7), 0x03}};
             // Returns typeof the argument followed by the argument itself, so 3 gives "number3".
             const uint32_t f = a.method(o, [](AbcCode& m) { m.getLocal(1).dup().op(op::TypeOf).swap().op(op::Add).returnValue(); });
             // The function object is kept in local 1 for two calls.
             c.op(op::NewFunction).u30(f).setLocal(1);
             // "3.9" converts to int 3 on entry, giving "number3".
             c.getLocal(1).pushNull().pushString("3.9").op(op::Call).u30(1);
             // With no argument the default 7 is used, and Add joins the two results:
             // "number3number7".
             c.getLocal(1).pushNull().op(op::Call).u30(0).op(op::Add);
         }, "number3number7"},
        {"a class-typed parameter refuses another type", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t f = a.method({.parameterTypes = {a.publicName("Error")}}, [](AbcCode& m) { m.getLocal(1).returnValue(); });
             // An empty Array is passed where an Error is required.
             c.op(op::NewFunction).u30(f).pushNull().op(op::NewArray).u30(0).op(op::Call).u30(1);
         }, "TypeError: Error #1034: Type Coercion failed: cannot convert Array to Error."},
        {"too few arguments", [](AbcAssembler& a, AbcCode& c) {
             // Two required parameters and the name pair, which the error message uses.
             const uint32_t f = a.method({.parameterTypes = {0, 0}, .name = "pair"}, [](AbcCode& m) { m.getLocal(1).returnValue(); });
             c.op(op::NewFunction).u30(f).pushNull().pushByte(1).op(op::Call).u30(1);
         }, "ArgumentError: Error #1063: Argument count mismatch on pair(). Expected 2, got 1."},
        {"too many arguments", [](AbcAssembler& a, AbcCode& c) {
             // The function is unnamed, so the error calls it Function/<anonymous>.
             const uint32_t f = a.method({.parameterTypes = {0}}, [](AbcCode& m) { m.getLocal(1).returnValue(); });
             c.op(op::NewFunction).u30(f).pushNull().pushByte(1).pushByte(2).op(op::Call).u30(2);
         }, "ArgumentError: Error #1063: Argument count mismatch on Function/<anonymous>(). Expected 1, got 2."},
        {"arguments holds them all, and the callee", [](AbcAssembler& a, AbcCode& c) {
             // With the flags set here, local 2 holds the arguments object, and calls with more
             // arguments than parameters succeed.
             const uint32_t f = a.method({.parameterTypes = {0}, .flags = 0x01}, [](AbcCode& m) {
                 // length 3 plus the arguments object, which converts to "1,2,3", gives "31,2,3".
                 m.getLocal(2).getProperty("length").getLocal(2).op(op::Add);
                 // callee is compared strictly with the function stored as self, and the result,
                 // true, is appended.
                 m.getLocal(2).getProperty("callee").findPropStrict("self").getProperty("self").op(op::StrictEquals).op(op::Add);
                 m.returnValue();
             });
             // The function is stored as the property self of the global scope so that the body
             // can find it.
             c.op(op::GetGlobalScope).op(op::NewFunction).u30(f).setProperty("self");
             // Three arguments go to a one-parameter function. Here this is not an error, unlike
             // the too-many-arguments case.
             c.getLex("self").pushNull().pushByte(1).pushByte(2).pushByte(3).op(op::Call).u30(3);
         }, "31,2,3true"},
    });
}
