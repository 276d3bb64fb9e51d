// Inline caches of property instructions: one instruction meeting objects of
// different classes, whose same names sit in different slots or are
// different methods, must find each object's own; a typed slot written
// through the cache still converts; a collection in between changes nothing.

#include <gtest/gtest.h>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcCode;
using swftest::AbcTrait;

// Classes One { var x:int = 1; function who() } and Two { var pad; var x:int = 2; function who() },
// and an entry loop that runs the same instructions on [One, One, Two, Two]: the
// second of each pair finds the cache made by the first, the third misses.
std::vector<std::string> runMixedLoop(bool stress) {
    as3test::ClassFile f;
    as3test::As3Run run;
    run.machine.setGcStress(stress);
    const uint32_t intType = f.name("int");
    auto withValue = [&](uint32_t name, int32_t v) {
        AbcTrait t = AbcTrait::slot(name, 0, intType);
        t.valueIndex = f.a.intConst(v);
        t.valueKind = 0x03;
        return t;
    };
    const uint32_t whoOne = f.method([](AbcCode& m) { m.pushString("one").returnValue(); });
    const uint32_t whoTwo = f.method([](AbcCode& m) { m.pushString("two").returnValue(); });
    f.declare("One", "Object", as3test::kClassSealed, f.ctor([](AbcCode&) {}),
              {withValue(f.name("x"), 1), AbcTrait::method(f.name("who"), whoOne)});
    f.declare("Two", "Object", as3test::kClassSealed, f.ctor([](AbcCode&) {}),
              {AbcTrait::slot(f.name("pad")), withValue(f.name("x"), 2), AbcTrait::method(f.name("who"), whoTwo)});
    const uint32_t byIndex = f.a.multinameL(f.a.nsSet({f.a.packageNs()}));
    const RunResult r = f.run(run, [&](AbcCode& c) {
        for (const char* cls : {"One", "One", "Two", "Two"})
            c.findPropStrict(cls).op(op::ConstructProp).u30(f.name(cls)).u30(0);
        c.op(op::NewArray).u30(4).setLocal(1).pushByte(0).setLocal(2);
        c.label("top").getLocal(2).pushByte(4).branch(op::IfGe, "end");
        c.getLocal(1).getLocal(2).op(op::GetProperty).u30(byIndex).setLocal(3);
        // Read x, call who(), then write x (a String the int slot converts) and read it again.
        c.getLocal(3).callProperty("who", 0).pushString(":").op(op::Add).getLocal(3).getProperty("x").op(op::Add);
        c.getLocal(3).pushString("1").getLocal(2).op(op::Add).pushString(".5").op(op::Add).setProperty("x");
        c.pushString("/").op(op::Add).getLocal(3).getProperty("x").op(op::Add).trace();
        c.op(op::IncLocalI).u30(2).branch(op::Jump, "top");
        c.label("end").returnVoid();
    });
    EXPECT_TRUE(r.ok) << r.error;
    return run.traces;
}

}  // namespace

TEST(As3InlineCache, OneInstructionFindsEachClassesOwnSlotsAndMethods) {
    const std::vector<std::string> expected{"one:1/10", "one:1/11", "two:2/12", "two:2/13"};
    EXPECT_EQ(runMixedLoop(false), expected);
    // Every backward branch collects: the caches begin again and give the same.
    EXPECT_EQ(runMixedLoop(true), expected);
}
