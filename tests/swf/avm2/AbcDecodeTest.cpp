// Decoding of whole ABC files: what a valid file holds, and the refusal of
// broken and hostile ones with a message saying why.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "tests/support/AbcAssembler.h"

namespace {

using namespace swf::avm2;
using swftest::AbcAssembler;
using swftest::AbcBytes;
using swftest::AbcCode;

// The smallest file: version 46.16, seven empty pools, and no methods,
// metadata, classes, scripts or bodies. Written out byte by byte.
const std::vector<uint8_t> kEmptyAbcFile{0x10, 0x00, 0x2E, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A file from its pools (as written) and what follows them, under a given version.
std::vector<uint8_t> abcWithPools(const std::function<void(AbcBytes&)>& pools,
                                  const std::function<void(AbcBytes&)>& rest, uint16_t minor = 16) {
    AbcBytes b;
    // The minor version is written first, so bytes 0–1 hold the minor and bytes 2–3 the major, the
    // same layout kEmptyAbcFile uses.
    b.u16(minor).u16(46);
    pools(b);
    rest(b);
    return b.data();
}
void emptyPools(AbcBytes& b) {
    // Seven zero counts, one per constant pool. Each pool then holds only its implied entry, as
    // the smallest-file test checks.
    for (int i = 0; i < 7; ++i) b.u30(0);
}
void noDefinitions(AbcBytes& b) {
    // Five zero counts, for methods, metadata, classes, scripts and method bodies, in that order.
    for (int i = 0; i < 5; ++i) b.u30(0);
}

}  // namespace

TEST(AbcDecode, TheSmallestFileDecodesWithTheImpliedPoolEntries) {
    const AbcDecodeResult r = decodeAbc(kEmptyAbcFile);
    ASSERT_TRUE(r.ok()) << r.error;
    const AbcFile& f = *r.file;
    EXPECT_EQ(f.majorVersion, 46);
    EXPECT_EQ(f.minorVersion, 16);
    // A zero count still yields one entry, so index 0 in each pool always resolves to a value.
    ASSERT_EQ(f.pool.ints.size(), 1u);
    EXPECT_EQ(f.pool.ints[0], 0);
    ASSERT_EQ(f.pool.doubles.size(), 1u);
    // The implied double is NaN, so it is checked with isnan, since NaN never compares equal to
    // itself.
    EXPECT_TRUE(std::isnan(f.pool.doubles[0]));
    EXPECT_EQ(f.pool.strings, std::vector<std::string>{""});
    EXPECT_EQ(f.pool.multinames.size(), 1u);
    EXPECT_TRUE(f.methods.empty());
}

TEST(AbcDecode, VersionsAreCheckedByMajorAndMinor) {
    struct Case {
        uint16_t major, minor;
        bool ok;
        const char* message;
    };
    // Only 46.15 and majors other than 46 are refused. Any minor of 16 or above under major 46
    // decodes.
    const Case cases[] = {
        {46, 16, true, ""},
        {46, 17, true, ""},   // later minor versions add instructions we table already
        {46, 25, true, ""},
        {46, 15, false, "older than 46.16"},
        {47, 16, false, "unsupported ABC major version 47"},
        {45, 16, false, "unsupported ABC major version 45"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = kEmptyAbcFile;
        // Only the low byte of each little-endian field is patched; every version in the table
        // fits in one byte.
        bytes[0] = uint8_t(c.minor);
        bytes[2] = uint8_t(c.major);
        const AbcDecodeResult r = decodeAbc(bytes);
        EXPECT_EQ(r.ok(), c.ok) << c.major << "." << c.minor;
        // Accepted cases use an empty message, which find matches at position 0 in any error
        // string, including an empty one.
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
    }
}

TEST(AbcDecode, PoolsHoldEveryKindOfEntry) {
    AbcAssembler a;
    const uint32_t i = a.intConst(-5), u = a.uintConst(0xFFFFFFFF), d = a.doubleConst(2.5);
    // The raw namespace kinds 0x05 and 0x18 are checked below to decode as Private and Protected.
    const uint32_t pkg = a.packageNs("pkg.x"), priv = a.ns(0x05, "p"), prot = a.ns(0x18, "q");
    const uint32_t set = a.nsSet({pkg, priv});
    const uint32_t qn = a.qname(pkg, "name"), qna = a.qname(pkg, "attr", true);
    const uint32_t rt = a.rtqname("r"), rta = a.rtqname("ra", true), rtl = a.rtqnameL(), rtla = a.rtqnameL(true);
    const uint32_t mn = a.multiname("m", set), mna = a.multiname("ma", set, true);
    const uint32_t ml = a.multinameL(set), mla = a.multinameL(set, true);
    const uint32_t vec = a.publicName("Vector"), intName = a.publicName("int");
    // A type name applies the Vector base to one parameter, int, and is expected to keep both
    // indices.
    const uint32_t generic = a.typeName(vec, {intName});
    const AbcDecodeResult r = decodeAbc(a.bytes());
    ASSERT_TRUE(r.ok()) << r.error;
    const ConstantPool& p = r.file->pool;
    EXPECT_EQ(p.ints[i], -5);
    EXPECT_EQ(p.uints[u], 0xFFFFFFFFu);
    EXPECT_EQ(p.doubles[d], 2.5);
    EXPECT_EQ(p.strings[p.namespaces[pkg].name], "pkg.x");
    EXPECT_EQ(p.namespaces[pkg].kind, NamespaceKind::Package);
    EXPECT_EQ(p.namespaces[priv].kind, NamespaceKind::Private);
    EXPECT_EQ(p.namespaces[prot].kind, NamespaceKind::Protected);
    EXPECT_EQ(p.namespaceSets[set], (std::vector<uint32_t>{pkg, priv}));

    // runtimeOperands is how many stack values the name consumes at run time. As the table shows,
    // RT and L in a kind name each add one, so RTQNameL takes 2.
    struct Expect {
        uint32_t index;
        MultinameKind kind;
        int runtimeOperands;
        bool attribute;
    };
    const Expect kinds[] = {
        {qn, MultinameKind::QName, 0, false},        {qna, MultinameKind::QNameA, 0, true},
        {rt, MultinameKind::RTQName, 1, false},      {rta, MultinameKind::RTQNameA, 1, true},
        {rtl, MultinameKind::RTQNameL, 2, false},    {rtla, MultinameKind::RTQNameLA, 2, true},
        {mn, MultinameKind::Multiname, 0, false},    {mna, MultinameKind::MultinameA, 0, true},
        {ml, MultinameKind::MultinameL, 1, false},   {mla, MultinameKind::MultinameLA, 1, true},
        {generic, MultinameKind::TypeName, 0, false},
    };
    // Attribute-ness is checked from the decoded kind, so each A variant must report true and its
    // plain twin false.
    for (const Expect& e : kinds) {
        const MultinameInfo& m = p.multinames[e.index];
        EXPECT_EQ(m.kind, e.kind) << e.index;
        EXPECT_EQ(m.runtimeStackOperands(), e.runtimeOperands) << e.index;
        EXPECT_EQ(m.isAttribute(), e.attribute) << e.index;
    }
    EXPECT_EQ(p.strings[p.multinames[qn].name], "name");
    EXPECT_EQ(p.multinames[qn].ns, pkg);
    EXPECT_EQ(p.strings[p.multinames[mn].name], "m");
    EXPECT_EQ(p.multinames[ml].nsSet, set);
    EXPECT_EQ(p.multinames[generic].typeBase, vec);
    EXPECT_EQ(p.multinames[generic].typeParameters, std::vector<uint32_t>{intName});
}

TEST(AbcDecode, MethodsClassesScriptsAndBodiesKeepTheirFields) {
    AbcAssembler a;
    const uint32_t intType = a.publicName("int");
    swftest::AbcMethodOptions sig;
    sig.parameterTypes = {intType, 0};
    sig.returnType = intType;
    sig.name = "f";
    sig.flags = 0x01;  // needs arguments
    // An optional value is a pool index and a kind byte; kind 0x03 is expected to decode as
    // ConstantKind::Int with index 9 in the int pool.
    sig.optionalValues = {{a.intConst(9), 0x03}};
    sig.parameterNames = {"x", "y"};
    const uint32_t f = a.method(sig, [](AbcCode& c) {
        // Labels become code offsets. getLocal(1) takes one byte and each returnValue one more, so
        // "from", "to" and "handler" land at 0, 1 and 2, matching the three code bytes and the
        // exception range checked below.
        c.label("from").getLocal(1).label("to").returnValue().label("handler").returnValue();
    }, {.maxStack = 3, .localCount = 5, .initScopeDepth = 1, .maxScopeDepth = 2,
        .exceptions = {{"from", "to", "handler", a.publicName("Error"), a.publicName("e")}},
        .traits = {swftest::AbcTrait::slot(a.publicName("local"), 1, intType)}});
    // Flag 0x20 marks a method with no body, so its decoded body index stays -1.
    const uint32_t native = a.methodInfo({.flags = 0x20});
    const uint32_t init = a.method({}, [](AbcCode& c) { c.returnVoid(); });
    // The second item has an empty key, which is written as string index 0, and the test expects
    // exactly 0 back.
    const uint32_t md = a.metadata("Meta", {{"key", "value"}, {"", "bare"}});
    swftest::AbcTrait withMeta = swftest::AbcTrait::method(a.publicName("m"), native);
    withMeta.metadata = {md};
    // Only Final is set here. The decoded trait also reports Metadata, because it carries a
    // metadata list.
    withMeta.attributes = 0x1;  // final
    // Trait kind 6 decodes as Const, with a value index into the strings and value kind 0x01,
    // which decodes as Utf8.
    swftest::AbcTrait constant{a.publicName("K"), 6, 0, 2, 0, a.string("text"), 0x01};
    const uint32_t prot = a.ns(0x18, "C");
    // Class flag 0x01 is expected to decode as Sealed. The protected namespace and the single
    // interface are kept on the instance.
    const uint32_t cls = a.addClass(a.publicName("C"), a.publicName("Object"), 0x01, init, init, {withMeta, constant},
                                    {swftest::AbcTrait{a.publicName("g"), 2, 0, 3, f}}, {a.publicName("I")}, prot);
    // Script trait kinds 4 and 5 decode as Class and Function, and the Function trait keeps f as
    // its index.
    a.script(init, {swftest::AbcTrait{a.publicName("C"), 4, 0, 1, cls},
                    swftest::AbcTrait{a.publicName("fn"), 5, 0, 2, f}});
    const AbcDecodeResult r = decodeAbc(a.bytes());
    ASSERT_TRUE(r.ok()) << r.error;
    const AbcFile& file = *r.file;

    const MethodInfo& m = file.methods[f];
    EXPECT_EQ(m.parameterTypes, (std::vector<uint32_t>{intType, 0}));
    EXPECT_EQ(m.returnType, intType);
    EXPECT_EQ(file.string(m.name), "f");
    EXPECT_TRUE(m.has(MethodFlags::NeedArguments));
    ASSERT_EQ(m.optionalValues.size(), 1u);
    EXPECT_EQ(m.optionalValues[0].kind, ConstantKind::Int);
    EXPECT_EQ(file.pool.ints[m.optionalValues[0].index], 9);
    ASSERT_EQ(m.parameterNames.size(), 2u);
    EXPECT_EQ(file.string(m.parameterNames[1]), "y");
    // body indexes into file.bodies; -1 means the method has none.
    ASSERT_GE(m.body, 0);
    EXPECT_EQ(file.methods[native].body, -1);

    const MethodBody& b = file.bodies[size_t(m.body)];
    EXPECT_EQ(b.maxStack, 3u);
    EXPECT_EQ(b.localCount, 5u);
    EXPECT_EQ(b.initScopeDepth, 1u);
    EXPECT_EQ(b.maxScopeDepth, 2u);
    EXPECT_EQ(b.code, (std::vector<uint8_t>{0xD1, 0x48, 0x48}));
    ASSERT_EQ(b.exceptions.size(), 1u);
    EXPECT_EQ(b.exceptions[0].from, 0u);
    EXPECT_EQ(b.exceptions[0].to, 1u);
    EXPECT_EQ(b.exceptions[0].target, 2u);
    ASSERT_EQ(b.traits.size(), 1u);
    EXPECT_EQ(b.traits[0].slotId, 1u);
    EXPECT_EQ(b.traits[0].typeName, intType);

    ASSERT_EQ(file.metadata.size(), 1u);
    EXPECT_EQ(file.string(file.metadata[0].name), "Meta");
    ASSERT_EQ(file.metadata[0].items.size(), 2u);
    EXPECT_EQ(file.string(file.metadata[0].items[0].key), "key");
    EXPECT_EQ(file.metadata[0].items[1].key, 0u);
    EXPECT_EQ(file.string(file.metadata[0].items[1].value), "bare");

    ASSERT_EQ(file.instances.size(), 1u);
    const InstanceInfo& in = file.instances[0];
    EXPECT_EQ(in.flags & InstanceFlags::Sealed, InstanceFlags::Sealed);
    EXPECT_EQ(in.protectedNs, prot);
    EXPECT_EQ(in.interfaces.size(), 1u);
    ASSERT_EQ(in.traits.size(), 2u);
    EXPECT_EQ(in.traits[0].kind, TraitKind::Method);
    EXPECT_EQ(in.traits[0].attributes, TraitAttributes::Final | TraitAttributes::Metadata);
    EXPECT_EQ(in.traits[0].metadata, std::vector<uint32_t>{md});
    EXPECT_EQ(in.traits[1].kind, TraitKind::Const);
    EXPECT_TRUE(in.traits[1].hasValue);
    EXPECT_EQ(in.traits[1].value.kind, ConstantKind::Utf8);
    EXPECT_EQ(file.string(in.traits[1].value.index), "text");
    EXPECT_EQ(file.classes[0].traits[0].kind, TraitKind::Getter);
    EXPECT_EQ(file.classes[0].traits[0].dispId, 3u);
    ASSERT_EQ(file.scripts.size(), 1u);
    EXPECT_EQ(file.scripts[0].traits[0].kind, TraitKind::Class);
    EXPECT_EQ(file.scripts[0].traits[1].kind, TraitKind::Function);
    EXPECT_EQ(file.scripts[0].traits[1].index, f);
}

TEST(AbcDecode, BrokenFilesAreRefusedWithTheirReason) {
    // Each written by hand after the version: the pools, then methods, metadata,
    // classes, scripts and bodies.
    using Write = std::function<void(AbcBytes&)>;
    struct Case {
        const char* name;
        Write pools;
        Write rest;
        const char* message;
    };
    // An identity wrapper that only labels which lambda in a case writes the pools.
    auto pools = [](const Write& w) { return w; };
    const Case cases[] = {
        {"int count past the data", pools([](AbcBytes& b) { b.u30(0x3FFFFFFF).s32(1); }), noDefinitions,
         "int count"},
        {"string count past the data", pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(1u << 29); }),
         noDefinitions, "string count"},
        {"double cut short", pools([](AbcBytes& b) { b.u30(0).u30(0).u30(2).u8(0); }), noDefinitions,
         "double count"},
        {"string longer than the data", pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(2).u30(50).u8('x'); }),
         noDefinitions, "ends"},
        {"unknown namespace kind",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x42).u30(0).u30(0).u30(0); }),
         noDefinitions, "unknown namespace kind 66"},
        {"namespace name outside the strings",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x16).u30(3).u30(0).u30(0); }),
         noDefinitions, "namespace name index 3"},
        {"namespace set holding namespace 0",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u30(1).u30(0).u30(0); }),
         noDefinitions, "namespace set member index 0"},
        {"unknown multiname kind", pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x42); }),
         noDefinitions, "unknown multiname kind 66"},
        {"QName namespace outside the pool",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x07).u30(1).u30(0); }),
         noDefinitions, "QName namespace index 1"},
        {"Multiname without a namespace set",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x09).u30(0).u30(0); }),
         noDefinitions, "Multiname namespace set index 0"},
        {"type name naming itself",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x1D).u30(1).u30(0); }),
         noDefinitions, "type name base index 1"},
        {"type name over a type name",
         pools([](AbcBytes& b) {
             // Pool counts of zero up to the multinames, whose count 4 means three written entries
             // after the implied one.
             b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(4);
             b.u8(0x07).u30(0).u30(0);            // 1: *::*
             // Entry 2 is a type name over base 1, a plain name, which is allowed.
             b.u8(0x1D).u30(1).u30(1).u30(1);     // 2: 1.<1>
             // Entry 3 uses entry 2, itself a type name, as its base, and that nesting is what the
             // decoder refuses.
             b.u8(0x1D).u30(2).u30(1).u30(1);     // 3: 2.<1>
         }),
         noDefinitions, "base is itself a type name"},
        {"method count past the data", emptyPools, [](AbcBytes& b) { b.u30(1000).u30(0); }, "method count"},
        {"more optional values than parameters", emptyPools,
         [](AbcBytes& b) { b.u30(1).u30(0).u30(0).u30(0).u8(0x08).u30(1).u30(0).u8(0); b.u30(0).u30(0).u30(0).u30(0); },
         "more optional values"},
        {"optional value of an unknown kind", emptyPools,
         [](AbcBytes& b) { b.u30(1).u30(1).u30(0).u30(0).u30(0).u8(0x08).u30(1).u30(0).u8(0x42); b.u30(0).u30(0).u30(0).u30(0); },
         "unknown constant kind 66"},
        {"optional int outside its pool", emptyPools,
         [](AbcBytes& b) { b.u30(1).u30(1).u30(0).u30(0).u30(0).u8(0x08).u30(1).u30(4).u8(0x03); b.u30(0).u30(0).u30(0).u30(0); },
         "int constant index 4"},
        {"parameter type outside the multinames", emptyPools,
         [](AbcBytes& b) { b.u30(1).u30(1).u30(0).u30(7).u30(0).u8(0); b.u30(0).u30(0).u30(0).u30(0); },
         "parameter type index 7"},
        {"script initializer outside the methods", emptyPools,
         [](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(1).u30(3).u30(0).u30(0); }, "script initializer index 3"},
        {"trait name not a QName",
         pools([](AbcBytes& b) {
             // Multiname 1 needs both its name and namespace at run time, so it cannot name a
             // trait.
             b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x11);  // 1: RTQNameL
         }),
         [](AbcBytes& b) {
             // One method with no parameters, no return type, no name and no flags.
             b.u30(1).u30(0).u30(0).u30(0).u8(0);                  // method 0
             // No metadata or classes, then one script with initializer 0 and one slot trait whose
             // name is multiname 1.
             b.u30(0).u30(0).u30(1).u30(0).u30(1).u30(1).u8(0).u30(0).u30(0).u30(0);  // script with a slot named 1
             // Zero method bodies ends the file.
             b.u30(0);
         },
         "trait name is not a QName"},
        {"unknown trait kind",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x07).u30(0).u30(0); }),
         [](AbcBytes& b) {
             b.u30(1).u30(0).u30(0).u30(0).u8(0);
             // Trait kind byte 9 matches no trait kind, so the decoder rejects it.
             b.u30(0).u30(0).u30(1).u30(0).u30(1).u30(1).u8(9).u30(0).u30(0);
             b.u30(0);
         },
         "unknown trait kind 9"},
        {"class trait outside the classes",
         pools([](AbcBytes& b) { b.u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(2).u8(0x07).u30(0).u30(0); }),
         [](AbcBytes& b) {
             b.u30(1).u30(0).u30(0).u30(0).u8(0);
             // Kind 4 is a class trait, but its class index 0 points into an empty class list.
             b.u30(0).u30(0).u30(1).u30(0).u30(1).u30(1).u8(4).u30(0).u30(0);
             b.u30(0);
         },
         "trait class index 0"},
        {"body for a native method", emptyPools,
         [](AbcBytes& b) {
             // Flag 0x20 marks the method native, so the body that follows must be refused.
             b.u30(1).u30(0).u30(0).u30(0).u8(0x20);
             b.u30(0).u30(0).u30(0);
             // One body for method 0, with a max stack of 1, one local, scope depths 0 and 0, and
             // one code byte.
             b.u30(1).u30(0).u30(1).u30(1).u30(0).u30(0).u30(1).u8(0x47).u30(0).u30(0);
         },
         "native method 0 has a body"},
        {"two bodies for one method", emptyPools,
         [](AbcBytes& b) {
             b.u30(1).u30(0).u30(0).u30(0).u8(0);
             b.u30(0).u30(0).u30(0);
             b.u30(2);
             // The second body names method 0 again, which is the duplicate the decoder reports.
             for (int i = 0; i < 2; ++i) b.u30(0).u30(0).u30(1).u30(0).u30(0).u30(1).u8(0x47).u30(0).u30(0);
         },
         "method 0 has two bodies"},
        {"code longer than the data", emptyPools,
         [](AbcBytes& b) {
             b.u30(1).u30(0).u30(0).u30(0).u8(0);
             b.u30(0).u30(0).u30(0);
             // Code length 1000 with only about a dozen bytes left, so the read runs past the
             // data.
             b.u30(1).u30(0).u30(0).u30(1).u30(0).u30(0).u30(1000).u8(0x47).u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(0).u30(0);
         },
         "data ends"},
        {"exception range past the code", emptyPools,
         [](AbcBytes& b) {
             b.u30(1).u30(0).u30(0).u30(0).u8(0);
             b.u30(0).u30(0).u30(0);
             b.u30(1).u30(0).u30(1).u30(1).u30(0).u30(0).u30(1).u8(0x47);
             // One exception whose range runs from 0 to 2, past the single code byte.
             b.u30(1).u30(0).u30(2).u30(0).u30(0).u30(0).u30(0);
         },
         "exception range outside the code"},
        {"initial scope depth above the maximum", emptyPools,
         [](AbcBytes& b) {
             b.u30(1).u30(0).u30(0).u30(0).u8(0);
             b.u30(0).u30(0).u30(0);
             // Initial scope depth 3 against a maximum of 2.
             b.u30(1).u30(0).u30(1).u30(1).u30(3).u30(2).u30(1).u8(0x47).u30(0).u30(0);
         },
         "initial scope depth above the maximum"},
    };
    // Each case must fail, name its reason and report a byte offset with "at byte".
    for (const Case& c : cases) {
        const AbcDecodeResult r = decodeAbc(abcWithPools(c.pools, c.rest));
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find("at byte"), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(AbcDecode, EveryCutOfAValidFileIsRefusedCleanly) {
    AbcAssembler a;
    const uint32_t m = a.method({.parameterTypes = {a.publicName("int")}, .name = "f"}, [](AbcCode& c) {
        c.getLocal0().pushScope().pushString("hi").pushDouble(0.5).pushInt(-7).pop().pop().returnValue();
    });
    a.script(m, {swftest::AbcTrait::slot(a.publicName("s"))});
    const std::vector<uint8_t> bytes = a.bytes();
    ASSERT_TRUE(decodeAbc(bytes).ok());
    // Every strict prefix, including the empty one at n = 0, must fail with a non-empty message,
    // whatever field it cuts.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const AbcDecodeResult r = decodeAbc(std::span<const uint8_t>(bytes).first(n));
        EXPECT_FALSE(r.ok()) << "cut at " << n;
        EXPECT_FALSE(r.error.empty()) << "cut at " << n;
    }
}

