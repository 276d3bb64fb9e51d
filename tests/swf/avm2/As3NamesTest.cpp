// Names with namespaces: interned ids, namespace identity by kind and URI
// (private namespaces apart per definition), multinames with namespace sets
// and runtime parts, and the lookup order on objects (fixed traits, then
// public dynamic properties, then the prototype chain).

#include <gtest/gtest.h>

#include <functional>

#include "swf/avm2/Names.h"
#include "swf/avm2/Opcodes.h"
#include "tests/swf/avm2/As3RunSupport.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcCode;
using swftest::AbcTrait;

// One case: a label, code that emits the script body, the expected traces, and an expected error
// substring. An empty error means the run must succeed.
struct NamesCase {
    const char* name;
    std::function<void(AbcAssembler&, AbcCode&)> code;
    std::vector<std::string> traces;
    const char* error = "";
};

// Namespace kinds as the file codes them.
constexpr uint8_t kNsPrivate = 0x05, kNsNamespace = 0x08, kNsPackage = 0x16, kNsInternal = 0x17,
                  kNsProtected = 0x18, kNsExplicit = 0x19, kNsStaticProtected = 0x1A;

// The global object holds `x` seven times over, in seven namespaces, valued 1..7.
struct SevenNamespaces {
    // Pool indices of the seven namespaces, in the order their traits are valued 1 to 7.
    uint32_t pub, privA, privB, internal, explicitE, prot, staticProt;
    std::vector<AbcTrait> traits;
    explicit SevenNamespaces(AbcAssembler& a) {
        pub = a.packageNs();
        // Two calls with identical kind and URI still give two separate private namespaces, so
        // privA and privB do not match each other.
        privA = a.distinctNs(kNsPrivate, "");
        privB = a.distinctNs(kNsPrivate, "");
        internal = a.ns(kNsInternal, "");
        explicitE = a.ns(kNsExplicit, "urn:e");
        prot = a.ns(kNsProtected, "C");
        staticProt = a.ns(kNsStaticProtected, "C");
        int32_t value = 1;
        // Values follow this order: pub 1, privA 2, privB 3, internal 4, explicitE 5, prot 6,
        // staticProt 7.
        for (uint32_t ns : {pub, privA, privB, internal, explicitE, prot, staticProt}) {
            AbcTrait t = AbcTrait::slot(a.qname(ns, "x"));
            t.valueIndex = a.intConst(value++);
            t.valueKind = 0x03;
            traits.push_back(t);
        }
    }
};

// Each case gets a fresh assembler and machine. setUp runs before anything is assembled, and the
// seven `x` traits go on the script's global object.
void runNamesCases(const std::vector<NamesCase>& cases, const std::function<void(as3test::As3Run&)>& setUp = {}) {
    for (const NamesCase& c : cases) {
        AbcAssembler a;
        as3test::As3Run run;
        if (setUp) setUp(run);
        // Built before the case's code, so its pool indices equal those of any probe assembler
        // built the same way first.
        SevenNamespaces seven(a);
        AbcAssembler* assembler = &a;
        const RunResult r = run.runCode(a, [&](AbcCode& code) { c.code(*assembler, code); }, {}, seven.traits);
        // When a case names an error, only the message is checked. The traces are compared in both
        // cases.
        if (std::string(c.error).empty()) EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        else EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(run.traces, c.traces) << c.name;
    }
}

}  // namespace

