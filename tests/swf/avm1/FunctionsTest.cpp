// Functions: both definitions, closures, arguments, and an ActionScript 2
// class hierarchy in the shape compilers emit it.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using namespace swf::avm1;

namespace {

// fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2), with named parameters.
void defineFib1(ActionAssembler& a) {
    a.defineFunction("fib", {"n"}, [](ActionAssembler& b) {
        // Less2 then Not leaves !(n < 2), so the branch goes to the recursive case for n >= 2 and
        // falls through to return n for 0 and 1.
        b.push("n").getVariable().push(2).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("recurse");
        b.push("n").getVariable().op(ActionOp::Return);
        b.label("recurse");
        // The argument goes on first, then the argument count and the function name, because
        // callFunction pops the name, then the count, then that many arguments.
        b.push("n").getVariable().push(1).op(ActionOp::Subtract).push(1, "fib").callFunction();
        b.push("n").getVariable().push(2).op(ActionOp::Subtract).push(1, "fib").callFunction();
        // Add2 sums the two recursive results left on the stack, fib(n - 1) below fib(n - 2).
        b.op(ActionOp::Add2).op(ActionOp::Return);
    });
}

// The same with the parameter in register 1 and nothing preloaded.
void defineFib2(ActionAssembler& a) {
    // With this, arguments and super all suppressed, no register is preloaded, so register 1 is
    // free for the parameter.
    uint16_t flags = SuppressThis | SuppressArguments | SuppressSuper;
    // Two registers are requested so that register 1, which holds n, is in range.
    a.defineFunction2("fib", 2, flags, {{1, "n"}}, [](ActionAssembler& b) {
        b.push(Reg{1}, 2).op(ActionOp::Less2).op(ActionOp::Not).ifTrue("recurse");
        b.push(Reg{1}).op(ActionOp::Return);
        b.label("recurse");
        b.push(Reg{1}, 1).op(ActionOp::Subtract).push(1, "fib").callFunction();
        b.push(Reg{1}, 2).op(ActionOp::Subtract).push(1, "fib").callFunction();
        b.op(ActionOp::Add2).op(ActionOp::Return);
    });
}

}  // namespace

TEST(ScriptFunctions, RecursionWithBothDefinitions) {
    // Both definitions must give the same answer: fib(15) = 610 whether n is a named variable or a
    // register.
    for (bool v2 : {false, true}) {
        ActionAssembler a;
        v2 ? defineFib2(a) : defineFib1(a);
        a.push(15, 1, "fib").callFunction().trace();
        ScriptRun r;
        EXPECT_EQ(r.run(a), Lines{"610"}) << (v2 ? "DefineFunction2" : "DefineFunction");
    }
}

TEST(ScriptFunctions, ArgumentsThisAndRegisterPreload) {
    ActionAssembler a;
    // function f() { trace(arguments.length); trace(arguments[1]); trace(this.tag); }
    a.defineFunction2("f", 3, PreloadThis | PreloadArguments, {}, [](ActionAssembler& b) {
        // Preloading fills registers in order, so with this and arguments preloaded, this is in
        // register 1 and arguments in register 2.
        b.push(Reg{2}, "length").getMember().trace();
        b.push(Reg{2}, 1).getMember().trace();
        b.push(Reg{1}, "tag").getMember().trace();
    });
    // InitObject pops the pair count, then each value above its name, so o becomes { tag: "mine",
    // f: f }.
    a.push("o", "tag", "mine", "f", "f").getVariable().push(2).op(ActionOp::InitObject).setVariable();
    // The arguments are pushed in reverse, so "a" is popped first and becomes arguments[0], which
    // makes arguments[1] "b".
    a.push("c", "b", "a", 3, "o").getVariable().push("f").callMethod().op(ActionOp::Pop);
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"3", "b", "mine"}));
}

