// Objects: attributes, getters and setters, watches, prototypes, collection.

#include <gtest/gtest.h>

#include "swf/avm1/Vm.h"
#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using namespace swf::avm1;

TEST(ScriptObjects, AddPropertyGetterAndSetter) {
    ActionAssembler a;
    a.push("o", 0).op(ActionOp::InitObject).setVariable();
    // _v holds the stored value that the getter and setter work on.
    a.push("o").getVariable().push("_v", 1).setMember();
    // o.addProperty("v", function() { return this._v * 10; }, function(x) { this._v = x; })
    a.defineFunction2("", 3, PreloadThis, {{2, "x"}}, [](ActionAssembler& b) {
        b.push(Reg{1}, "_v", Reg{2}).setMember();
    });
    a.defineFunction2("", 2, PreloadThis, {}, [](ActionAssembler& b) {
        // The getter returns _v times 10: 10 for the starting 1, and 40 after the setter stores 4.
        b.push(Reg{1}, "_v").getMember().push(10).op(ActionOp::Multiply).op(ActionOp::Return);
    });
    // addProperty answers true, which is the first expected line.
    a.push("v", 3, "o").getVariable().push("addProperty").callMethod().trace();
    a.push("o").getVariable().push("v").getMember().trace();
    a.push("o").getVariable().push("v", 4).setMember();
    a.push("o").getVariable().push("v").getMember().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"true", "10", "40"}));
}

TEST(ScriptObjects, WatchFiltersAssignments) {
    ActionAssembler a;
    a.push("o", 0).op(ActionOp::InitObject).setVariable();
    // o.watch("x", function(name, old, nu) { trace(name + ":" + old + "->" + nu); return nu * 2; })
    a.defineFunction("", {"name", "old", "nu"}, [](ActionAssembler& b) {
        b.push("name").getVariable().push(":").op(ActionOp::Add2).push("old").getVariable().op(ActionOp::Add2)
            .push("->").op(ActionOp::Add2).push("nu").getVariable().op(ActionOp::Add2).trace();
        b.push("nu").getVariable().push(2).op(ActionOp::Multiply).op(ActionOp::Return);
    });
    // The arguments pop as "x" and then the watcher function.
    a.push("x", 2, "o").getVariable().push("watch").callMethod().op(ActionOp::Pop);
    a.push("o").getVariable().push("x", 5).setMember();
    // Assigning 5 stores 10, the doubled value the watcher returned; old is undefined because x
    // did not exist yet.
    a.push("o").getVariable().push("x").getMember().trace();
    a.push("x", 1, "o").getVariable().push("unwatch").callMethod().op(ActionOp::Pop);
    a.push("o").getVariable().push("x", 1).setMember();
    // After unwatch, the plain assignment of 1 is stored unchanged.
    a.push("o").getVariable().push("x").getMember().trace();
    ScriptRun r(7);
    EXPECT_EQ(r.run(a), (Lines{"x:undefined->5", "10", "1"}));
}

TEST(ScriptObjects, SetPropFlagsHidesProtectsAndVersionGates) {
    ActionAssembler a(6);
    a.push("o", "a", 1, "b", 2, "c", 3, 3).op(ActionOp::InitObject).setVariable();
    // hide a, make b read-only and undeletable, make c visible only from SWF 7
    a.push(1, "a", "o").getVariable().push(3, "ASSetPropFlags").callFunction().op(ActionOp::Pop);
    a.push(6, "b", "o").getVariable().push(3, "ASSetPropFlags").callFunction().op(ActionOp::Pop);
    a.push(1024, "c", "o").getVariable().push(3, "ASSetPropFlags").callFunction().op(ActionOp::Pop);
    // This write to read-only b is ignored, and the delete below answers false, so b still reads
    // 2.
    a.push("o").getVariable().push("b", 9).setMember();
    a.push("o").getVariable().push("b").op(ActionOp::Delete).trace();
    a.push("o").getVariable().push("b").getMember().trace();
    // Hidden a can still be read by name (1), but version-6 code cannot see c, and enumeration
    // lists only b.
    a.push("o").getVariable().push("a").getMember().trace();
    a.push("o").getVariable().push("c").getMember().trace();
    a.push("o").getVariable().op(ActionOp::Enumerate2);
    a.label("loop").storeRegister(0).push(Null{}).op(ActionOp::Equals2).ifTrue("done");
    a.push(Reg{0}).trace().jump("loop").label("done");
    ScriptRun r(6);
    EXPECT_EQ(r.run(a), (Lines{"false", "2", "1", "undefined", "b"}));
}

