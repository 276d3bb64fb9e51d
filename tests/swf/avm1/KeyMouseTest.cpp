// Key, Mouse and AsBroadcaster: state fed by the input stage, and listeners.

#include "swf/avm1/builtins/InputEvents.h"
#include "tests/swf/avm1/BuiltinsTestSupport.h"

namespace swftest {
namespace {

class KeyMouseTest : public ClassTest {};

TEST_F(KeyMouseTest, KeyStateFollowsTheInputStage) {
    Value key = global("Key");
    // keyPressed takes the key code and the character, and LEFT (37) carries none; getCode and
    // getAscii report the last press, which gives 65 and 'a'.
    keyPressed(vm, 37, 0);
    keyPressed(vm, 65, 'a');
    EXPECT_TRUE(vm.toBoolean(call(key, "isDown", {get(key, "LEFT")})));
    EXPECT_TRUE(vm.toBoolean(call(key, "isDown", {num(65)})));
    EXPECT_EQ(vm.toNumber(call(key, "getCode")), 65);
    EXPECT_EQ(vm.toNumber(call(key, "getAscii")), 'a');
    keyReleased(vm, 37);
    EXPECT_FALSE(vm.toBoolean(call(key, "isDown", {num(37)})));
    // Toggles flip on each press.
    keyPressed(vm, 20, 0);
    EXPECT_TRUE(vm.toBoolean(call(key, "isToggled", {num(20)})));
    keyPressed(vm, 20, 0);
    EXPECT_FALSE(vm.toBoolean(call(key, "isToggled", {num(20)})));
    // Nonsense codes are simply not down.
    for (double bad : {-1.0, 256.0, 1e9}) EXPECT_FALSE(vm.toBoolean(call(key, "isDown", {num(bad)})));
}

TEST_F(KeyMouseTest, KeyConstants) {
    const std::pair<const char*, int> constants[] = {
        {"BACKSPACE", 8}, {"TAB", 9},     {"ENTER", 13},  {"SHIFT", 16}, {"CONTROL", 17}, {"ALT", 18},
        {"CAPSLOCK", 20}, {"ESCAPE", 27}, {"SPACE", 32},  {"PGUP", 33},  {"PGDN", 34},    {"END", 35},
        {"HOME", 36},     {"LEFT", 37},   {"UP", 38},     {"RIGHT", 39}, {"DOWN", 40},    {"INSERT", 45},
        {"DELETEKEY", 46},
    };
    Value key = global("Key");
    for (const auto& [name, code] : constants) EXPECT_EQ(vm.toNumber(get(key, name)), code) << name;
    set(key, "LEFT", num(0));  // read-only
    // The assignment above was ignored, so LEFT still reads 37.
    EXPECT_EQ(vm.toNumber(get(key, "LEFT")), 37);
}

TEST_F(KeyMouseTest, KeyAndMouseListeners) {
    Value key = global("Key"), mouse = global("Mouse");
    // As the expected lines show, each listener traces its label, a colon and its arguments joined
    // by commas.
    call(key, "addListener", {listener("down", "onKeyDown")});
    call(key, "addListener", {listener("up", "onKeyUp")});
    Value m = listener("wheel", "onMouseWheel");
    set(m, "onMouseDown", get(m, "onMouseWheel"));
    call(mouse, "addListener", {m});
    keyPressed(vm, 32, ' ');
    keyReleased(vm, 32);
    mouseEvent(vm, MouseEvent::Wheel, -3);
    mouseEvent(vm, MouseEvent::Down);
    mouseEvent(vm, MouseEvent::Move);  // nobody listens
    EXPECT_EQ(host.traces, (Lines{"down:", "up:", "wheel:-3", "wheel:"}));
}

TEST_F(KeyMouseTest, MouseVisibility) {
    Value mouse = global("Mouse");
    EXPECT_FALSE(vm.input.mouseHidden);
    // The answers match whether the mouse was visible before each call: hide from visible gives 1,
    // hide again gives 0, and show from hidden gives 0.
    EXPECT_EQ(vm.toNumber(call(mouse, "hide")), 1);
    EXPECT_TRUE(vm.input.mouseHidden);
    EXPECT_EQ(vm.toNumber(call(mouse, "hide")), 0);
    EXPECT_EQ(vm.toNumber(call(mouse, "show")), 0);
    EXPECT_FALSE(vm.input.mouseHidden);
}

TEST_F(KeyMouseTest, AsBroadcasterOnAnyObject) {
    Value source = Value::object(vm.newObject());
    // Adding source to extraRoots keeps the object reachable for the collector while only the test
    // holds it.
    vm.extraRoots.push_back(source);
    Value a[1] = {source};
    vm.call(get(global("AsBroadcaster"), "initialize"), global("AsBroadcaster"), a);
    Value l1 = listener("one", "onScore"), l2 = listener("two", "onScore");
    call(source, "addListener", {l1});
    call(source, "addListener", {l2});
    call(source, "addListener", {Value::object(vm.newObject())});  // listeners without the method are skipped
    // broadcastMessage passes every argument after the method name to each listener and answers
    // true here.
    EXPECT_TRUE(vm.toBoolean(call(source, "broadcastMessage", {str("onScore"), num(10), str("x")})));
    EXPECT_EQ(host.traces, (Lines{"one:10,x", "two:10,x"}));
    call(source, "removeListener", {l1});
    host.traces.clear();
    call(source, "broadcastMessage", {str("onScore")});
    EXPECT_EQ(host.traces, Lines{"two:"});
    // After l1 is removed, _listeners still holds l2 and the object without onScore, hence 2.
    EXPECT_EQ(vm.toNumber(get(get(source, "_listeners"), "length")), 2);
}

TEST_F(KeyMouseTest, AListenerThatStopsItsScriptIsReported) {
    Value key = global("Key");
    Value l = Value::object(vm.newObject());
    vm.extraRoots.push_back(l);
    set(l, "onKeyDown", Value::object(vm.newNative([](Vm& v, Value, std::span<const Value>) -> Value {
        // fail ends the native's script, yet keyPressed must still record the key, and the message
        // goes to the trace output instead of escaping.
        v.fail("Script stopped: too slow");
    })));
    call(key, "addListener", {l});
    keyPressed(vm, 13, 13);  // does not throw
    EXPECT_EQ(host.traces, Lines{"Script stopped: too slow"});
    EXPECT_TRUE(vm.toBoolean(call(key, "isDown", {num(13)})));
}

}  // namespace
}  // namespace swftest
