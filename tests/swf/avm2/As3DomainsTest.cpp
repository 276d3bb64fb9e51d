// Application domains: the definitions of a movie's scripts by qualified
// name, found by getlex, findpropstrict and finddef (running the defining
// script first), and a child domain whose lookups fall back to its parent.

#include <gtest/gtest.h>

#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;
using swftest::AbcTrait;

std::shared_ptr<const AbcFile> decodeDomainFile(AbcAssembler& a) {
    const AbcDecodeResult d = decodeAbc(a.bytes());
    EXPECT_TRUE(d.ok()) << d.error;
    return d.file;
}

// A file whose one script defines pkg::<name> as a function returning `text`
// and traces "<name> ready" when it initialises.
std::shared_ptr<const AbcFile> definingFile(const std::string& name, const std::string& text) {
    AbcAssembler a;
    const uint32_t qualified = a.qname(a.packageNs("pkg"), name);
    const uint32_t f = a.method({}, [&](AbcCode& m) { m.pushString(text).returnValue(); });
    const uint32_t init = a.method({}, [&](AbcCode& c) {
        c.getLocal0().pushScope().pushString(name + " ready").trace();
        c.getLocal0().op(op::NewFunction).u30(f).op(op::InitProperty).u30(qualified).returnVoid();
    });
    a.script(init, {AbcTrait::slot(qualified)});
    return decodeDomainFile(a);
}

// A file whose entry script calls pkg::<name>() through `lookup` and traces the result.
std::shared_ptr<const AbcFile> usingFile(const std::string& name, uint8_t lookup = op::FindPropStrict) {
    AbcAssembler a;
    const uint32_t qualified = a.qname(a.packageNs("pkg"), name);
    const uint32_t init = a.method({}, [&](AbcCode& c) {
        c.getLocal0().pushScope().op(lookup).u30(qualified).op(op::CallProperty).u30(qualified).u30(0).trace().returnVoid();
    });
    a.script(init);
    return decodeDomainFile(a);
}

}  // namespace

TEST(As3Domains, DefinitionsAreFoundByQualifiedNameAndInitialiseTheirScript) {
    for (const uint8_t lookup : {op::FindPropStrict, op::FindDef}) {
        as3test::As3Run run;
        run.machine.loadFile(definingFile("helper", "from helper"));
        const RunResult r = run.machine.runScript(usingFile("helper", lookup), 0);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(run.traces, (std::vector<std::string>{"helper ready", "from helper"}));
    }
    // Another package's name is another definition.
    as3test::As3Run run;
    run.machine.loadFile(definingFile("helper", "x"));
    AbcAssembler a;
    const uint32_t other = a.qname(a.packageNs("elsewhere"), "helper");
    const RunResult r = run.runCode(a, [&](AbcCode& c) { c.op(op::GetLex).u30(other).returnVoid(); });
    EXPECT_NE(r.error.find("ReferenceError: Error #1065: Variable elsewhere::helper is not defined."), std::string::npos)
        << r.error;
}

TEST(As3Domains, AChildDomainFallsBackToItsParent) {
    as3test::As3Run run;
    Machine& m = run.machine;
    Machine::Domain* child = m.newChildDomain(m.rootDomain());
    m.loadFile(definingFile("shared", "parent's"));
    m.loadFile(definingFile("own", "child's"), child);
    // The child finds its own definitions and its parent's.
    RunResult r = m.runScript(usingFile("own"), 0, child);
    EXPECT_TRUE(r.ok) << r.error;
    r = m.runScript(usingFile("shared"), 0, child);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(run.traces, (std::vector<std::string>{"own ready", "child's", "shared ready", "parent's"}));
    // The parent does not see the child's.
    r = m.runScript(usingFile("own"), 0);
    EXPECT_NE(r.error.find("ReferenceError: Error #1065: Variable pkg::own is not defined."), std::string::npos) << r.error;
    // A sibling domain does not either.
    Machine::Domain* sibling = m.newChildDomain(m.rootDomain());
    r = m.runScript(usingFile("own"), 0, sibling);
    EXPECT_FALSE(r.ok);
}
