// Activation objects are reused between calls until a closure keeps one, and
// variable lookups take a fast path for ordinary names: what must not change.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using namespace swf::avm1;

namespace {

// function mk(v) { var keep = v; return function() { return keep; }; }
void defineMaker(ActionAssembler& a) {
    a.defineFunction("mk", {"v"}, [](ActionAssembler& b) {
        b.push("keep", "v").getVariable().op(ActionOp::DefineLocal);
        b.defineFunction("", {}, [](ActionAssembler& c) { c.push("keep").getVariable().op(ActionOp::Return); });
        b.op(ActionOp::Return);
    });
}

// function g() { var a = "g's"; var b = "g's"; }
void defineLocalsOnly(ActionAssembler& a) {
    a.defineFunction("g", {}, [](ActionAssembler& b) {
        b.push("a", "g's").op(ActionOp::DefineLocal).push("b", "g's").op(ActionOp::DefineLocal);
    });
}

}  // namespace

TEST(ScriptActivation, ReusedActivationStartsEmpty) {
    // g's locals must not show through in the next call's activation.
    ActionAssembler a;
    defineLocalsOnly(a);
    a.defineFunction("h", {"x"}, [](ActionAssembler& b) { b.traceVariable("a").traceVariable("x"); });
    a.push(0, "g").callFunction().op(ActionOp::Pop);
    a.push(1, "g").callFunction().op(ActionOp::Pop);
    a.push("x", 1, "h").callFunction().op(ActionOp::Pop);
    a.push(0, "h").callFunction().op(ActionOp::Pop);
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"undefined", "x", "undefined", "undefined"}));
}

TEST(ScriptActivation, ClosuresKeepTheirOwnActivationAcrossReuse) {
    ActionAssembler a;
    defineMaker(a);
    defineLocalsOnly(a);
    a.push("c1", "one", 1, "mk").callFunction().setVariable();
    a.push(0, "g").callFunction().op(ActionOp::Pop);  // runs in a pooled activation after mk's
    a.push("c2", "two", 1, "mk").callFunction().setVariable();
    a.push(0, "c1").callFunction().trace();
    a.push(0, "c2").callFunction().trace();
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"one", "two"}));
    r.engine->collectGarbage();
    ActionAssembler again;
    again.push(0, "c1").callFunction().trace();
    EXPECT_EQ(r.run(again), Lines{"one"});
}

TEST(ScriptActivation, LocalsSurviveCollectionsDuringTheCall) {
    // function k() { var o = {tag: "live"}; for (i = 0; i < n; i++) t = {}; trace(o.tag); }
    // allocates enough for two collections while only the activation holds o; a
    // mark left on the activation by the first would lose o in the second.
    ActionAssembler a;
    a.defineFunction("k", {}, [](ActionAssembler& b) {
        b.push("o", "tag", "live", 1).op(ActionOp::InitObject).op(ActionOp::DefineLocal);
        b.push(0).storeRegister(1).op(ActionOp::Pop);
        b.label("top").push(Reg{1}, 150000).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("done");
        b.push("t", 0).op(ActionOp::InitObject).setVariable();
        b.push(Reg{1}).op(ActionOp::Increment).storeRegister(1).op(ActionOp::Pop);
        b.jump("top").label("done");
        b.push("o").getVariable().push("tag").getMember().trace();
    });
    a.push(0, "k").callFunction().op(ActionOp::Pop);
    Limits limits;  // the default time limit: a loaded machine must not stop the loop
    ScriptRun r(10, limits);
    EXPECT_EQ(r.run(a), Lines{"live"});
}

TEST(ScriptActivation, SpecialNamesKeepTheirMeaningInEveryCase) {
    // Names the scope chain does not own, spelled as scripts may spell them.
    struct Case { int version; const char* name; const char* expected; };
    const Case cases[] = {
        {6, "THIS", "_level0"},   {7, "THIS", "undefined"}, {6, "_LEVEL0", "_level0"},
        {7, "_LEVEL0", "_level0"}, {6, "_Root", "_level0"},   {7, "this", "_level0"},
    };
    for (const Case& c : cases) {
        ActionAssembler a(c.version);
        // Called as a function, so the lookup goes through a function's scope chain.
        a.defineFunction("f", {}, [&](ActionAssembler& b) { b.traceVariable(c.name); });
        a.push(0, "f").callFunction().op(ActionOp::Pop);
        ScriptRun r(c.version);
        EXPECT_EQ(r.run(a), Lines{c.expected}) << c.version << " " << c.name;
    }
}
