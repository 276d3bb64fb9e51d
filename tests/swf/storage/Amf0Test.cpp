// AMF0 values through our writer and reader: every type, nesting, arrays with
// holes and named members, dates, shared objects and cycles, long strings.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "swf/storage/Amf0Reader.h"
#include "swf/storage/Amf0Writer.h"

using namespace swf::storage;

namespace {

// One round-trip case: either a plain root value with an empty graph, or a root of fromNode(0)
// whose graph must equal the one the reader rebuilds.
struct AmfCase {
    const char* name;
    AmfGraph graph;  // nodes numbered in the order the writer first meets them
    AmfValue root;
};

// Only className and members are set and kind stays at its default; the typed case passes "Point"
// as className, all others leave it empty.
AmfNode amfObject(std::vector<AmfMember> members, std::string className = {}) {
    AmfNode n;
    n.className = std::move(className);
    n.members = std::move(members);
    return n;
}

// The root is always node 0, so nodes[0] must be the top object and the rest must follow the
// writer's first-meeting order, because the test compares the rebuilt graph by equality.
AmfCase amfNodeCase(const char* name, std::vector<AmfNode> nodes) {
    AmfCase c{name, {}, AmfValue::fromNode(0)};
    c.graph.nodes = std::move(nodes);
    return c;
}

std::vector<AmfCase> amfRoundTripCases() {
    AmfNode ecma;
    ecma.kind = AmfNode::Kind::EcmaArray;
    // The array keeps its length apart from its members: three members here, one of them the
    // non-index key "name", against a length of 5.
    ecma.length = 5;  // elements 1, 2 and 4 are holes
    ecma.members = {{"0", AmfValue::fromNumber(1)}, {"3", AmfValue::fromString("three")},
                    {"name", AmfValue::fromBoolean(true)}};
    AmfNode strict;
    strict.kind = AmfNode::Kind::StrictArray;
    // The null element must survive as an element, and the last element points at node 1, which
    // the "strict array" case supplies as an empty object.
    strict.elements = {AmfValue::fromNumber(1), AmfValue::fromString("two"), AmfValue::null(), AmfValue::fromNode(1)};

    std::vector<AmfCase> cases = {
        {"number", {}, AmfValue::fromNumber(1.5)},
        {"negative infinity", {}, AmfValue::fromNumber(-INFINITY)},
        {"true", {}, AmfValue::fromBoolean(true)},
        {"false", {}, AmfValue::fromBoolean(false)},
        {"empty string", {}, AmfValue::fromString("")},
        {"UTF-8 string", {}, AmfValue::fromString("caf\xC3\xA9 \xF0\x9F\x8E\xAE")},
        {"long string", {}, AmfValue::fromString(std::string(70000, 'x'))},
        {"null", {}, AmfValue::null()},
        {"undefined", {}, AmfValue::undefined()},
        {"date", {}, AmfValue::fromDate(1.7e12)},
        amfNodeCase("nested objects", {amfObject({{"a", AmfValue::fromNumber(1)}, {"b", AmfValue::fromNode(1)}}),
                                       amfObject({{"c", AmfValue::fromString("x")}, {"d", AmfValue::fromDate(0)}})}),
        amfNodeCase("typed object", {amfObject({{"x", AmfValue::fromNumber(3)}}, "Point")}),
        amfNodeCase("member named by the empty string", {amfObject({{"", AmfValue::fromNumber(5)}})}),
        amfNodeCase("ECMA array with holes and names", {ecma}),
        amfNodeCase("strict array", {strict, amfObject({})}),
        amfNodeCase("cycle", {amfObject({{"self", AmfValue::fromNode(0)}})}),
        amfNodeCase("one object held twice", {amfObject({{"a", AmfValue::fromNode(1)}, {"b", AmfValue::fromNode(1)}}),
                                              amfObject({{"v", AmfValue::fromNumber(1)}})}),
    };
    // The deepest nesting both sides accept: a chain of kMaxAmfDepth objects.
    std::vector<AmfNode> chain;
    // Node i holds "next" pointing at node i + 1 and the last node is empty, so the chain is
    // exactly kMaxAmfDepth objects deep; the refusal test builds one more.
    for (int i = 0; i < kMaxAmfDepth; ++i)
        chain.push_back(amfObject(i + 1 < kMaxAmfDepth ? std::vector<AmfMember>{{"next", AmfValue::fromNode(i + 1)}}
                                                       : std::vector<AmfMember>{}));
    cases.push_back(amfNodeCase("deepest nesting", std::move(chain)));
    return cases;
}

// EXPECT_TRUE rather than ASSERT lets a refused write still return its bytes, so the failing case
// is also reported by the comparisons that follow.
std::vector<uint8_t> amfWritten(const AmfGraph& graph, const AmfValue& v) {
    Amf0Writer w(graph);
    EXPECT_TRUE(w.value(v));
    return w.bytes();
}

}  // namespace

