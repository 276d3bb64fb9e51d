// Values, arithmetic, conversions and comparisons in running code. The
// expected texts are what JavaScript gives for the same expressions (checked
// with node), where the two languages agree; int and uint rows follow AS3.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;

// A single case: `code` leaves one value, the runner appends `returnvalue`, and `expected` is
// compared with `As3Run::text` of the result. A failed run therefore has to be written as "error:
// " followed by the message.
struct ValueCase {
    const char* name;
    std::function<void(AbcCode&)> code;  // leaves one value on the stack
    const char* expected;                // the value as a string
};

// Each case gets a fresh assembler and machine, so no state carries over between cases. The code
// runs as the entry script's body, after `runCode` has pushed `this` as its scope.
void runValueCases(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        AbcAssembler a;
        as3test::As3Run run;
        const RunResult r = run.runCode(a, [&](AbcCode& code) {
            c.code(code);
            code.returnValue();
        });
        // The case name goes into the failure message so a failing row can be identified.
        EXPECT_EQ(run.text(r), c.expected) << c.name;
    }
}

}  // namespace

// Calls `numberToString` directly, with no machine involved.
TEST(As3Values, NumbersPrintInTheShortestFormThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    // 1e20 prints all 21 digits while 1e21 switches to exponent form. Likewise 0.000001 stays
    // decimal while 1e-7 does not. In 123456789012345680000, the digits beyond the 17 significant
    // ones print as zeros.
    const Case cases[] = {
        {0.1 + 0.2, "0.30000000000000004"}, {1e21, "1e+21"}, {1e-7, "1e-7"}, {0.000001, "0.000001"},
        {123456789012345680000.0, "123456789012345680000"}, {-0.0, "0"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {100, "100"}, {1.0 / 3, "0.3333333333333333"},
        {-1.5e-10, "-1.5e-10"}, {9007199254740994.0, "9007199254740994"}, {123e-20, "1.23e-18"},
        {1e20, "100000000000000000000"}, {12345.6789, "12345.6789"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {-INFINITY, "-Infinity"},
    };
    // The expected text is streamed on failure so the failing row is named.
    for (const Case& c : cases) EXPECT_EQ(numberToString(c.value), c.text) << c.text;
}

TEST(As3Values, StringsReadAsNumericLiterals) {
    struct Case {
        const char* text;
        double value;  // NaN: not a number
    };
    // The empty string reads as 0, and surrounding white space, including \r, is ignored. "1." and
    // ".5" are accepted. A sign separated by a space, an exponent with no digits, "0x" with no
    // digits, or a comma each give NaN.
    const Case cases[] = {
        {" 12 ", 12}, {"0x10", 16}, {"abc", NAN}, {"", 0}, {"1e3", 1000}, {"-Infinity", -INFINITY},
        {"1.", 1}, {".5", 0.5}, {"+5", 5}, {"- 5", NAN}, {"1e", NAN}, {"\t\n7\r", 7}, {"0x", NAN}, {"1,5", NAN},
    };
    for (const Case& c : cases) {
        const double d = stringToNumber(c.text);
        // NaN never equals itself, so EXPECT_EQ cannot check it and `isnan` is used instead.
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(d)) << c.text;
        else EXPECT_EQ(d, c.value) << c.text;
    }
}

TEST(As3Values, ArithmeticFollowsTheLanguage) {
    // Generic `add` of 2147483647 and 1 gives 2147483648 as a Number, while `add_i` wraps it to
    // -2^31. `multiply_i` of 65536 by 65536 is 2^32, which wraps to 0. Modulo takes the dividend's
    // sign (7 % -3 = 1, -7 % 3 = -1). A shift count of 33 is masked to 1, and 4294967301 is 2^32 +
    // 5, so ToInt32 gives 5.
    runValueCases({
        {"int sum", [](AbcCode& c) { c.pushByte(2).pushByte(3).op(op::Add); }, "5"},
        {"int sum leaves the int range", [](AbcCode& c) { c.pushInt(2147483647).pushByte(1).op(op::Add); }, "2147483648"},
        {"add_i wraps", [](AbcCode& c) { c.pushInt(2147483647).pushByte(1).op(op::AddI); }, "-2147483648"},
        {"multiply_i wraps", [](AbcCode& c) { c.pushInt(65536).pushInt(65536).op(op::MultiplyI); }, "0"},
        {"string and number", [](AbcCode& c) { c.pushString("a").pushByte(1).op(op::Add); }, "a1"},
        {"number and string", [](AbcCode& c) { c.pushByte(1).pushString("a").op(op::Add); }, "1a"},
        {"null plus one", [](AbcCode& c) { c.pushNull().pushByte(1).op(op::Add); }, "1"},
        {"undefined plus one", [](AbcCode& c) { c.pushUndefined().pushByte(1).op(op::Add); }, "NaN"},
        {"true plus one", [](AbcCode& c) { c.pushTrue().pushByte(1).op(op::Add); }, "2"},
        {"tenths", [](AbcCode& c) { c.pushDouble(0.1).pushDouble(0.2).op(op::Add); }, "0.30000000000000004"},
        {"division", [](AbcCode& c) { c.pushByte(7).pushByte(2).op(op::Divide); }, "3.5"},
        {"division by zero", [](AbcCode& c) { c.pushByte(1).pushByte(0).op(op::Divide); }, "Infinity"},
        {"modulo by a negative", [](AbcCode& c) { c.pushByte(7).pushByte(-3).op(op::Modulo); }, "1"},
        {"modulo of a negative", [](AbcCode& c) { c.pushByte(-7).pushByte(3).op(op::Modulo); }, "-1"},
        {"modulo of a fraction", [](AbcCode& c) { c.pushDouble(5.5).pushByte(2).op(op::Modulo); }, "1.5"},
        {"subtract strings", [](AbcCode& c) { c.pushString("10").pushString("4").op(op::Subtract); }, "6"},
        {"negate", [](AbcCode& c) { c.pushByte(5).op(op::Negate); }, "-5"},
        {"negate_i of the int minimum", [](AbcCode& c) { c.pushInt(INT32_MIN).op(op::NegateI); }, "-2147483648"},
        {"increment a string", [](AbcCode& c) { c.pushString("41").op(op::Increment); }, "42"},
        {"unsigned shift of -1", [](AbcCode& c) { c.pushByte(-1).pushByte(0).op(op::URShift); }, "4294967295"},
        {"shift counts mod 32", [](AbcCode& c) { c.pushByte(1).pushByte(33).op(op::LShift); }, "2"},
        {"arithmetic shift", [](AbcCode& c) { c.pushByte(-8).pushByte(1).op(op::RShift); }, "-4"},
        {"bitnot", [](AbcCode& c) { c.pushByte(5).op(op::BitNot); }, "-6"},
        {"bits of a large number", [](AbcCode& c) { c.pushDouble(4294967301.0).pushByte(0).op(op::BitOr); }, "5"},
    });
}

TEST(As3Values, ConversionsAndTypes) {
    // `convert_i` truncates toward zero, so -2.9 gives -2, and NaN gives 0. `sxi8` of 200 keeps
    // its low byte 0xC8, whose top bit is set, giving 200 - 256 = -56; `sxi16` of 40000 gives
    // 40000 - 65536 = -25536. `coerce_s` leaves null as null, so typeof says "object", where
    // `convert_s` would give "null". A null element joins as empty text.
    runValueCases({
        {"convert_i wraps modulo 2^32", [](AbcCode& c) { c.pushDouble(4294967296.0 + 5).op(op::ConvertI); }, "5"},
        {"convert_i of NaN", [](AbcCode& c) { c.pushNaN().op(op::ConvertI); }, "0"},
        {"convert_i truncates", [](AbcCode& c) { c.pushDouble(-2.9).op(op::ConvertI); }, "-2"},
        {"convert_u of -1", [](AbcCode& c) { c.pushByte(-1).op(op::ConvertU); }, "4294967295"},
        {"convert_i of hex text", [](AbcCode& c) { c.pushString("0x10").op(op::ConvertI); }, "16"},
        {"convert_d of text", [](AbcCode& c) { c.pushString(" 2.5 ").op(op::ConvertD); }, "2.5"},
        {"convert_b of an empty string", [](AbcCode& c) { c.pushString("").op(op::ConvertB); }, "false"},
        {"convert_b of NaN", [](AbcCode& c) { c.pushNaN().op(op::ConvertB); }, "false"},
        {"convert_b of \"0\"", [](AbcCode& c) { c.pushString("0").op(op::ConvertB); }, "true"},
        {"String(null)", [](AbcCode& c) { c.pushNull().op(op::ConvertS); }, "null"},
        {"String(undefined)", [](AbcCode& c) { c.pushUndefined().op(op::ConvertS); }, "undefined"},
        {"coerce_s keeps null", [](AbcCode& c) { c.pushNull().op(op::CoerceS).op(op::TypeOf); }, "object"},
        {"sign extension of one bit", [](AbcCode& c) { c.pushByte(3).op(op::Sxi1); }, "-1"},
        {"sign extension of a byte", [](AbcCode& c) { c.pushShort(200).op(op::Sxi8); }, "-56"},
        {"sign extension of 16 bits", [](AbcCode& c) { c.pushInt(40000).op(op::Sxi16); }, "-25536"},
        {"pushshort is signed", [](AbcCode& c) { c.pushShort(-300); }, "-300"},
        {"typeof a number", [](AbcCode& c) { c.pushDouble(1.5).op(op::TypeOf); }, "number"},
        {"typeof a uint", [](AbcCode& c) { c.pushUInt(4000000000u).op(op::TypeOf); }, "number"},
        {"typeof undefined", [](AbcCode& c) { c.pushUndefined().op(op::TypeOf); }, "undefined"},
        {"typeof an object", [](AbcCode& c) { c.op(op::NewObject).u30(0).op(op::TypeOf); }, "object"},
        {"typeof a function", [](AbcCode& c) { c.findPropStrict("trace").getProperty("trace").op(op::TypeOf); }, "function"},
        {"an array as text", [](AbcCode& c) { c.pushByte(1).pushNull().pushString("x").op(op::NewArray).u30(3); }, "1,,x"},
        {"an object as text", [](AbcCode& c) { c.op(op::NewObject).u30(0).op(op::ConvertS); }, "[object Object]"},
        {"uint beyond int", [](AbcCode& c) { c.pushUInt(4000000000u); }, "4000000000"},
    });
}

TEST(As3Values, Comparisons) {
    // Two strings compare by character code, so "10" < "9". A number and a string compare as
    // numbers, so 10 < 9 is false. Any comparison with NaN is false in both directions. An int 1
    // and a Number 1.0 are strictly equal because both are numbers.
    runValueCases({
        {"strings compare by characters", [](AbcCode& c) { c.pushString("10").pushString("9").op(op::LessThan); }, "true"},
        {"number and string compare as numbers", [](AbcCode& c) { c.pushByte(10).pushString("9").op(op::LessThan); }, "false"},
        {"NaN is not less", [](AbcCode& c) { c.pushNaN().pushByte(1).op(op::LessThan); }, "false"},
        {"NaN is not greater or equal", [](AbcCode& c) { c.pushNaN().pushByte(1).op(op::GreaterEquals); }, "false"},
        {"less or equal", [](AbcCode& c) { c.pushByte(2).pushByte(2).op(op::LessEquals); }, "true"},
        {"greater", [](AbcCode& c) { c.pushDouble(2.5).pushByte(2).op(op::GreaterThan); }, "true"},
        {"text equals number", [](AbcCode& c) { c.pushString("1").pushByte(1).op(op::Equals); }, "true"},
        {"null equals undefined", [](AbcCode& c) { c.pushNull().pushUndefined().op(op::Equals); }, "true"},
        {"null is not strictly undefined", [](AbcCode& c) { c.pushNull().pushUndefined().op(op::StrictEquals); }, "false"},
        {"int strictly equals Number", [](AbcCode& c) { c.pushByte(1).pushDouble(1.0).op(op::StrictEquals); }, "true"},
        {"text is not strictly a number", [](AbcCode& c) { c.pushString("1").pushByte(1).op(op::StrictEquals); }, "false"},
        {"NaN is not itself", [](AbcCode& c) { c.pushNaN().pushNaN().op(op::Equals); }, "false"},
        {"objects by identity", [](AbcCode& c) { c.op(op::NewObject).u30(0).dup().op(op::StrictEquals); }, "true"},
        {"two objects differ", [](AbcCode& c) { c.op(op::NewObject).u30(0).op(op::NewObject).u30(0).op(op::Equals); }, "false"},
        {"true equals 1", [](AbcCode& c) { c.pushTrue().pushByte(1).op(op::Equals); }, "true"},
        {"not", [](AbcCode& c) { c.pushString("x").op(op::Not); }, "false"},
    });
}

TEST(As3Values, XmlEscapesAndInstructionsWithoutTheirObjects) {
    // Element escaping turns < > & into entities but keeps quotes and newlines. Attribute escaping
    // also escapes quotes and \n \r \t as character references, yet leaves > as it is. `li8` with
    // no byte array raises RangeError #1506, and `checkfilter` on a number raises TypeError #1123.
    // `dxns` only sets a namespace, so the pushed 4 is the result.
    runValueCases({
        {"element text", [](AbcCode& c) { c.pushString("a<b>&\"c\"\n").op(op::EscXElem); }, "a&lt;b&gt;&amp;\"c\"\n"},
        {"attribute value", [](AbcCode& c) { c.pushString("a<b>&\"c\"\n\r\t").op(op::EscXAttr); },
         "a&lt;b>&amp;&quot;c&quot;&#xA;&#xD;&#x9;"},
        {"a number as element text", [](AbcCode& c) { c.pushDouble(2.5).op(op::EscXElem); }, "2.5"},
        {"dxns has no effect on values", [](AbcCode& c) { c.op(op::Dxns).u30(c.abc().string("urn:x")).pushByte(4); }, "4"},
        {"fast memory without its byte array", [](AbcCode& c) { c.pushByte(0).op(op::Li8); },
         "error: uncaught RangeError: Error #1506: The specified range is invalid."},
        {"the filter operator on a non-XML value", [](AbcCode& c) { c.pushByte(0).op(op::CheckFilter); },
         "error: uncaught TypeError: Error #1123: Filter operator not supported on type number."},
    });
}
