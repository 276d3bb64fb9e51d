// Stage: host-given size, the options scripts set, onResize listeners.

#include "swf/avm1/builtins/InputEvents.h"
#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class StageTest : public ClassTest {};

// 550 is the width before the host sets any size; after that the getter follows host.stage, and
// writes from scripts are ignored.
TEST_F(StageTest, SizeComesFromTheHost) {
    Value stage = global("Stage");
    EXPECT_EQ(vm.toNumber(get(stage, "width")), 550);
    host.stage = {800, 600};
    EXPECT_EQ(vm.toNumber(get(stage, "width")), 800);
    EXPECT_EQ(vm.toNumber(get(stage, "height")), 600);
    set(stage, "width", num(1));  // read-only
    EXPECT_EQ(vm.toNumber(get(stage, "width")), 800);
}

// Scale modes are matched regardless of case and stored in the canonical spelling; an unknown mode
// becomes showAll. Each result is also passed on to host.stageOptions.
TEST_F(StageTest, OptionsAreNormalisedAndPassedOn) {
    Value stage = global("Stage");
    EXPECT_EQ(text(get(stage, "scaleMode")), "showAll");
    EXPECT_EQ(text(get(stage, "align")), "");
    EXPECT_TRUE(vm.toBoolean(get(stage, "showMenu")));
    const std::pair<const char*, const char*> modes[] = {
        {"noScale", "noScale"}, {"NOBORDER", "noBorder"}, {"exactfit", "exactFit"}, {"bogus", "showAll"}};
    for (const auto& [given, expected] : modes) {
        set(stage, "scaleMode", str(given));
        EXPECT_EQ(text(get(stage, "scaleMode")), expected) << given;
        EXPECT_EQ(std::get<std::string>(host.stageOptions["scaleMode"]), expected);
    }
    // The horizontal letter comes before the vertical one ("TL" → "LT", "br" → "RB"); a lone valid
    // letter is kept, and unknown letters give "".
    const std::pair<const char*, const char*> aligns[] = {{"TL", "LT"}, {"br", "RB"}, {"T", "T"}, {"xyz", ""}};
    for (const auto& [given, expected] : aligns) {
        set(stage, "align", str(given));
        EXPECT_EQ(text(get(stage, "align")), expected) << given;
    }
    set(stage, "showMenu", Value::boolean(false));
    EXPECT_FALSE(vm.toBoolean(get(stage, "showMenu")));
    EXPECT_EQ(std::get<bool>(host.stageOptions["showMenu"]), false);
}

// b is added after a, then a is added again, so the resize order is b then a. Removing b succeeds
// once and fails the second time.
TEST_F(StageTest, ResizeReachesListeners) {
    Value stage = global("Stage");
    Value a = listener("a", "onResize"), b = listener("b", "onResize");
    EXPECT_TRUE(vm.toBoolean(call(stage, "addListener", {a})));
    call(stage, "addListener", {b});
    call(stage, "addListener", {a});  // added again: moves to the end, not doubled
    stageResized(vm);
    EXPECT_EQ(host.traces, (Lines{"b:", "a:"}));
    host.traces.clear();
    EXPECT_TRUE(vm.toBoolean(call(stage, "removeListener", {b})));
    EXPECT_FALSE(vm.toBoolean(call(stage, "removeListener", {b})));
    stageResized(vm);
    EXPECT_EQ(host.traces, Lines{"a:"});
}

}  // namespace
}  // namespace swftest
