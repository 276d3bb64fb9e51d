// One VM running code of two SWF versions, as a movie loaded into another
// does: each block follows its own rules for names (case below SWF 7) and
// conversions, on the same objects, with few and with many properties.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;
using namespace swf::avm1;

namespace mixed_versions_test {

struct MixedRun {
    ScriptRun base{8};
    std::vector<std::vector<uint8_t>> kept;  // code is cached by the address of its bytes

    Lines run(int version, const std::function<void(ActionAssembler&)>& build) {
        ActionAssembler a(version);
        build(a);
        kept.push_back(a.bytes());
        Vm& vm = base.engine->vm();
        base.host.traces.clear();
        CodeOrigin origin;
        origin.version = version;
        vm.beginScriptTime();
        vm.runCode(vm.codeFor(kept.back(), origin), vm.rootObject());
        return base.host.traces;
    }
};

// o = {} with `count` properties Key0..Key(count-1) = 0..count-1, made by version-8 code.
void makeObject(ActionAssembler& a, int count) {
    a.push("o", 0, "Object").op(ActionOp::NewObject).setVariable();
    for (int i = 0; i < count; ++i)
        a.push("o").getVariable().push("Key" + std::to_string(i), i).op(ActionOp::SetMember);
}

void traceMember(ActionAssembler& a, const std::string& name) {
    a.push("o").getVariable().push(name).op(ActionOp::GetMember).trace();
}

TEST(MixedVersions, NamesMatchWithoutCaseOnlyInCodeBelowVersion7) {
    for (int count : {3, 40}) {  // a short list of properties, and an indexed one
        SCOPED_TRACE(count);
        MixedRun r;
        r.run(8, [&](ActionAssembler& a) { makeObject(a, count); });
        const struct {
            const char* what;
            int version;
            std::function<void(ActionAssembler&)> build;
            Lines expected;
        } cases[] = {
            {"read in another case", 6, [](ActionAssembler& a) { traceMember(a, "KEY2"); }, {"2"}},
            {"the same read by version 8", 8, [](ActionAssembler& a) { traceMember(a, "KEY2"); }, {"undefined"}},
            {"written in another case: the one property changes", 6,
             [](ActionAssembler& a) { a.push("o").getVariable().push("kEY1", 99).op(ActionOp::SetMember); }, {}},
            {"version 8 sees it under its own spelling", 8,
             [](ActionAssembler& a) {
                 traceMember(a, "Key1");
                 traceMember(a, "kEY1");
             },
             {"99", "undefined"}},
            {"deleted in another case", 6,
             [](ActionAssembler& a) { a.push("o").getVariable().push("key0").op(ActionOp::Delete).trace(); }, {"true"}},
            {"gone for version 8 too", 8, [](ActionAssembler& a) { traceMember(a, "Key0"); }, {"undefined"}},
            {"a variable and a built-in name", 6,
             [](ActionAssembler& a) {
                 a.push("Total", 5).setVariable().push("TOTAL").getVariable().trace();
                 a.push("abc").push("LENGTH").op(ActionOp::GetMember).trace();
             },
             {"5", "3"}},
            {"the same for version 8", 8,
             [](ActionAssembler& a) {
                 a.push("TOTAL").getVariable().trace();
                 a.push("abc").push("LENGTH").op(ActionOp::GetMember).trace();
             },
             {"undefined", "undefined"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(r.run(c.version, c.build), c.expected);
        }
    }
}

TEST(MixedVersions, ConversionsFollowTheVersionOfTheCodeAndOfEachFunction) {
    MixedRun r;
    // Version-6 code leaves a function; version-8 code calls it and adds the same itself.
    r.run(6, [](ActionAssembler& a) {
        a.push("f").defineFunction("", {}, [](ActionAssembler& body) {
            body.push(1, Undefined{}).op(ActionOp::Add2).op(ActionOp::Return);
        });
        a.setVariable();
    });
    EXPECT_EQ(r.run(8,
                    [](ActionAssembler& a) {
                        a.push(0, "f").op(ActionOp::CallFunction).trace();
                        a.push(1, Undefined{}).op(ActionOp::Add2).trace();
                    }),
              (Lines{"1", "NaN"}));
}

TEST(MixedVersions, SpellingsOfANameSurviveCollections) {
    MixedRun r;
    r.base.engine->vm().setGcStress(true);
    r.run(8, [](ActionAssembler& a) {
        makeObject(a, 12);
        for (int i = 0; i < 12; ++i) a.push("KEY" + std::to_string(i)).op(ActionOp::Pop);  // other spellings, unused
    });
    r.base.engine->vm().collectGarbage();
    EXPECT_EQ(r.run(6, [](ActionAssembler& a) { traceMember(a, "key11"); }), Lines{"11"});
    EXPECT_EQ(r.run(8, [](ActionAssembler& a) { traceMember(a, "key11"); }), Lines{"undefined"});
}

}  // namespace mixed_versions_test