TEST(As3Names, InterningGivesOneIdPerNameAndNamespace) {
    Names names;
    EXPECT_EQ(names.intern("a"), names.intern("a"));
    EXPECT_NE(names.intern("a"), names.intern("b"));
    // An unknown string yields kAnyName, and find leaves the table unchanged.
    EXPECT_EQ(names.find("never"), kAnyName);  // finding does not intern
    const NameId uri = names.intern("urn:x");
    EXPECT_EQ(names.ns(NsClass::Public, uri), names.ns(NsClass::Public, uri));
    EXPECT_NE(names.ns(NsClass::Public, uri), names.ns(NsClass::PackageInternal, uri));
    // Public with the empty URI is the predefined public namespace id.
    EXPECT_EQ(names.ns(NsClass::Public, kEmptyName), kPublicNamespace);
    // uniqueNs makes a new namespace on every call, even for the same kind and URI.
    EXPECT_NE(names.uniqueNs(NsClass::Private, uri), names.uniqueNs(NsClass::Private, uri));
}

TEST(As3Names, EachNamespaceKindSeparatesFixedProperties) {
    // Returns a case body that reads multiname mn on the global scope and traces the value.
    auto get = [](uint32_t mn) {
        return [mn](AbcAssembler&, AbcCode& c) { c.op(op::GetGlobalScope).op(op::GetProperty).u30(mn).trace().returnVoid(); };
    };
    AbcAssembler probe;  // the same pool order in every case: indices are stable
    SevenNamespaces seven(probe);
    std::vector<NamesCase> cases;
    const char* kinds[] = {"public", "private A", "private B", "internal", "explicit", "protected", "static protected"};
    const uint32_t spaces[] = {seven.pub, seven.privA, seven.privB, seven.internal, seven.explicitE, seven.prot, seven.staticProt};
    for (int i = 0; i < 7; ++i)
        cases.push_back({kinds[i], [i, spaces](AbcAssembler& a, AbcCode& c) {
                             c.op(op::GetGlobalScope).op(op::GetProperty).u30(a.qname(spaces[i], "x")).trace().returnVoid();
                         }, {std::to_string(i + 1)}});
    cases.push_back({"a plain namespace with the empty URI is the public one", [get](AbcAssembler& a, AbcCode& c) {
                         get(a.qname(a.ns(kNsNamespace, ""), "x"))(a, c);
                     }, {"1"}});
    cases.push_back({"a package namespace is not the explicit one of the same URI", [get](AbcAssembler& a, AbcCode& c) {
                         get(a.qname(a.ns(kNsPackage, "urn:e"), "x"))(a, c);
                     }, {"undefined"}});
    cases.push_back({"a namespace set finds the member it holds", [get](AbcAssembler& a, AbcCode& c) {
                         get(a.multiname("x", a.nsSet({a.ns(kNsExplicit, "urn:other"), a.ns(kNsInternal, "")})))(a, c);
                     }, {"4"}});
    runNamesCases(cases);
}

TEST(As3Names, RuntimeNamesAndNamespacesComeFromTheStack) {
    runNamesCases({
        {"RTQName: the namespace on the stack", [](AbcAssembler& a, AbcCode& c) {
             c.op(op::GetGlobalScope).op(op::PushNamespace).u30(a.ns(kNsExplicit, "urn:e"));
             // The RTQName takes its namespace from the stack. The explicit "urn:e" namespace
             // holds 5.
             c.op(op::GetProperty).u30(a.rtqname("x")).trace().returnVoid();
         }, {"5"}},
        {"RTQNameL: namespace and name on the stack", [](AbcAssembler& a, AbcCode& c) {
             // A private namespace cannot be made again by kind and URI, so a probe rebuilt in the
             // same order recovers privB's pool index.
             AbcAssembler probe;  // the pool indices every case's file starts with
             const SevenNamespaces seven(probe);
             c.op(op::GetGlobalScope).op(op::PushNamespace).u30(seven.privB).pushString("x");
             c.op(op::GetProperty).u30(a.rtqnameL()).trace().returnVoid();
         }, {"3"}},
        {"MultinameL: the name on the stack, the set in the file", [](AbcAssembler& a, AbcCode& c) {
             // The name "x" comes from the stack and is looked up in the internal-only set, giving
             // 4.
             c.op(op::GetGlobalScope).pushString("x").op(op::GetProperty).u30(a.multinameL(a.nsSet({a.ns(kNsInternal, "")})));
             c.trace().returnVoid();
         }, {"4"}},
        {"a runtime namespace that is not one", [](AbcAssembler& a, AbcCode& c) {
             // A string stands where a namespace is expected, so the lookup fails with a TypeError
             // before any trace.
             c.op(op::GetGlobalScope).pushString("urn:e").op(op::GetProperty).u30(a.rtqname("x")).returnVoid();
         }, {}, "TypeError: Error #1034"},
    });
}