// remaining() of 0 proves the reader consumed exactly the bytes written, and comparing graphs
// checks that node numbering, holes and shared nodes come back unchanged.
TEST(Amf0, EveryKindOfValueReadsBackAsWritten) {
    for (const AmfCase& c : amfRoundTripCases()) {
        const std::vector<uint8_t> bytes = amfWritten(c.graph, c.root);
        AmfGraph read;
        Amf0Reader r(bytes, read);
        std::optional<AmfValue> v = r.value();
        ASSERT_TRUE(v) << c.name;
        EXPECT_EQ(r.remaining(), 0u) << c.name;
        EXPECT_EQ(*v, c.root) << c.name;
        EXPECT_EQ(read, c.graph) << c.name;
    }
}

// At 65535 the short form fits: 1 marker + 2 length bytes + 65535 = 65538 bytes. At 65536 the long
// form is needed: 1 + 4 + 65536 = 65541.
TEST(Amf0, StringsPast65535BytesAreLongStrings) {
    for (size_t size : {size_t(65535), size_t(65536)}) {
        const std::vector<uint8_t> bytes = amfWritten({}, AmfValue::fromString(std::string(size, 'a')));
        const bool isLong = size > 65535;
        EXPECT_EQ(bytes[0], isLong ? 0x0C : 0x02) << size;
        EXPECT_EQ(bytes.size(), size + (isLong ? 5 : 3)) << size;
    }
}

// Node 1 is written in full under "a"; "b" meets it a second time and gets reference 1, and "c"
// points at the root, which was numbered 0 when writing began.
TEST(Amf0, AnObjectMetAgainIsWrittenAsAReference) {
    AmfGraph g;
    g.add(amfObject({{"a", AmfValue::fromNode(1)}, {"b", AmfValue::fromNode(1)}, {"c", AmfValue::fromNode(0)}}));
    g.add(amfObject({}));
    // object { a: object {}, b: reference 1, c: reference 0 }, as the format lays it out.
    const std::vector<uint8_t> expected = {0x03, 0x00, 0x01, 'a',  0x03, 0x00, 0x00, 0x09, 0x00, 0x01, 'b', 0x07,
                                           0x00, 0x01, 0x00, 0x01, 'c',  0x07, 0x00, 0x00, 0x00, 0x00, 0x09};
    EXPECT_EQ(amfWritten(g, AmfValue::fromNode(0)), expected);
}

// Three refusals: a chain of kMaxAmfDepth + 1 objects, a member name too long for a two-byte
// length, and a reference to node 7 in a graph of one node.
TEST(Amf0, WhatCannotBeWrittenIsRefused) {
    std::vector<AmfNode> tooDeep;
    for (int i = 0; i <= kMaxAmfDepth; ++i)
        tooDeep.push_back(amfObject(i < kMaxAmfDepth ? std::vector<AmfMember>{{"n", AmfValue::fromNode(i + 1)}}
                                                     : std::vector<AmfMember>{}));
    AmfGraph deep;
    deep.nodes = std::move(tooDeep);
    AmfGraph longName;
    longName.add(amfObject({{std::string(65536, 'n'), AmfValue::null()}}));
    AmfGraph missingNode;
    missingNode.add(amfObject({{"gone", AmfValue::fromNode(7)}}));
    const std::pair<const char*, const AmfGraph*> cases[] = {
        {"nested past the limit", &deep}, {"member name past 65535 bytes", &longName}, {"node outside the graph", &missingNode}};
    for (const auto& [name, graph] : cases) {
        Amf0Writer w(*graph);
        EXPECT_FALSE(w.value(AmfValue::fromNode(0))) << name;
    }
}
