// TextFormat: constructor argument order, unset fields, getTextExtent.

#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class TextFormatTest : public ClassTest {};

// Thirteen numbered arguments, 100 to 112, must land in the fields in this order.
TEST_F(TextFormatTest, ConstructorArgumentsFillTheFieldsInOrder) {
    const char* order[] = {"font", "size", "color", "bold", "italic", "underline", "url",
                           "target", "align", "leftMargin", "rightMargin", "indent", "leading"};
    std::vector<Value> args;
    for (int i = 0; i < 13; ++i) args.push_back(num(i + 100));
    Value tf = vm.construct(global("TextFormat"), args);
    vm.extraRoots.push_back(tf);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(vm.toNumber(get(tf, order[i])), i + 100) << order[i];
    // Fields not given are null (not undefined), the others too.
    Value empty = make("TextFormat", {str("Arial")});
    EXPECT_EQ(text(get(empty, "font")), "Arial");
    for (const char* name : {"size", "color", "leading", "blockIndent", "bullet", "tabStops", "letterSpacing"})
        EXPECT_TRUE(get(empty, name).isNull()) << name;
}

// At size 20, half an em is 10 per character, so "abcd" is 40 wide. The line height is 23, with
// ascent 18 plus descent 5, and the field adds 4 to each side: 44 by 27.
TEST_F(TextFormatTest, TextExtentEstimatesWithoutHostFonts) {
    Value tf = make("TextFormat", {str("_sans"), num(20)});
    Value e = call(tf, "getTextExtent", {str("abcd")});
    EXPECT_EQ(vm.toNumber(get(e, "width")), 40);  // half an em per character
    EXPECT_EQ(vm.toNumber(get(e, "height")), 23);
    EXPECT_EQ(vm.toNumber(get(e, "textFieldWidth")), 44);
    EXPECT_EQ(vm.toNumber(get(e, "textFieldHeight")), 27);
    EXPECT_EQ(vm.toNumber(get(e, "ascent")), 18);
    EXPECT_EQ(vm.toNumber(get(e, "descent")), 5);
    // Wrapped at a width: more lines, no wider than asked.
    Value wrapped = call(tf, "getTextExtent", {str("abcdefghij"), num(50)});
    EXPECT_EQ(vm.toNumber(get(wrapped, "width")), 50);
    EXPECT_EQ(vm.toNumber(get(wrapped, "height")), 46);
    EXPECT_TRUE(call(tf, "getTextExtent").isUndefined());
}

// The capabilities are fixed values, and the version in serverString is URL-encoded, with spaces
// as %20 and commas as %2C. useCodepage starts false and can be set, and allowDomain returns true.
TEST_F(TextFormatTest, SystemCapabilitiesDescribeThisPlayer) {
    Value system = global("System");
    Value caps = get(system, "capabilities");
    EXPECT_EQ(text(get(caps, "os")), "Linux");
    EXPECT_EQ(text(get(caps, "version")), text(global("$version")));
    EXPECT_EQ(text(get(caps, "playerType")), "StandAlone");
    EXPECT_EQ(vm.toNumber(get(caps, "screenResolutionX")), 1280);
    EXPECT_EQ(vm.toNumber(get(caps, "screenResolutionY")), 800);
    EXPECT_TRUE(vm.toBoolean(get(caps, "hasAudio")));
    EXPECT_FALSE(vm.toBoolean(get(caps, "hasPrinting")));
    std::string server = text(get(caps, "serverString"));
    EXPECT_NE(server.find("OS=Linux"), std::string::npos) << server;
    EXPECT_NE(server.find("R=1280x800"), std::string::npos) << server;
    EXPECT_NE(server.find("V=LNX%2010%2C0%2C0%2C0"), std::string::npos) << server;
    EXPECT_FALSE(vm.toBoolean(get(system, "useCodepage")));
    set(system, "useCodepage", Value::boolean(true));
    EXPECT_TRUE(vm.toBoolean(get(system, "useCodepage")));
    EXPECT_TRUE(vm.toBoolean(call(get(system, "security"), "allowDomain", {str("example.org")})));
}

}  // namespace
}  // namespace swftest