TEST(As3Names, DynamicPropertiesArePublicAndThePrototypeChainFollows) {
    runNamesCases({
        {"a dynamic property is in the public namespace only", [](AbcAssembler& a, AbcCode& c) {
             // Local 1 holds a new object with one dynamic property, a = 1.
             c.pushString("a").pushByte(1).op(op::NewObject).u30(1).setLocal(1);
             // The explicit namespace misses the dynamic property, so this gives undefined. The
             // set below includes the public namespace and finds 1.
             c.getLocal(1).op(op::GetProperty).u30(a.qname(a.ns(kNsExplicit, "urn:e"), "a")).trace();
             c.getLocal(1).op(op::GetProperty).u30(a.multiname("a", a.nsSet({a.ns(kNsExplicit, "urn:e"), a.packageNs()})));
             c.trace().returnVoid();
         }, {"undefined", "1"}},
        {"a non-public dynamic property cannot be made", [](AbcAssembler& a, AbcCode& c) {
             // Setting a property through a private qualified name on a plain object fails with a
             // ReferenceError.
             c.op(op::NewObject).u30(0).pushByte(1).op(op::SetProperty).u30(a.qname(a.distinctNs(kNsPrivate, ""), "b"));
             c.returnVoid();
         }, {}, "ReferenceError: Error #1056: Cannot create property b on Object."},
        {"own properties hide the prototype's", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t ctor = a.method({}, [](AbcCode& m) { m.returnVoid(); });
             c.op(op::NewFunction).u30(ctor).setLocal(1);
             // k is set on the constructor's prototype before any object is constructed.
             c.getLocal(1).getProperty("prototype").pushString("inherited").setProperty("k");
             c.getLocal(1).op(op::Construct).u30(0).setLocal(2);
             c.getLocal(2).getProperty("k").trace();
             // The own value hides the inherited one. Deleting it reveals "inherited" again, and
             // `in` sees the inherited k as true.
             c.getLocal(2).pushString("own").setProperty("k").getLocal(2).getProperty("k").trace();
             c.getLocal(2).op(op::DeleteProperty).u30(a.publicName("k")).pop().getLocal(2).getProperty("k").trace();
             c.pushString("k").getLocal(2).op(op::In).trace();
             // hasOwnProperty is found on Object's prototype at the end of the chain.
             c.getLocal(2).pushString("k").callProperty("hasOwnProperty", 1).trace().returnVoid();
         }, {"inherited", "own", "inherited", "true", "false"}},
        {"a function's prototype replaced serves the objects made after", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t ctor = a.method({}, [](AbcCode& m) { m.returnVoid(); });
             c.op(op::NewFunction).u30(ctor).setLocal(1);
             c.getLocal(1).op(op::Construct).u30(0).setLocal(2);
             // A new object {k: "replaced"} becomes the prototype. Objects made afterwards inherit
             // from it, while the one in local 2 keeps the old prototype and reads undefined.
             c.getLocal(1).pushString("k").pushString("replaced").op(op::NewObject).u30(1).setProperty("prototype");
             c.getLocal(1).op(op::Construct).u30(0).getProperty("k").trace();
             c.getLocal(2).getProperty("k").trace().returnVoid();
         }, {"replaced", "undefined"}},
    });
}

