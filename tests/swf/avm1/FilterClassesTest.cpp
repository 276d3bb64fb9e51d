// The gradient glow, gradient bevel and convolution filter classes, and the
// BitmapFilter prototype every filter class shares: defaults, the array-valued
// properties (copied and clamped), clone(), and the way through a clip's
// `filters` to the display list's filters and back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "tests/support/FilterFieldTools.h"
#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class FilterClassTest : public ClassTest {
protected:
    // A script array of numbers, kept alive for the test.
    Value numbers(std::initializer_list<double> items) {
        // The array is pushed onto vm.extraRoots because it is handed to later calls such as make
        // and set, which allocate and could otherwise collect an array that nothing in the script
        // refers to yet.
        ArrayObject* a = vm.newArray();
        for (double x : items) a->items.push_back(num(x));
        vm.extraRoots.push_back(Value::object(a));
        return Value::object(a);
    }
    // Same as numbers, but takes Values as they are, so it can hold filter objects for a clip's
    // `filters` list; rooted for the same reason.
    Value list(std::initializer_list<Value> items) {
        ArrayObject* a = vm.newArray();
        a->items.assign(items.begin(), items.end());
        vm.extraRoots.push_back(Value::object(a));
        return Value::object(a);
    }
    // Script object of the host's child clip; setting its `filters` lands in host.filterLists
    // under BuiltinsTestHost::kChild.id, and reading it builds script objects from that list.
    Value box() { return Value::object(vm.clipObject(BuiltinsTestHost::kChild)); }
    // Checks against the constructor of that name on the global object, so a class that is missing
    // makes the check fail rather than crash.
    bool isA(Value v, const char* className) { return vm.instanceOf(v, global(className)); }

    // new GradientGlowFilter(6, 90, [red, blue], [0.2, 1], [0, 255], 3, 2, 1.5, 2, "outer", true)
    Value sampleGradientGlow() {
        // Every argument differs from the class default (distance 6 against 4, angle 90 against
        // 45, type "outer" against "inner", knockout true), so a dropped or swapped argument shows
        // up in a read-back.
        return make("GradientGlowFilter", {num(6), num(90), numbers({0xFF0000, 0x0000FF}), numbers({0.2, 1}),
                                           numbers({0, 255}), num(3), num(2), num(1.5), num(2), str("outer"),
                                           Value::boolean(true)});
    }
    // new ConvolutionFilter(3, 2, [1, 2, 3, 4, 5], 4, 10, false, false, 0x336699, 0.6): one weight short.
    Value sampleConvolution() {
        // matrixX 3 by matrixY 2 asks for 6 weights and only 5 are given; the sixth reads back as
        // 0. The colour 0x336699 reads as 3368601 in decimal.
        return make("ConvolutionFilter", {num(3), num(2), numbers({1, 2, 3, 4, 5}), num(4), num(10),
                                          Value::boolean(false), Value::boolean(false), num(0x336699), num(0.6)});
    }
};

// Each case builds a fresh instance with no arguments and reads one property through text(), so
// array-valued properties compare as their joined items and read empty when no items are set.
TEST_F(FilterClassTest, ConstructedWithoutArgumentsTheDefaultsShow) {
    struct Case {
        const char* className;
        const char* property;
        const char* reads;
    };
    const Case cases[] = {
        {"GradientGlowFilter", "distance", "4"},   {"GradientGlowFilter", "angle", "45"},
        {"GradientGlowFilter", "colors", ""},      {"GradientGlowFilter", "alphas", ""},
        {"GradientGlowFilter", "ratios", ""},      {"GradientGlowFilter", "blurX", "4"},
        {"GradientGlowFilter", "blurY", "4"},      {"GradientGlowFilter", "strength", "1"},
        {"GradientGlowFilter", "quality", "1"},    {"GradientGlowFilter", "type", "inner"},
        {"GradientGlowFilter", "knockout", "false"},
        {"GradientBevelFilter", "distance", "4"},  {"GradientBevelFilter", "colors", ""},
        {"GradientBevelFilter", "type", "inner"},  {"GradientBevelFilter", "knockout", "false"},
        {"ConvolutionFilter", "matrixX", "0"},     {"ConvolutionFilter", "matrixY", "0"},
        {"ConvolutionFilter", "matrix", ""},       {"ConvolutionFilter", "divisor", "1"},
        {"ConvolutionFilter", "bias", "0"},        {"ConvolutionFilter", "preserveAlpha", "true"},
        {"ConvolutionFilter", "clamp", "true"},    {"ConvolutionFilter", "color", "0"},
        {"ConvolutionFilter", "alpha", "0"},
    };
    for (const Case& c : cases) {
        // A fresh instance per case, so no case can see a change made by another.
        Value f = make(c.className);
        EXPECT_EQ(text(get(f, c.property)), c.reads) << c.className << "." << c.property;
        EXPECT_TRUE(isA(f, c.className)) << c.className;
    }
}

