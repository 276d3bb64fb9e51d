/*
 * Serializes an AmfGraph into out_ as AMF0 big-endian bytes. value() writes primitives inline and
 * hands nodes to node(), which recurses through members() or the array elements with a growing
 * depth. referenceOf_ remembers, per graph node, the reference index it got when first written. A
 * later encounter of that node, including one through a cycle, writes a 16-bit Reference instead
 * of the node's contents. A false result can leave partial bytes in out_.
 */
#include "swf/storage/Amf0Writer.h"

#include <bit>
#include <limits>

#include "swf/storage/Amf0Markers.h"

namespace swf::storage {

namespace {
// References carry a 16-bit index.
constexpr uint32_t kMaxReferences = 1u << 16;
}  // namespace

// Every node starts at -1, meaning not yet written, and is numbered by node() only when first
// reached.
Amf0Writer::Amf0Writer(const AmfGraph& graph) : graph_(graph), referenceOf_(graph.nodes.size(), -1) {}

void Amf0Writer::u16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v >> 8));
    out_.push_back(static_cast<uint8_t>(v));
}

void Amf0Writer::u32(uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v));
}

void Amf0Writer::f64(double v) {
    const auto bits = std::bit_cast<uint64_t>(v);
    u32(static_cast<uint32_t>(bits >> 32));
    u32(static_cast<uint32_t>(bits));
}

bool Amf0Writer::shortString(std::string_view s) {
    // The size is checked before anything is appended, so a refused string leaves no stray length.
    if (s.size() > std::numeric_limits<uint16_t>::max()) return false;
    u16(static_cast<uint16_t>(s.size()));
    raw(s);
    return true;
}

bool Amf0Writer::value(const AmfValue& v) { return value(v, 0); }

bool Amf0Writer::value(const AmfValue& v, int depth) {
    switch (v.kind) {
    case AmfValue::Kind::Undefined: u8(amf0::Undefined); return true;
    case AmfValue::Kind::Null: u8(amf0::Null); return true;
    case AmfValue::Kind::Boolean:
        u8(amf0::Boolean);
        u8(v.boolean ? 1 : 0);
        return true;
    case AmfValue::Kind::Number:
        u8(amf0::Number);
        f64(v.number);
        return true;
    case AmfValue::Kind::String:
        // Strings up to 65535 bytes take the short form; a 70000-byte string gets the LongString
        // marker and a 32-bit length.
        if (v.text.size() <= std::numeric_limits<uint16_t>::max()) {
            u8(amf0::String);
            return shortString(v.text);
        }
        if (v.text.size() > std::numeric_limits<uint32_t>::max()) return false;
        u8(amf0::LongString);
        u32(static_cast<uint32_t>(v.text.size()));
        raw(v.text);
        return true;
    case AmfValue::Kind::Date:
        u8(amf0::Date);
        f64(v.number);
        u16(0);  // the time zone: times are UTC, readers ignore it
        return true;
    case AmfValue::Kind::Node: return node(v.node, depth);
    }
    return false;
}

bool Amf0Writer::node(uint32_t index, int depth) {
    if (index >= graph_.nodes.size()) return false;
    if (referenceOf_[index] >= 0) {
        u8(amf0::Reference);
        // The cast keeps the value, because indexes are handed out only while nextReference_ is
        // below 65536.
        u16(static_cast<uint16_t>(referenceOf_[index]));
        return true;
    }
    // Both limits are checked before an index is assigned, so a refused node keeps -1.
    if (depth >= kMaxAmfDepth || nextReference_ >= kMaxReferences) return false;
    // The index is taken before the members are written, so a member that
    // leads back here (a cycle) becomes a reference.
    referenceOf_[index] = static_cast<int32_t>(nextReference_++);
    const AmfNode& n = graph_.nodes[index];
    switch (n.kind) {
    case AmfNode::Kind::Object:
        // A named class makes a TypedObject; Amf0Reader reads either form back into the Object
        // kind.
        if (n.className.empty()) {
            u8(amf0::Object);
        } else {
            u8(amf0::TypedObject);
            if (!shortString(n.className)) return false;
        }
        return members(n.members, depth);
    case AmfNode::Kind::EcmaArray:
        u8(amf0::EcmaArray);
        // The stored length is written as it is, whatever the number of members.
        u32(n.length);
        return members(n.members, depth);
    case AmfNode::Kind::StrictArray:
        if (n.elements.size() > std::numeric_limits<uint32_t>::max()) return false;
        u8(amf0::StrictArray);
        u32(static_cast<uint32_t>(n.elements.size()));
        for (const AmfValue& e : n.elements)
            if (!value(e, depth + 1)) return false;
        return true;
    }
    return false;
}

bool Amf0Writer::members(const std::vector<AmfMember>& list, int depth) {
    for (const AmfMember& m : list) {
        if (!shortString(m.name) || !value(m.value, depth + 1)) return false;
    }
    // An empty name and the end marker close the object, the same sequence Amf0Reader::members()
    // looks for.
    u16(0);
    u8(amf0::ObjectEnd);
    return true;
}

}  // namespace swf::storage
