// Conversion rules by SWF version, as tables.

#include <cmath>
#include <gtest/gtest.h>

#include "swf/avm1/Conversions.h"
#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swf::avm1;
using namespace swftest;

TEST(ScriptConversions, NumbersPrintAsThePlayerPrintsThem) {
    struct Case { double value; const char* text; };
    // 0.1 + 0.2 and 1/3 show output rounded to 15 significant digits; exponent form starts at 1e15
    // and below 0.0001, and negative zero prints as 0.
    const Case cases[] = {
        {0, "0"}, {-0.0, "0"}, {1, "1"}, {-1, "-1"}, {0.5, "0.5"}, {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"}, {123456789012345, "123456789012345"}, {1e15, "1e+15"},
        {1e21, "1e+21"}, {1.5e-7, "1.5e-7"}, {0.0001, "0.0001"}, {0.00001, "1e-5"}, {-2.5e30, "-2.5e+30"},
        {std::nan(""), "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"}, {3.14159, "3.14159"},
        {100, "100"}, {1234.5678, "1234.5678"},
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf8(numberToString(c.value)), c.text) << c.text;
}

TEST(ScriptConversions, NumbersInOtherRadixes) {
    EXPECT_EQ(toUtf8(numberToString(255, 16)), "ff");
    EXPECT_EQ(toUtf8(numberToString(-255, 2)), "-11111111");
    // Radix 36 uses letters up to z for 35.
    EXPECT_EQ(toUtf8(numberToString(35, 36)), "z");
}

TEST(ScriptConversions, StringsToNumbersByVersion) {
    // -12345 marks expected NaN, which the loop checks with isnan since NaN never equals itself.
    struct Case { const char16_t* text; int version; double expected; };  // NaN expected: -12345
    // An empty string is 0 in version 6 but NaN in 7; leading whitespace is accepted in 7, and
    // trailing text such as "12abc" gives NaN.
    const Case cases[] = {
        {u"12", 6, 12}, {u"  12  ", 7, 12}, {u"0x1A", 6, 26}, {u"0X1a", 7, 26}, {u"1e3", 6, 1000},
        {u"-.5", 6, -0.5}, {u"", 6, 0}, {u"", 7, -12345}, {u"12abc", 6, -12345}, {u"abc", 5, -12345},
        {u"\t\n7", 7, 7}, {u"0xG", 7, -12345}, {u".", 7, -12345},
    };
    for (const Case& c : cases) {
        double v = stringToNumber(c.text, c.version);
        if (c.expected == -12345) EXPECT_TRUE(std::isnan(v)) << toUtf8(c.text) << " v" << c.version;
        else EXPECT_EQ(v, c.expected) << toUtf8(c.text) << " v" << c.version;
    }
    // The SWF 4 conversion gives 0 instead of NaN for text that is not a number.
    EXPECT_EQ(stringToNumberSwf4(u"abc"), 0);
}

TEST(ScriptConversions, StringsToBooleansByVersion) {
    struct Case { const char16_t* text; int version; bool expected; };
    // Below 7 a string goes through its number, so "abc" and "" are false and "2" true; from 7
    // non-empty strings such as "0" and "abc" are true.
    const Case cases[] = {
        {u"1", 6, true}, {u"0", 6, false}, {u"abc", 6, false}, {u"", 6, false}, {u"2", 5, true},
        {u"abc", 7, true}, {u"0", 7, true}, {u"", 7, false},
    };
    for (const Case& c : cases) EXPECT_EQ(stringToBoolean(c.text, c.version), c.expected) << toUtf8(c.text);
}

TEST(ScriptConversions, ValuesConvertByVersionInTheVm) {
    // undefined: "" and 0 below 7, "undefined" and NaN from 7 (seen through trace of concatenation).
    for (int version : {5, 6, 7, 8}) {
        ScriptRun r(version);
        ActionAssembler a(version);
        // "[" + undefined + "]" shows how undefined turns into a string.
        a.push("[").push(Undefined{}).op(ActionOp::Add2).push("]").op(ActionOp::Add2).trace();
        // undefined + 1 shows how it turns into a number: 0 below 7 gives 1, NaN from 7.
        a.push(Undefined{}, 1).op(ActionOp::Add2).trace();
        // A boolean joined to a string reads "true" in every version tried.
        a.push("x").push(true).op(ActionOp::Add2).trace();
        Lines expected = version < 7 ? Lines{"[]", "1", "xtrue"} : Lines{"[undefined]", "NaN", "xtrue"};
        EXPECT_EQ(r.run(a), expected) << "SWF " << version;
    }
}

TEST(ScriptConversions, StringComparisonUsesCodeUnits) {
    ScriptRun r;
    ActionAssembler a;
    a.push("B", "a").op(ActionOp::Less2).trace();       // 'B' (66) < 'a' (97)
    a.push("abc", "abd").op(ActionOp::Less2).trace();
    a.push("10", "9").op(ActionOp::Less2).trace();       // strings, not numbers
    a.push("10", 9).op(ActionOp::Less2).trace();         // a number: numeric
    // "x" becomes NaN, and a comparison with NaN gives undefined rather than false.
    a.push("x", 1).op(ActionOp::Less2).trace();          // NaN: undefined
    EXPECT_EQ(r.run(a), (Lines{"true", "true", "true", "false", "undefined"}));
}

TEST(ScriptConversions, TextDecodingByVersion) {
    std::string bytes = "\xE9\x80";  // Windows-1252: e-acute, euro sign
    // Version 5 reads the bytes as Windows-1252, one character per byte.
    EXPECT_EQ(decodeText(bytes, 5), std::u16string(u"\u00E9\u20AC"));
    // From version 6 the bytes are UTF-8, so two bytes make one character.
    EXPECT_EQ(decodeText("\xC3\xA9", 6), std::u16string(u"\u00E9"));
    // The four-byte character becomes a UTF-16 surrogate pair and converts back unchanged.
    EXPECT_EQ(toUtf8(fromUtf8("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");  // surrogate pair round trip
}