TEST(ScriptFunctions, ClosuresSeeTheirDefiningActivation) {
    // function counter() { var n = 0; return function() { n++; return n; }; }
    ActionAssembler a;
    a.defineFunction("counter", {}, [](ActionAssembler& b) {
        // DefineLocal puts n in counter's activation, the scope that the inner function keeps.
        b.push("n", 0).op(ActionOp::DefineLocal);
        // An empty name makes the function an anonymous value left on the stack, which the
        // following Return hands back.
        b.defineFunction("", {}, [](ActionAssembler& c) {
            // setVariable finds n through the closure's scope chain and updates the captured
            // activation instead of creating a new variable.
            c.push("n", "n").getVariable().op(ActionOp::Increment).setVariable();
            c.push("n").getVariable().op(ActionOp::Return);
        });
        b.op(ActionOp::Return);
    });
    a.push("c", 0, "counter").callFunction().setVariable();
    // The first call raises n to 1 and its result is discarded, so the traced second call shows 2.
    a.push(0, "c").callFunction().op(ActionOp::Pop);
    a.push(0, "c").callFunction().trace();
    a.traceVariable("n");  // not leaked to the timeline
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"2", "undefined"}));
}

TEST(ScriptFunctions, CallAndApplyBindThis) {
    ActionAssembler a;
    a.defineFunction("show", {"x"}, [](ActionAssembler& b) {
        b.push("this").getVariable().push("name").getMember().push("x").getVariable().op(ActionOp::Add2).trace();
    });
    a.push("o", "name", "obj", 1).op(ActionOp::InitObject).setVariable();
    // This is show.call(o, "!"): "!" is call's second argument and o its first, and the count 2
    // sits under the function and the method name.
    a.push("!", "o").getVariable().push(2, "show").getVariable().push("call").callMethod().op(ActionOp::Pop);
    // This is show.apply(o, ["?"]): the one-element array is apply's second argument.
    a.push("?", 1).op(ActionOp::InitArray).push("o").getVariable().push(2, "show").getVariable().push("apply")
        .callMethod().op(ActionOp::Pop);
    ScriptRun r;
    EXPECT_EQ(r.run(a), (Lines{"obj!", "obj?"}));
}