TEST_F(FilterClassTest, ConstructorArgumentsInTheirOrder) {
    // Arguments go distance, angle, colors, alphas, ratios, blurX, blurY, strength, quality, type,
    // knockout; the table below follows that order, with 0xFF0000 reading as 16711680.
    Value gb = make("GradientBevelFilter", {num(6), num(90), numbers({0xFF0000, 0x0000FF}), numbers({0.25, 1}),
                                            numbers({0, 255}), num(3), num(2), num(1.5), num(2), str("full"),
                                            Value::boolean(true)});
    const std::pair<const char*, const char*> bevel[] = {
        {"distance", "6"},  {"angle", "90"},    {"colors", "16711680,255"}, {"alphas", "0.25,1"},
        {"ratios", "0,255"}, {"blurX", "3"},    {"blurY", "2"},             {"strength", "1.5"},
        {"quality", "2"},   {"type", "full"},   {"knockout", "true"},
    };
    for (const auto& [property, reads] : bevel) EXPECT_EQ(text(get(gb, property)), reads) << property;

    Value cf = sampleConvolution();
    const std::pair<const char*, const char*> convolution[] = {
        {"matrixX", "3"},           {"matrixY", "2"},   {"matrix", "1,2,3,4,5,0"},  // the missing weight is 0
        {"divisor", "4"},           {"bias", "10"},     {"preserveAlpha", "false"},
        {"clamp", "false"},         {"color", "3368601"}, {"alpha", "0.6"},
    };
    for (const auto& [property, reads] : convolution) EXPECT_EQ(text(get(cf, property)), reads) << property;
}

