#pragma once
// Values as AMF0 carries them, apart from any script machine: primitives held
// inline, and objects and arrays as nodes of a graph, named by index. A value
// that points at a node shares it, so an object reached twice (or a cycle) is
// one node, and the writer emits it once and refers back to it afterwards.
// The AS2 machine converts its objects to and from this graph; a later
// machine can do the same without touching the reader, the writer or the file store.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace swf::storage {

// Objects nested deeper than this are refused by the reader and by the writer,
// so neither recursion can exhaust the stack and what is written can be read.
inline constexpr int kMaxAmfDepth = 128;

struct AmfValue {
    enum class Kind : uint8_t { Undefined, Null, Boolean, Number, String, Date, Node };

    Kind kind = Kind::Undefined;
    bool boolean = false;
    double number = 0;  // a Number, or a Date's milliseconds since 1970 UTC
    std::string text;   // a String, UTF-8
    uint32_t node = 0;  // a Node: index into AmfGraph::nodes

    static AmfValue undefined() { return {}; }
    static AmfValue null() { return make(Kind::Null); }
    static AmfValue fromBoolean(bool b) { AmfValue v = make(Kind::Boolean); v.boolean = b; return v; }
    static AmfValue fromNumber(double d) { AmfValue v = make(Kind::Number); v.number = d; return v; }
    static AmfValue fromString(std::string s) { AmfValue v = make(Kind::String); v.text = std::move(s); return v; }
    static AmfValue fromDate(double ms) { AmfValue v = make(Kind::Date); v.number = ms; return v; }
    static AmfValue fromNode(uint32_t index) { AmfValue v = make(Kind::Node); v.node = index; return v; }

    friend bool operator==(const AmfValue&, const AmfValue&) = default;

private:
    static AmfValue make(Kind k) { AmfValue v; v.kind = k; return v; }
};

struct AmfMember {
    std::string name;  // UTF-8, at most 65535 bytes
    AmfValue value;
    friend bool operator==(const AmfMember&, const AmfMember&) = default;
};

struct AmfNode {
    // An ECMA array has named members like an object (its elements named "0",
    // "1"...) and a length; a strict array has only dense elements.
    enum class Kind : uint8_t { Object, EcmaArray, StrictArray };

    Kind kind = Kind::Object;
    std::string className;           // a typed object's class; empty for a plain object
    std::vector<AmfMember> members;  // Object and EcmaArray, in order
    std::vector<AmfValue> elements;  // StrictArray
    uint32_t length = 0;             // EcmaArray: the length as written

    friend bool operator==(const AmfNode&, const AmfNode&) = default;
};

struct AmfGraph {
    std::vector<AmfNode> nodes;

    uint32_t add(AmfNode node) {
        nodes.push_back(std::move(node));
        return static_cast<uint32_t>(nodes.size() - 1);
    }
    friend bool operator==(const AmfGraph&, const AmfGraph&) = default;
};

}  // namespace swf::storage
