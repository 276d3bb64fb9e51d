// Color: the clip's colour transform through the host.

#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class ColorTest : public ClassTest {
protected:
    Value box() { return Value::object(vm.clipObject(BuiltinsTestHost::kChild)); }
    // The map's operator[] default-constructs a transform the first time a clip id is read.
    HostColorTransform& boxTransform() { return host.transforms[BuiltinsTestHost::kChild.id]; }
};

TEST_F(ColorTest, SetRgbReplacesTheColourAndKeepsAlpha) {
    // Alpha values set beforehand must survive setRGB.
    boxTransform().aa = 50;
    boxTransform().ab = 10;
    Value c = make("Color", {box()});
    // 0x336699 splits into offsets 0x33, 0x66 and 0x99, with the colour multipliers set to zero.
    call(c, "setRGB", {num(0x336699)});
    const HostColorTransform& t = boxTransform();
    EXPECT_EQ(t.ra, 0);
    EXPECT_EQ(t.ga, 0);
    EXPECT_EQ(t.ba, 0);
    EXPECT_EQ(t.rb, 0x33);
    EXPECT_EQ(t.gb, 0x66);
    EXPECT_EQ(t.bb, 0x99);
    EXPECT_EQ(t.aa, 50);
    EXPECT_EQ(t.ab, 10);
    // getRGB rebuilds the number from the three offsets.
    EXPECT_EQ(vm.toNumber(call(c, "getRGB")), 0x336699);
}

TEST_F(ColorTest, TransformsChangeOnlyTheFieldsGiven) {
    Value c = make("Color", {str("box")});  // a path works as well as the clip
    Value change = Value::object(vm.newObject());
    set(change, "ra", num(50));
    set(change, "bb", num(-255));
    set(change, "aa", num(30));
    call(c, "setTransform", {change});
    const HostColorTransform& t = boxTransform();
    EXPECT_EQ(t.ra, 50);
    EXPECT_EQ(t.bb, -255);
    EXPECT_EQ(t.aa, 30);
    // Fields not named keep the default transform's values: 100 for multipliers and 0 for offsets.
    EXPECT_EQ(t.ga, 100);  // untouched
    EXPECT_EQ(t.rb, 0);
    Value read = call(c, "getTransform");
    const std::pair<const char*, double> expected[] = {{"ra", 50}, {"rb", 0},    {"ga", 100}, {"gb", 0},
                                                       {"ba", 100}, {"bb", -255}, {"aa", 30},  {"ab", 0}};
    // getTransform returns all eight fields, the untouched ones included.
    for (const auto& [name, value] : expected) EXPECT_EQ(vm.toNumber(get(read, name)), value) << name;
}

TEST_F(ColorTest, WithoutALiveTargetNothingHappens) {
    Value c = make("Color", {str("nowhere")});
    call(c, "setRGB", {num(0xFF0000)});
    EXPECT_TRUE(call(c, "getRGB").isUndefined());
    EXPECT_TRUE(call(c, "getTransform").isUndefined());
    // Both host accessors index the map, so an empty map shows neither was called.
    EXPECT_TRUE(host.transforms.empty());
}

}  // namespace
}  // namespace swftest