TEST(ScriptFunctions, ClassHierarchyAsCompiled) {
    ActionAssembler a(8);
    // if (!_global.shapes) _global.shapes = new Object();
    a.push("_global").getVariable().push("shapes").getMember().op(ActionOp::Not).op(ActionOp::Not).ifTrue("havePackage");
    // This runs only when _global.shapes is missing, because the double Not above turns its value
    // into a boolean for the skip.
    a.push("_global").getVariable().push("shapes", 0, "Object").op(ActionOp::NewObject).setMember();
    a.label("havePackage");
    // _global.shapes.Shape = function(name) { this.name = name; }
    a.push("_global").getVariable().push("shapes").getMember().push("Shape");
    a.defineFunction2("", 3, PreloadThis, {{2, "name"}}, [](ActionAssembler& b) {
        // Register 1 holds the preloaded this and register 2 holds name, so this stores this.name
        // = name.
        b.push(Reg{1}, "name", Reg{2}).setMember();
    });
    a.setMember();
    // Shape.prototype.describe = function() { return "shape " + this.name; }
    a.push("shapes").getVariable().push("Shape").getMember().push("prototype").getMember().push("describe");
    a.defineFunction2("", 2, PreloadThis, {}, [](ActionAssembler& b) {
        b.push("shape ", Reg{1}, "name").getMember().op(ActionOp::Add2).op(ActionOp::Return);
    });
    a.setMember();
    // _global.shapes.Circle = function(name, r) { super(name); this.r = r; }
    a.push("_global").getVariable().push("shapes").getMember().push("Circle");
    // Preloading puts this in register 1 and super in register 2, so the two parameters go in
    // registers 3 and 4, and five registers are requested.
    a.defineFunction2("", 5, PreloadThis | PreloadSuper, {{3, "name"}, {4, "r"}}, [](ActionAssembler& b) {
        // An undefined method name calls the popped super object itself, which runs the Shape
        // constructor on this with one argument.
        b.push(Reg{3}, 1, Reg{2}, Undefined{}).callMethod().op(ActionOp::Pop);
        b.push(Reg{1}, "r", Reg{4}).setMember();
    });
    a.setMember();
    // Circle extends Shape
    a.push("shapes").getVariable().push("Circle").getMember();
    a.push("shapes").getVariable().push("Shape").getMember();
    // Extends pops Shape and then Circle and gives Circle a fresh prototype chained to Shape's, so
    // Circle's own methods can be added only after this step.
    a.op(ActionOp::Extends);
    // Circle.prototype.describe = function() { return super.describe() + " r=" + this.r; }
    a.push("shapes").getVariable().push("Circle").getMember().push("prototype").getMember().push("describe");
    a.defineFunction2("", 3, PreloadThis | PreloadSuper, {}, [](ActionAssembler& b) {
        // super.describe() runs Shape's describe with this still bound to the circle, which gives
        // "shape c".
        b.push(0, Reg{2}, "describe").callMethod();
        b.push(" r=").op(ActionOp::Add2).push(Reg{1}, "r").getMember().op(ActionOp::Add2).op(ActionOp::Return);
    });
    a.setMember();
    // ASSetPropFlags(shapes.Circle.prototype, null, 1)
    a.push(1, Null{}, "shapes").getVariable().push("Circle").getMember().push("prototype").getMember()
        .push(3, "ASSetPropFlags").callFunction().op(ActionOp::Pop);
    // var c = new shapes.Circle("c", 2);
    a.push("c", 2, "c", 2, "shapes").getVariable().push("Circle").op(ActionOp::NewMethod).setVariable();
    a.push(0, "c").getVariable().push("describe").callMethod().trace();
    // This is true through the prototype chain that Extends set up, even though c was made by
    // Circle.
    a.push("c").getVariable().push("shapes").getVariable().push("Shape").getMember().op(ActionOp::InstanceOf).trace();
    // CastOp pops the object, then the class.
    a.push("shapes").getVariable().push("Shape").getMember().push("c").getVariable().op(ActionOp::CastOp);
    // The cast returned c itself, so typeof gives "object".
    a.op(ActionOp::TypeOf).trace();
    // A plain {} is not a Circle, so CastOp, which pops the object and then the class, gives null.
    a.push("shapes").getVariable().push("Circle").getMember().push(0).op(ActionOp::InitObject)
        .op(ActionOp::CastOp).trace();
    ScriptRun r(8);
    EXPECT_EQ(r.run(a), (Lines{"shape c r=2", "true", "object", "null"}));
}

TEST(ScriptFunctions, RegisterClassGivesAttachedClipsTheClass) {
    ScriptRun r(7);
    ActionAssembler a(7);
    a.push("Ball");
    // This constructor marks every instance it runs on with made = true.
    a.defineFunction2("", 2, PreloadThis, {}, [](ActionAssembler& b) { b.push(Reg{1}, "made", true).setMember(); });
    a.setVariable();
    a.push("Ball").getVariable().push("prototype", 0, "MovieClip").op(ActionOp::NewObject).setMember();
    a.push("Ball").getVariable().push("prototype").getMember().push("kind", "ball").setMember();
    // This is Object.registerClass("ballSymbol", Ball), which ties the symbol to the class.
    a.push("Ball").getVariable().push("ballSymbol", 2, "Object").getVariable().push("registerClass").callMethod()
        .op(ActionOp::Pop);
    // This is _root.attachMovie("ballSymbol", "b1", 5), with its arguments pushed in reverse.
    a.push(5, "b1", "ballSymbol", 3, "_root").getVariable().push("attachMovie").callMethod().op(ActionOp::Pop);
    a.push("b1").getVariable().push("kind").getMember().trace();
    // The first script's output is not checked; the expected lines come from the second run after
    // clipConstructed.
    r.run(a);
    ClipHandle b1 = r.host.childByName(r.host.rootHandle(), "b1", true);
    r.engine->clipConstructed(b1);
    ActionAssembler check(7);
    check.push("b1").getVariable().push("kind").getMember().trace();
    check.push("b1").getVariable().push("made").getMember().trace();
    // b1 is an instance of Ball because the attached clip got the class registered for its symbol.
    check.push("b1").getVariable().push("Ball").getVariable().op(ActionOp::InstanceOf).trace();
    EXPECT_EQ(r.run(check), (Lines{"ball", "true", "true"}));
}
