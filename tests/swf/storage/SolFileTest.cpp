// The shared object file: a file written byte by byte here from the format's
// layout is read back to its values, our writer produces exactly those bytes,
// and damaged or hostile files are refused whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "swf/storage/SolFile.h"

using namespace swf::storage;

namespace {

using SolBytes = std::vector<uint8_t>;

// Writes a two-byte big-endian length, then the raw bytes; "Ada" becomes 0x00, 0x03, 'A', 'd',
// 'a'.
void appendSolText(SolBytes& out, const std::string& s) {
    out.push_back(static_cast<uint8_t>(s.size() >> 8));
    out.push_back(static_cast<uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// The header for an object named `name`, then `body`; the length field counts what follows it.
SolBytes solFileAround(const SolBytes& body, const std::string& name = "game", uint32_t amfVersion = 0) {
    // The body is gathered first because the outer length field counts only these bytes and what
    // follows them.
    SolBytes rest = {'T', 'C', 'S', 'O', 0x00, 0x04, 0x00, 0x00, 0x00, 0x00};
    appendSolText(rest, name);
    // The AMF version goes out as four big-endian bytes right after the name; the AMF3 refusal
    // case sets it to 3.
    for (int shift = 24; shift >= 0; shift -= 8) rest.push_back(static_cast<uint8_t>(amfVersion >> shift));
    rest.insert(rest.end(), body.begin(), body.end());
    SolBytes file = {0x00, 0xBF};
    // For an empty body named "e", rest is 10 + 3 + 4 = 17 bytes, so the file is 2 + 4 + 17 = 23
    // bytes and its length field reads 0, 0, 0, 17.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(rest.size() >> shift));
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

// One member of `data`: its name, the value's bytes, the zero byte.
SolBytes solMember(const std::string& name, const SolBytes& value) {
    // Each member must end in its zero byte; the case that leaves it out is refused.
    SolBytes out;
    appendSolText(out, name);
    out.insert(out.end(), value.begin(), value.end());
    out.push_back(0x00);
    return out;
}

// Concatenates the parts in order, so members appear in the file in the order listed.
SolBytes solJoined(std::initializer_list<SolBytes> parts) {
    SolBytes out;
    for (const SolBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// level: 3, name: "Ada", done: true, pos: {x: 1, y: 2}, again: pos, list: [null, undefined],
// when: a date at 1e12 ms.
SolBytes handWrittenSolFile() {
    // Each member's value bytes follow the AMF0 layout used in the writer test; "again" is a
    // reference to the first object, "pos".
    return solFileAround(solJoined({
        solMember("level", {0x00, 0x40, 0x08, 0, 0, 0, 0, 0, 0}),
        solMember("name", {0x02, 0x00, 0x03, 'A', 'd', 'a'}),
        solMember("done", {0x01, 0x01}),
        solMember("pos", {0x03, 0x00, 0x01, 'x', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 'y', 0x00, 0x40, 0x00,
                          0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09}),
        solMember("again", {0x07, 0x00, 0x00}),
        solMember("list", {0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, '0', 0x05, 0x00, 0x01, '1', 0x06, 0x00, 0x00, 0x09}),
        solMember("when", {0x0B, 0x42, 0x6D, 0x1A, 0x94, 0xA2, 0x00, 0x00, 0x00, 0x00, 0x00}),
    }));
}

// Nodes are added in the order the reader meets them, pos as 0 and list as 1, and "again" reuses
// node 0 instead of adding a third node.
SolContents handWrittenSolContents() {
    SolContents c;
    c.name = "game";
    AmfNode pos;
    pos.members = {{"x", AmfValue::fromNumber(1)}, {"y", AmfValue::fromNumber(2)}};
    AmfNode list;
    list.kind = AmfNode::Kind::EcmaArray;
    // The length of 2 matches the array's count in the file; its members are named "0" and "1".
    list.length = 2;
    list.members = {{"0", AmfValue::null()}, {"1", AmfValue::undefined()}};
    c.graph.add(pos);
    c.graph.add(list);
    c.members = {{"level", AmfValue::fromNumber(3)},  {"name", AmfValue::fromString("Ada")},
                 {"done", AmfValue::fromBoolean(true)}, {"pos", AmfValue::fromNode(0)},
                 {"again", AmfValue::fromNode(0)},     {"list", AmfValue::fromNode(1)},
                 {"when", AmfValue::fromDate(1e12)}};
    return c;
}

}  // namespace

TEST(SolFile, AFileWrittenFromTheLayoutReadsToItsValues) {
    // Name, members and graph are each compared separately, so a failure shows which part differs.
    std::optional<SolContents> read = decodeSolFile(handWrittenSolFile());
    ASSERT_TRUE(read);
    const SolContents expected = handWrittenSolContents();
    EXPECT_EQ(read->name, "game");
    EXPECT_EQ(read->members, expected.members);
    EXPECT_EQ(read->graph, expected.graph);
}

TEST(SolFile, OurWriterProducesTheSameBytes) {
    // Byte-for-byte equality means the writer must choose the same member order, the same
    // references and the same version 0 as the hand-built file.
    std::optional<SolBytes> written = encodeSolFile(handWrittenSolContents());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, handWrittenSolFile());
    SolContents empty;
    empty.name = "e";
    // Empty contents give only the header with no body: the 23-byte file worked out above.
    EXPECT_EQ(encodeSolFile(empty), solFileAround({}, "e"));
}

TEST(SolFile, DamagedAndHostileFilesAreRefusedWhole) {
    const SolBytes good = handWrittenSolFile();
    SolBytes wrongMagic = good;
    // Only the second of the two leading bytes changes.
    wrongMagic[1] = 0xBE;
    SolBytes wrongSignature = good;
    // The signature starts at index 6, after 2 leading bytes and the 4-byte length, so index 9 is
    // its fourth byte.
    wrongSignature[9] = 'X';
    SolBytes lengthPastEnd = good;
    // Index 5 is the last byte of the big-endian length, so the field claims one byte more than
    // the file holds.
    lengthPastEnd[5] += 1;
    SolBytes deep;  // objects nested 200 deep, each closed properly
    // The same four-byte opener 200 times, one value byte, then the same three-byte closer 200
    // times: the bytes are well formed and only the depth is refused.
    for (int i = 0; i < 200; ++i) deep.insert(deep.end(), {0x03, 0x00, 0x01, 'a'});
    deep.push_back(0x05);
    for (int i = 0; i < 200; ++i) deep.insert(deep.end(), {0x00, 0x00, 0x09});
    struct Case {
        const char* name;
        SolBytes file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header only in part", SolBytes(good.begin(), good.begin() + 9)},
        {"last byte cut", SolBytes(good.begin(), good.end() - 1)},
        {"wrong magic", wrongMagic},
        {"wrong signature", wrongSignature},
        {"length field past the end", lengthPastEnd},
        {"AMF3 body", solFileAround({}, "game", 3)},
        {"string length past the end", solFileAround(solMember("s", {0x02, 0xFF, 0xFF, 'a'}))},
        {"long string length past the end", solFileAround(solMember("s", {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}))},
        {"strict array count past the end", solFileAround(solMember("a", {0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}))},
        {"member name past the end", solFileAround({0x00, 0x09, 'n'})},
        {"object never closed", solFileAround(solMember("o", {0x03, 0x00, 0x01, 'a', 0x05}))},
        {"nesting too deep", solFileAround(solMember("deep", deep))},
        {"reference before any object", solFileAround(solMember("r", {0x07, 0x00, 0x00}))},
        {"reference to a missing index",
         solFileAround(solJoined({solMember("o", {0x03, 0x00, 0x00, 0x09}), solMember("r", {0x07, 0x00, 0x01})}))},
        {"end marker as a value", solFileAround(solMember("e", {0x09}))},
        {"movie clip marker", solFileAround(solMember("m", {0x04}))},
        {"AMF3 switch marker", solFileAround(solMember("m", {0x11, 0x01}))},
        {"unknown marker", solFileAround(solMember("m", {0x42}))},
        {"member without its zero byte", solFileAround({0x00, 0x01, 'n', 0x05, 0x07})},
        {"date cut short", solFileAround(solMember("d", {0x0B, 0x42, 0x6D}))},
    };
    // A refusal is nullopt for the whole file, never partly read contents.
    for (const Case& c : cases) EXPECT_FALSE(decodeSolFile(c.file)) << c.name;
}

TEST(SolFile, MembersShareOneReferenceTableAcrossTheFile) {
    // "a" holds an object; "b" refers back to it from another member.
    const SolBytes file = solFileAround(
        solJoined({solMember("a", {0x03, 0x00, 0x01, 'v', 0x05, 0x00, 0x00, 0x09}), solMember("b", {0x07, 0x00, 0x00})}));
    // The reference in "b" resolves only because numbering continues across members rather than
    // restarting for each one.
    std::optional<SolContents> read = decodeSolFile(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->members.size(), 2u);
    EXPECT_EQ(read->members[0].value, AmfValue::fromNode(0));
    EXPECT_EQ(read->members[1].value, AmfValue::fromNode(0));
    // The reference adds no node, so the graph holds just the object read under "a".
    EXPECT_EQ(read->graph.nodes.size(), 1u);
}