TEST(As3Names, TheLanguageNamespaceHoldsTheBuiltInMethods) {
    // Adds "urn:lang" as another URI taken for the language namespace. It is passed as setUp, so
    // it takes effect before the code runs.
    auto accept = [](as3test::As3Run& run) { run.machine.reservedNames().languageNamespace.alsoAccept("urn:lang"); };
    const std::vector<NamesCase> cases = {
        {"by the qualified name", [](AbcAssembler& a, AbcCode& c) {
             c.pushByte(1).pushByte(2).op(op::NewArray).u30(2).setLocal(1);
             // push returns the new length, 3, and the array then prints "1,2,3".
             c.getLocal(1).pushByte(3).op(op::CallProperty).u30(a.qname(a.ns(kNsNamespace, "urn:lang"), "push")).u30(1).trace();
             c.getLocal(1).trace().returnVoid();
         }, {"3", "1,2,3"}},
        {"by a namespace set that includes it", [](AbcAssembler& a, AbcCode& c) {
             c.pushByte(1).pushByte(2).op(op::NewArray).u30(2).pushString("-");
             // The internal member of the set misses and the urn:lang member finds join, giving
             // "1-2".
             c.op(op::CallProperty).u30(a.multiname("join", a.nsSet({a.ns(kNsInternal, ""), a.ns(kNsNamespace, "urn:lang")}))).u30(1);
             c.trace().returnVoid();
         }, {"1-2"}},
        {"another URI does not reach them", [](AbcAssembler& a, AbcCode& c) {
             // urn:other reaches no push, so the call targets nothing callable and fails with a
             // TypeError.
             c.op(op::NewArray).u30(0).op(op::CallProperty).u30(a.qname(a.ns(kNsNamespace, "urn:other"), "push")).u30(0);
             c.returnVoid();
         }, {}, "TypeError: Error #1006"},
    };
    runNamesCases(cases, accept);
    // A machine that does not take urn:lang for the language namespace finds nothing there.
    runNamesCases({{"not accepted", cases[2].code, {}, "TypeError: Error #1006"},
                   {"not accepted either", [](AbcAssembler& a, AbcCode& c) {
                        // Without the accepted URI, "urn:lang" behaves like any other URI and
                        // finds nothing.
                        c.op(op::NewArray).u30(0).op(op::CallProperty).u30(a.qname(a.ns(kNsNamespace, "urn:lang"), "push")).u30(0);
                        c.returnVoid();
                    }, {}, "TypeError: Error #1006"}});
}

TEST(As3Names, ArrayIndicesAsRuntimeNamesNeedNoInterning) {
    // Names made at run time ("1" + "2") were never interned; as array indices they still work.
    runNamesCases({
        {"get, in and delete by a made-up index", [](AbcAssembler& a, AbcCode& c) {
             const uint32_t byName = a.multinameL(a.nsSet({a.packageNs()}));
             // Elements are 0, 10, and on up to 120. 120 still fits a signed byte.
             for (int i = 0; i < 13; ++i) c.pushByte(int8_t(i * 10));
             c.op(op::NewArray).u30(13).setLocal(1);
             // "1" + "2" makes the index "12", whose element is 120.
             c.getLocal(1).pushString("1").pushString("2").op(op::Add).op(op::GetProperty).u30(byName).trace();
             // "11" is an index of the 13 elements, so this is true. 13 is one past the last
             // index, so the next check is false.
             c.pushString("1").pushString("1").op(op::Add).getLocal(1).op(op::In).trace();
             c.pushByte(13).getLocal(1).op(op::In).trace();
             // Deleting element "10" returns true, and reading index 10 afterwards gives
             // undefined.
             c.getLocal(1).pushString("1").pushString("0").op(op::Add).op(op::DeleteProperty).u30(byName).trace();
             c.getLocal(1).pushByte(10).op(op::GetProperty).u30(byName).trace().returnVoid();
         }, {"120", "true", "false", "true", "undefined"}},
    });
}
