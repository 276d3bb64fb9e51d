// Built-in classes reached through the built-in package root, as compiled AS2
// names them (`<root>.filters.BlurFilter`). The real root's name is never written
// here: each test lets the machine accept "lib" as well and goes through that.

#include <gtest/gtest.h>

#include <functional>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;

namespace {

// `lib.filters.BlurFilter` onto the stack, as compiled member reads.
void pushLibBlurFilter(ActionAssembler& a) {
    // This is the member-read form, not one dotted name: the root as a variable, then filters,
    // then BlurFilter.
    a.push("lib").getVariable().push("filters").getMember().push("BlurFilter").getMember();
}

struct PackageRun : ScriptRun {
    PackageRun(int version, bool accept) : ScriptRun(version) {
        // The alias is registered before any script runs; without it, lib names nothing special.
        if (accept) engine->vm().packageRoots.alsoAccept("lib");
    }
};

}  // namespace

TEST(ScriptBuiltinPackages, TheRootHoldsTheGlobalFilterClasses) {
    // b = new lib.filters.BlurFilter(8, 2, 1); trace(b.blurX); trace(b.blurY); trace(b instanceof BlurFilter);
    // trace(lib.filters.BlurFilter === BlurFilter); trace(typeof lib); trace(typeof lib.filters);
    ActionAssembler a(8);
    // The arguments go in reverse with the count on top, so the constructor gets 8, 2, 1; "b"
    // stays beneath for setVariable.
    a.push("b", 1, 2, 8, 3);
    // NewMethod takes the constructor named BlurFilter from the filters object below it, along
    // with the count and arguments.
    a.push("lib").getVariable().push("filters").getMember().push("BlurFilter").op(ActionOp::NewMethod);
    a.setVariable();
    a.push("b").getVariable().push("blurX").getMember().trace();
    a.push("b").getVariable().push("blurY").getMember().trace();
    a.push("b").getVariable().push("BlurFilter").getVariable().op(ActionOp::InstanceOf).trace();
    pushLibBlurFilter(a);
    // StrictEquals on objects tests identity, so true means the package holds the global
    // constructor itself.
    a.push("BlurFilter").getVariable().op(ActionOp::StrictEquals).trace();
    a.push("lib").getVariable().op(ActionOp::TypeOf).trace();
    a.push("lib").getVariable().push("filters").getMember().op(ActionOp::TypeOf).trace();
    // Every filter class this engine has is there, the same constructor as the global one.
    const char* classes[] = {"DropShadowFilter",   "GlowFilter",          "BevelFilter",       "ColorMatrixFilter",
                             "GradientGlowFilter", "GradientBevelFilter", "ConvolutionFilter", "BitmapFilter"};
    // Each class adds one true, so the six lines above plus eight classes give the fourteen
    // expected lines.
    for (const char* name : classes) {
        a.push("lib").getVariable().push("filters").getMember().push(name).getMember();
        a.push(name).getVariable().op(ActionOp::StrictEquals).trace();
    }
    PackageRun r(8, true);
    EXPECT_EQ(r.run(a), (Lines{"8", "2", "true", "true", "object", "object", "true", "true", "true", "true", "true",
                               "true", "true", "true"}));
}

TEST(ScriptBuiltinPackages, EveryWayOfNamingTheRootFindsIt) {
    struct Case {
        const char* what;
        int version;
        bool accept;
        // std::function lets a case use either the shared helper or its own lambda.
        std::function<void(ActionAssembler&)> pushValue;  // leaves lib.filters.BlurFilter (or not) on the stack
        bool found;
    };
    // Names match case-sensitively from SWF 7, so Lib misses there while LIB is found under SWF 6;
    // a different name like lab never matches.
    const Case cases[] = {
        {"variable", 8, true, pushLibBlurFilter, true},
        {"member of _global", 8, true,
         [](ActionAssembler& a) {
             // The root must also be a member of _global, not only a bare variable.
             a.push("_global").getVariable().push("lib").getMember().push("filters").getMember();
             a.push("BlurFilter").getMember();
         },
         true},
        {"dotted variable name", 8, true, [](ActionAssembler& a) { a.push("lib.filters.BlurFilter").getVariable(); },
         true},
        {"inside a function", 8, true,
         [](ActionAssembler& a) {
             // f = function () { return lib.filters.BlurFilter; }; f()
             a.push("f");
             // The nested function looks up lib through its own scope chain, not the caller's.
             a.defineFunction("", {}, [](ActionAssembler& f) { pushLibBlurFilter(f); f.op(ActionOp::Return); });
             a.setVariable();
             a.push(0, "f").callFunction();
         },
         true},
        {"not accepted", 8, false, pushLibBlurFilter, false},
        {"another name", 8, true,
         [](ActionAssembler& a) { a.push("lab").getVariable().push("filters").getMember().push("BlurFilter").getMember(); },
         false},
        {"other case, SWF 7", 7, true,
         [](ActionAssembler& a) { a.push("Lib").getVariable().push("filters").getMember().push("BlurFilter").getMember(); },
         false},
        {"other case, SWF 6", 6, true,
         [](ActionAssembler& a) { a.push("LIB").getVariable().push("filters").getMember().push("BlurFilter").getMember(); },
         true},
    };
    // Each case builds a fresh PackageRun, so one case's alias does not carry into the next.
    for (const Case& c : cases) {
        ActionAssembler a(c.version);
        c.pushValue(a);
        // Only the global BlurFilter itself traces true; an undefined lookup traces false.
        a.push("BlurFilter").getVariable().op(ActionOp::StrictEquals).trace();
        PackageRun r(c.version, c.accept);
        EXPECT_EQ(r.run(a), Lines{c.found ? "true" : "false"}) << c.what;
    }
}

TEST(ScriptBuiltinPackages, ARealGlobalOfTheSameNameComesFirst) {
    // _global.lib = 5; trace(lib); trace(typeof _global.lib);
    ActionAssembler a(8);
    // Setting _global.lib first shows that a real global wins over the accepted root name.
    a.push("_global").getVariable().push("lib", 5).setMember();
    a.push("lib").getVariable().trace();
    a.push("_global").getVariable().push("lib").getMember().op(ActionOp::TypeOf).trace();
    PackageRun r(8, true);
    EXPECT_EQ(r.run(a), (Lines{"5", "number"}));
}

TEST(ScriptBuiltinPackages, WithoutTheNameAcceptedLibIsUndefined) {
    ActionAssembler a(8);
    // Without the alias, both the plain read and the _global member read are undefined.
    a.push("lib").getVariable().op(ActionOp::TypeOf).trace();
    a.push("_global").getVariable().push("lib").getMember().op(ActionOp::TypeOf).trace();
    PackageRun r(8, false);
    EXPECT_EQ(r.run(a), (Lines{"undefined", "undefined"}));
}