TEST(AbcDecode, RecordLimitBoundsWhatASmallFileMayAllocate) {
    // 200 one-byte strings fit the data but not a limit of 100 records.
    AbcBytes b;
    // A string count of 201 means 200 written strings plus the implied empty one.
    b.u16(16).u16(46).u30(0).u30(0).u30(0).u30(201);
    // Each string is a zero length, so each takes one byte and the 200 fit well within the data.
    for (int i = 0; i < 200; ++i) b.u30(0);
    // Zero counts for the three remaining pools.
    for (int i = 0; i < 3; ++i) b.u30(0);
    noDefinitions(b);
    EXPECT_TRUE(decodeAbc(b.data()).ok());
    AbcLimits limits;
    limits.maxRecords = 100;
    // Under a limit of 100 records the 200 strings are refused, even though the bytes are present.
    const AbcDecodeResult r = decodeAbc(b.data(), limits);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("too many records"), std::string::npos) << r.error;
    // Code bytes are not records: a long body passes a small record limit.
    AbcAssembler a;
    a.script(a.method({}, [](AbcCode& c) {
        for (int i = 0; i < 300; ++i) c.op(0x02);  // nop
        c.returnVoid();
    }));
    limits.maxRecords = 50;
    // The 300 nop bytes belong to a single body, so a record limit of 50 does not stop them.
    EXPECT_TRUE(decodeAbc(a.bytes(), limits).ok());
    limits = AbcLimits{};
    // The hand-built file is over 200 bytes long, so a 100-byte limit refuses it before any pool
    // is read.
    limits.maxBytes = 100;
    EXPECT_NE(decodeAbc(b.data(), limits).error.find("larger than the limit"), std::string::npos);
}