// Each case sets properties on a default instance and reads one back, so the clamping shown is
// applied when the value is stored, not only when the filter is drawn.
TEST_F(FilterClassTest, StoredPropertiesAreClampedOnTheWayIn) {
    struct Case {
        const char* what;
        const char* className;
        std::function<void(Value)> change;
        const char* property;
        const char* reads;
    };
    const double nan = std::nan("");
    // Worked values: 0x1FF0000 keeps its low 24 bits, 0xFF0000 or 16711680, and -1 reads as
    // 0xFFFFFF or 16777215; alpha 2 becomes 1, -1 becomes 0 and NaN becomes 0; ratio 300 becomes
    // 255. A matrix longer than matrixX times matrixY reads cut to that product, yet weights set
    // while the sizes are still 0 stay whole until sizes that cover them are set.
    const Case cases[] = {
        {"more than 16 colours: the rest is ignored", "GradientGlowFilter",
         [&](Value f) {
             set(f, "colors", numbers({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
         },
         "colors", "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {"colours are 24-bit", "GradientGlowFilter",
         [&](Value f) { set(f, "colors", numbers({0x1FF0000, -1})); }, "colors",
         "16711680,16777215"},
        {"alphas 0..1", "GradientBevelFilter",
         [&](Value f) { set(f, "alphas", numbers({2, -1, 0.5, nan})); }, "alphas",
         "1,0,0.5,0"},
        {"ratios 0..255", "GradientBevelFilter",
         [&](Value f) { set(f, "ratios", numbers({-5, 300, 128})); }, "ratios", "0,255,128"},
        {"not an array empties the list", "GradientGlowFilter",
         [&](Value f) {
             set(f, "colors", numbers({1, 2}));
             set(f, "colors", num(5));
         },
         "colors", ""},
        {"matrixX at most 15", "ConvolutionFilter", [&](Value f) { set(f, "matrixX", num(20)); },
         "matrixX", "15"},
        {"matrixY not below 0", "ConvolutionFilter",
         [&](Value f) { set(f, "matrixY", num(-3)); }, "matrixY", "0"},
        {"matrix sizes are whole", "ConvolutionFilter",
         [&](Value f) { set(f, "matrixX", num(2.7)); }, "matrixX", "2"},
        {"a long matrix reads as matrixX * matrixY weights", "ConvolutionFilter",
         [&](Value f) {
             set(f, "matrixX", num(2));
             set(f, "matrixY", num(2));
             set(f, "matrix", numbers({1, 2, 3, 4, 5, 6}));
         },
         "matrix", "1,2,3,4"},
        {"weights set before the sizes are kept", "ConvolutionFilter",
         [&](Value f) {
             set(f, "matrix", numbers({1, 2, 3, 4, 5, 6}));
             set(f, "matrixX", num(3));
             set(f, "matrixY", num(2));
         },
         "matrix", "1,2,3,4,5,6"},
        {"weights not a number are 0", "ConvolutionFilter",
         [&](Value f) {
             set(f, "matrixX", num(2));
             set(f, "matrixY", num(1));
             set(f, "matrix", numbers({nan, 1e300}));
         },
         "matrix", "0,1000000"},
    };
    for (const Case& c : cases) {
        Value f = make(c.className);
        c.change(f);
        EXPECT_EQ(text(get(f, c.property)), c.reads) << c.what;
    }
}

// Both directions are checked: writing into an array read from the filter, and writing into the
// array the filter was given, leave the filter's own list unchanged.
TEST_F(FilterClassTest, ArraysAreCopiedBothWays) {
    Value f = sampleGradientGlow();
    // Changing an array read from the filter.
    Value read = get(f, "colors");
    set(read, "0", num(7));
    EXPECT_EQ(text(get(f, "colors")), "16711680,255");
    // Changing the array the filter was given.
    Value given = numbers({0.5, 0.5});
    set(f, "alphas", given);
    set(given, "0", num(0));
    EXPECT_EQ(text(get(f, "alphas")), "0.5,0.5");
    // Two reads of the same property give two different array objects, so a script never holds the
    // filter's stored list.
    EXPECT_NE(get(f, "ratios").asObject(), get(f, "ratios").asObject());  // a new array on every read

    Value cf = sampleConvolution();
    set(get(cf, "matrix"), "0", num(9));
    // Writing 9 into the first weight of a read copy leaves the stored matrix, still padded with
    // its trailing 0.
    EXPECT_EQ(text(get(cf, "matrix")), "1,2,3,4,5,0");
}

TEST_F(FilterClassTest, EveryFilterIsABitmapFilterAndClonesToAnIndependentCopy) {
    // The eight filter classes the script side offers; each must inherit from BitmapFilter and
    // clone to a new object of its own class.
    const char* classes[] = {"BlurFilter",         "DropShadowFilter",    "GlowFilter",       "BevelFilter",
                             "ColorMatrixFilter",  "GradientGlowFilter",  "GradientBevelFilter", "ConvolutionFilter"};
    for (const char* className : classes) {
        Value f = make(className);
        EXPECT_TRUE(isA(f, "BitmapFilter")) << className;
        Value copy = call(f, "clone");
        ASSERT_TRUE(copy.isObject()) << className;
        EXPECT_NE(copy.asObject(), f.asObject()) << className;
        EXPECT_TRUE(isA(copy, className)) << className;
        EXPECT_TRUE(isA(copy, "BitmapFilter")) << className;
    }
    EXPECT_TRUE(global("BitmapFilter").isObject());
    // A bare BitmapFilter stands for no filter kind, so there is nothing to copy and clone gives
    // undefined.
    EXPECT_TRUE(call(make("BitmapFilter"), "clone").isUndefined());  // describes no filter
}

TEST_F(FilterClassTest, ACloneKeepsExactValuesAndSharesNothing) {
    // Values that the display list would round (alpha in 1/255 steps) stay as they were.
    Value shadow = make("DropShadowFilter", {num(4), num(45), num(0), num(0.3)});
    // 0.3 times 255 is 76.5, which is not a whole step; the clone still reads 0.3, so it copies
    // the script-side value rather than going through the display-list form.
    EXPECT_EQ(text(get(call(shadow, "clone"), "alpha")), "0.3");

    Value gg = sampleGradientGlow();
    // The clone is compared property by property with its source through text(), which also covers
    // the arrays' contents.
    Value ggCopy = call(gg, "clone");
    for (const char* property : {"distance", "angle", "colors", "alphas", "ratios", "blurX", "strength", "type",
                                 "knockout"})
        EXPECT_EQ(text(get(ggCopy, property)), text(get(gg, property))) << property;
    set(ggCopy, "colors", numbers({1}));
    set(ggCopy, "distance", num(0));
    EXPECT_EQ(text(get(gg, "colors")), "16711680,255");
    EXPECT_EQ(text(get(gg, "distance")), "6");

    Value cf = sampleConvolution();
    Value cfCopy = call(cf, "clone");
    EXPECT_EQ(text(get(cfCopy, "matrix")), "1,2,3,4,5,0");
    set(cfCopy, "matrixX", num(1));
    // Shrinking matrixX on the copy would cut the copy's matrix; the source still reads all six
    // weights, so the two share no matrix storage.
    EXPECT_EQ(text(get(cf, "matrix")), "1,2,3,4,5,0");

    Value cm = make("ColorMatrixFilter");
    Value cmCopy = call(cm, "clone");
    set(get(cmCopy, "matrix"), "0", num(7));
    // The default colour matrix starts with 1; writing 7 into a read of the copy's matrix leaves
    // the source untouched.
    EXPECT_EQ(text(get(get(cm, "matrix"), "0")), "1");
}

// Three filters set through the clip come out in host.filterLists in the same order, each turned
// into the display list's own struct and compared field by field with one built here by hand.
TEST_F(FilterClassTest, ClipFiltersTurnIntoDisplayListFilters) {
    Value gb = make("GradientBevelFilter", {num(0), num(0), numbers({0x00FF00}), numbers({1}), numbers({128}),
                                            num(8), num(8), num(3), num(1), str("full")});
    set(box(), "filters", list({sampleGradientGlow(), gb, sampleConvolution()}));
    const std::vector<swf::Filter>& got = host.filterLists[BuiltinsTestHost::kChild.id];
    ASSERT_EQ(got.size(), 3u);

    swf::GradientGlowFilter glow;  // from the arguments, by the format's units
    // Alphas become 0..255: 0.2 times 255 is 51, and 1 is 255; each stop pairs a ratio with its
    // colour and alpha.
    glow.stops = {{0, {255, 0, 0, 51}}, {255, {0, 0, 255, 255}}};  // alpha 0.2 is 51 of 255
    // passes takes the quality argument, 2.
    glow.blurX = 3, glow.blurY = 2, glow.distance = 6, glow.strength = 1.5f, glow.passes = 2;
    glow.flags = {false, true, true, false};  // outer, knockout
    const auto* gotGlow = std::get_if<swf::GradientGlowFilter>(&got[0]);
    ASSERT_NE(gotGlow, nullptr);
    // An angle of 90 degrees becomes pi/2 radians; it is checked within a tolerance and then
    // copied into the expected value, so the exact comparison below does not hinge on the last bit
    // of the conversion.
    EXPECT_NEAR(gotGlow->angle, std::numbers::pi / 2, 1e-12);
    glow.angle = gotGlow->angle;
    EXPECT_EQ(*gotGlow, glow);

    swf::GradientBevelFilter bevel;
    bevel.stops = {{128, {0, 255, 0, 255}}};
    bevel.blurX = 8, bevel.blurY = 8, bevel.angle = 0, bevel.distance = 0, bevel.strength = 3;
    bevel.flags = {false, false, true, true};  // full: drawn over the object
    // The bevel sets no passes, so the struct's default is expected; its single stop pairs ratio
    // 128 with green at full alpha.
    EXPECT_EQ(got[1], swf::Filter(bevel));

    swf::ConvolutionFilter convolution;
    convolution.columns = 3, convolution.rows = 2;
    convolution.matrix = {1, 2, 3, 4, 5, 0};
    convolution.divisor = 4, convolution.bias = 10;
    // Alpha 0.6 times 255 gives 153; the colour 0x336699 splits into its three bytes.
    convolution.defaultColor = {0x33, 0x66, 0x99, 153};
    convolution.clamp = false, convolution.preserveAlpha = false;
    EXPECT_EQ(got[2], swf::Filter(convolution));
}

// Three colours, two alphas and three ratios: the test expects stops only for the first two
// entries, the length of the shortest list.
TEST_F(FilterClassTest, GradientListsOfDifferentLengthsDrawTheStopsAllThreeHave) {
    Value gg = make("GradientGlowFilter", {num(4), num(45), numbers({0xFF0000, 0x00FF00, 0x0000FF}),
                                           numbers({1, 1}), numbers({0, 128, 255})});
    set(box(), "filters", list({gg}));
    const auto* got = std::get_if<swf::GradientGlowFilter>(&host.filterLists[BuiltinsTestHost::kChild.id].at(0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->stops, (std::vector<swf::GradientStop>{{0, {255, 0, 0, 255}}, {128, {0, 255, 0, 255}}}));
}

// Two filters are set by the script and a third is appended straight into the host list, so the
// read covers both sources; the placed bevel is index 2.
TEST_F(FilterClassTest, ClipFiltersReadBackAsInstancesOfTheirClasses) {
    // Set by a script, then read back: the same class and values.
    set(box(), "filters", list({sampleGradientGlow(), sampleConvolution()}));
    // Placed by the movie (as the decoder gives them): a bevel with one stop.
    swf::GradientBevelFilter placed;
    placed.stops = {{64, {0x12, 0x34, 0x56, 255}}};
    placed.flags.inner = true;
    host.filterLists[BuiltinsTestHost::kChild.id].push_back(placed);

    Value read = get(box(), "filters");
    ASSERT_EQ(text(get(read, "length")), "3");
    struct Case {
        int index;
        const char* className;
        const char* property;
        const char* reads;
    };
    // The placed bevel's colour bytes 0x12, 0x34, 0x56 read as 1193046, its ratio 64 as 64, and
    // its alpha 255 as 1.
    const Case cases[] = {
        {0, "GradientGlowFilter", "distance", "6"},       {0, "GradientGlowFilter", "angle", "90"},
        {0, "GradientGlowFilter", "colors", "16711680,255"}, {0, "GradientGlowFilter", "alphas", "0.2,1"},
        {0, "GradientGlowFilter", "ratios", "0,255"},     {0, "GradientGlowFilter", "blurX", "3"},
        {0, "GradientGlowFilter", "blurY", "2"},          {0, "GradientGlowFilter", "strength", "1.5"},
        {0, "GradientGlowFilter", "quality", "2"},        {0, "GradientGlowFilter", "type", "outer"},
        {0, "GradientGlowFilter", "knockout", "true"},
        {1, "ConvolutionFilter", "matrixX", "3"},         {1, "ConvolutionFilter", "matrixY", "2"},
        {1, "ConvolutionFilter", "matrix", "1,2,3,4,5,0"}, {1, "ConvolutionFilter", "divisor", "4"},
        {1, "ConvolutionFilter", "bias", "10"},           {1, "ConvolutionFilter", "preserveAlpha", "false"},
        {1, "ConvolutionFilter", "clamp", "false"},       {1, "ConvolutionFilter", "color", "3368601"},
        {1, "ConvolutionFilter", "alpha", "0.6"},
        {2, "GradientBevelFilter", "colors", "1193046"},  {2, "GradientBevelFilter", "ratios", "64"},
        {2, "GradientBevelFilter", "alphas", "1"},        {2, "GradientBevelFilter", "type", "inner"},
    };
    for (const Case& c : cases) {
        Value f = get(read, std::to_string(c.index).c_str());
        EXPECT_TRUE(isA(f, c.className)) << c.index;
        EXPECT_EQ(text(get(f, c.property)), c.reads) << c.className << "." << c.property;
    }
}

// Every kind with every field away from its default, placed by the movie, read by
// a script and given back: the same filters, field by field.
TEST_F(FilterClassTest, EveryKindAndFieldSurvivesTheWayThroughAScriptObject) {
    // One filter of every kind, each taken from swf::defaultFilter and then moved away from its
    // defaults field by field, so a field lost on the way through would fall back to its default
    // and not match.
    std::vector<swf::Filter> placed;
    for (int k = 0; k < swf::kFilterKindCount; ++k) {
        swf::Filter f = swf::defaultFilter(swf::FilterKind(k));
        FilterFieldPerturber away{.internalToo = false};
        std::visit([&](auto& x) { swf::forEachFilterField(x, away); }, f);
        placed.push_back(f);
    }
    host.filterLists[BuiltinsTestHost::kChild.id] = placed;
    Value read = get(box(), "filters");
    // The read array is rooted, since setting it back allocates new native filters while the array
    // is still needed.
    vm.extraRoots.push_back(read);
    set(box(), "filters", read);
    const std::vector<swf::Filter>& got = host.filterLists[BuiltinsTestHost::kChild.id];
    ASSERT_EQ(got.size(), placed.size());
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE(swf::filterClassName(swf::FilterKind(k)));
        ASSERT_EQ(got[k].index(), placed[k].index());
        const auto a = FilterFieldValues::of(got[k]), b = FilterFieldValues::of(placed[k]);
        ASSERT_EQ(a.size(), b.size());
        // Field values are compared within 1e-5, as fields such as strength are stored as float
        // while the script side reads them as double.
        for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5) << "field value " << i;
    }
}

// A divisor of 0 goes to the display list and back as 0 rather than being replaced by 1.
TEST_F(FilterClassTest, ADivisorOfZeroIsKeptAsZero) {
    // Drawing divides by 1 instead; the value itself goes through unchanged.
    Value cf = make("ConvolutionFilter", {num(1), num(1), numbers({2}), num(0)});
    set(box(), "filters", list({cf}));
    const auto* got = std::get_if<swf::ConvolutionFilter>(&host.filterLists[BuiltinsTestHost::kChild.id].at(0));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->divisor, 0.0f);
    EXPECT_EQ(text(get(get(get(box(), "filters"), "0"), "divisor")), "0");
}

// A colour whose conversion rebuilds the filter being set (replacing its native
// part mid-way) must leave a consistent filter, not a write through a stale part.
Value rebuildVictimFilter(Vm& v, Value, std::span<const Value>) {
    // Native valueOf used as a colour: it runs the GradientGlowFilter constructor with the global
    // "victim", the filter being set, as `this`, then returns 0x123456, which reads as 1193046.
    Value victim = v.getMember(Value::object(v.global), v.atom("victim"));
    Value ctor = v.getMember(Value::object(v.global), v.atom("GradientGlowFilter"));
    v.call(ctor, victim, {});
    return Value::number(0x123456);
}

// The filter is stored as the global "victim" so the native above can find it while its own colors
// are being converted.
TEST_F(FilterClassTest, AConversionThatRebuildsTheFilterIsSafe) {
    Value f = make("GradientGlowFilter");
    set(Value::object(vm.global), "victim", f);
    Value tricky = Value::object(vm.newObject());
    vm.extraRoots.push_back(tricky);
    set(tricky, "valueOf", Value::object(vm.newNative(rebuildVictimFilter)));
    set(f, "colors", list({tricky, num(0xFF)}));
    // Both colours are expected to read back, the converted 1193046 and 0xFF as 255, even though
    // the constructor ran on the filter part-way through the conversion.
    EXPECT_EQ(text(get(f, "colors")), "1193046,255");
    set(box(), "filters", list({f}));
    // Setting the rebuilt filter on the clip is expected to give exactly one display-list filter.
    EXPECT_EQ(host.filterLists[BuiltinsTestHost::kChild.id].size(), 1u);
}

}  // namespace
}  // namespace swftest