TEST(ScriptObjects, PrototypeChainsAndHasOwnProperty) {
    ActionAssembler a;
    a.push("base", "shared", "yes", 1).op(ActionOp::InitObject).setVariable();
    a.push("child", 0).op(ActionOp::InitObject).setVariable();
    // child.__proto__ = base makes shared readable through the chain, while hasOwnProperty stays
    // false.
    a.push("child").getVariable().push("__proto__", "base").getVariable().setMember();
    a.push("child").getVariable().push("shared").getMember().trace();
    a.push("shared", 1, "child").getVariable().push("hasOwnProperty").callMethod().trace();
    a.push("child").getVariable().push(1, "base").getVariable().push("isPrototypeOf").callMethod().trace();
    // A cycle is refused rather than looping forever.
    a.push("base").getVariable().push("__proto__", "child").getVariable().setMember();
    a.push("base").getVariable().push("missing").getMember().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"yes", "false", "true", "undefined"}));
}

TEST(ScriptObjects, CollectorFreesCyclesAndKeepsWhatIsReachable) {
    FakeDisplayHost host;
    Vm vm(8, host);
    vm.collectGarbage();
    // The baseline is taken after a collection, so cells left over from setup don't count.
    size_t baseline = vm.liveCells();
    Object* kept = vm.newObject();
    vm.setMember(Value::object(vm.global), vm.atom("kept"), Value::object(kept));
    for (int i = 0; i < 1000; ++i) {
        // Each pair refers only to itself, so nothing else reaches it and the collector has to
        // free whole cycles.
        Object* a = vm.newObject();
        Object* b = vm.newObject();
        vm.setMember(Value::object(a), vm.atom("other"), Value::object(b));
        vm.setMember(Value::object(b), vm.atom("other"), Value::object(a));
    }
    EXPECT_GE(vm.liveCells(), baseline + 2000);
    vm.collectGarbage();
    EXPECT_LE(vm.liveCells(), baseline + 4);  // the kept object and its name
    // The object reachable through global survives at the same address.
    EXPECT_EQ(vm.getMember(Value::object(vm.global), vm.atom("kept")).asObject(), kept);
}

TEST(ScriptObjects, LoopsThatAllocateStayBounded) {
    // for (i = 0; i < 200000; i++) { o = {next: {}}; o.next.back = o; }
    ActionAssembler a;
    a.push("i", 0).setVariable();
    a.label("top").push("i").getVariable().push(200000).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
    // Each pass makes two objects with a back link between them, 400000 in all, which is four
    // times maxObjects, so collection must run inside the loop.
    a.push("o", "next", 0).op(ActionOp::InitObject).push(1).op(ActionOp::InitObject).setVariable();
    a.push("o").getVariable().push("next").getMember().push("back", "o").getVariable().setMember();
    a.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    a.jump("top").label("done").push("done").trace();
    Limits limits = shortLimits();
    // The time limit is raised to 5000 ms to leave room for 200000 passes.
    limits.maxScriptTime = std::chrono::milliseconds(5000);
    limits.maxObjects = 100000;  // far fewer than the loop makes
    ScriptRun r(8, limits);
    EXPECT_EQ(r.run(a), Lines{"done"});
    EXPECT_LT(r.engine->vm().liveCells(), 100000u);
}

TEST(ScriptObjects, HandlersCalledByTheHostCollectToo) {
    // _root.onEnterFrame = function() { for (i = 0; i < 150000; i++) o = {}; trace("done"); }
    ActionAssembler a;
    // The target and name go on the stack before the function, so setMember stores the function as
    // _root.onEnterFrame.
    a.push("_root").getVariable().push("onEnterFrame");
    a.defineFunction("", {}, [](ActionAssembler& b) {
        b.push("i", 0).setVariable();
        b.label("top").push("i").getVariable().push(150000).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
        b.push("o", 0).op(ActionOp::InitObject).setVariable();
        b.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
        b.jump("top").label("done").push("done").trace();
    });
    a.setMember();
    Limits limits = shortLimits();
    limits.maxScriptTime = std::chrono::milliseconds(5000);
    limits.maxObjects = 100000;
    ScriptRun r(8, limits);
    r.run(a);
    // callHandler runs the handler outside any script block, and its 150000 objects exceed
    // maxObjects, so collection has to work there too.
    EXPECT_TRUE(r.engine->callHandler(r.host.rootHandle(), "onEnterFrame"));
    EXPECT_EQ(r.host.traces, Lines{"done"});
}
