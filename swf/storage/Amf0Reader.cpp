/*
 * Reads one AMF0 value at a time: value() picks the reading by the leading marker, and node() and
 * members() recurse for objects and arrays, passing a depth that grows by one per level. Each
 * helper fails through fail(), which sets failed_. After that remaining() reports 0, so every
 * later read fails on its length check. Objects and arrays go into graph_ as soon as they begin.
 * references_ gives each one its reference index in that order, which is how a Reference marker
 * finds an object, even one that is still being read.
 */
#include "swf/storage/Amf0Reader.h"

#include <bit>

#include "swf/storage/Amf0Markers.h"

namespace swf::storage {

bool Amf0Reader::u8(uint8_t& out) {
    // The check comes first, so a failed or exhausted reader never indexes past bytes_.
    if (remaining() < 1) return fail();
    out = bytes_[pos_++];
    return true;
}

bool Amf0Reader::u16(uint16_t& out) {
    if (remaining() < 2) return fail();
    // Big-endian: the bytes 0x01 0x02 give 0x0102, which is 258.
    out = static_cast<uint16_t>(bytes_[pos_] << 8 | bytes_[pos_ + 1]);
    pos_ += 2;
    return true;
}

bool Amf0Reader::u32(uint32_t& out) {
    uint16_t high = 0, low = 0;
    if (!u16(high) || !u16(low)) return false;
    out = uint32_t(high) << 16 | low;
    return true;
}

bool Amf0Reader::f64(double& out) {
    uint32_t high = 0, low = 0;
    if (!u32(high) || !u32(low)) return false;
    // The eight bytes are taken as the IEEE bit pattern, high word first, with no numeric
    // conversion.
    out = std::bit_cast<double>(uint64_t(high) << 32 | low);
    return true;
}

bool Amf0Reader::bytes(size_t n, std::string& out) {
    // The length is checked before assign(), so a 32-bit length of 4 GB with ten bytes left fails
    // without allocating.
    if (remaining() < n) return fail();
    out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return true;
}

bool Amf0Reader::shortString(std::string& out) {
    uint16_t length = 0;
    return u16(length) && bytes(length, out);
}

std::optional<AmfValue> Amf0Reader::value() { return value(0); }

std::optional<AmfValue> Amf0Reader::value(int depth) {
    uint8_t marker = 0;
    if (!u8(marker)) return std::nullopt;
    switch (marker) {
    case amf0::Number: {
        double d = 0;
        if (!f64(d)) return std::nullopt;
        return AmfValue::fromNumber(d);
    }
    case amf0::Boolean: {
        uint8_t b = 0;
        if (!u8(b)) return std::nullopt;
        return AmfValue::fromBoolean(b != 0);
    }
    case amf0::String: {
        std::string s;
        if (!shortString(s)) return std::nullopt;
        return AmfValue::fromString(std::move(s));
    }
    case amf0::LongString:
    case amf0::XmlDocument: {  // an XML document is kept as its text
        uint32_t length = 0;
        std::string s;
        if (!u32(length) || !bytes(length, s)) return std::nullopt;
        return AmfValue::fromString(std::move(s));
    }
    case amf0::Null: return AmfValue::null();
    case amf0::Undefined:
    case amf0::Unsupported: return AmfValue::undefined();
    case amf0::Date: {
        double ms = 0;
        uint16_t zone = 0;
        // The time zone is read only to move past its two bytes; the value keeps the milliseconds
        // alone.
        if (!f64(ms) || !u16(zone)) return std::nullopt;
        return AmfValue::fromDate(ms);
    }
    case amf0::Reference: {
        uint16_t index = 0;
        if (!u16(index)) return std::nullopt;
        // Only an object or array already begun can be named: with two begun, indexes 0 and 1 are
        // accepted and 2 fails.
        if (index >= references_.size()) {
            fail();
            return std::nullopt;
        }
        return AmfValue::fromNode(references_[index]);
    }
    case amf0::Object:
    case amf0::TypedObject:
    case amf0::EcmaArray:
    case amf0::StrictArray: return node(marker, depth);
    default:  // movie clips, record sets, AMF3 and unknown markers have no reading here
        fail();
        return std::nullopt;
    }
}

std::optional<AmfValue> Amf0Reader::node(uint8_t marker, int depth) {
    // Depth counts nesting levels from 0 at the top value, so the limit keeps the recursion
    // through value(), node() and members() bounded.
    if (depth >= kMaxAmfDepth) {
        fail();
        return std::nullopt;
    }
    AmfNode n;
    if (marker == amf0::TypedObject && !shortString(n.className)) return std::nullopt;
    // The ECMA array's length is kept as written and is not compared with the number of members
    // that follow.
    if (marker == amf0::EcmaArray && !u32(n.length)) return std::nullopt;
    uint32_t count = 0;
    if (marker == amf0::StrictArray) {
        if (!u32(count)) return std::nullopt;
        // For example, a count of 1000 with 10 bytes left fails here, before any element is read
        // or stored.
        if (count > remaining()) {  // every value takes a byte at least
            fail();
            return std::nullopt;
        }
    }
    n.kind = marker == amf0::EcmaArray     ? AmfNode::Kind::EcmaArray
             : marker == amf0::StrictArray ? AmfNode::Kind::StrictArray
                                           : AmfNode::Kind::Object;
    // The node exists and has its reference index before its contents are
    // read, so a member referring back to it (a cycle) finds it. Its contents
    // are gathered apart and moved in at the end: the graph grows meanwhile.
    const uint32_t index = graph_.add(AmfNode{n.kind, std::move(n.className), {}, {}, n.length});
    references_.push_back(index);
    if (n.kind == AmfNode::Kind::StrictArray) {
        std::vector<AmfValue> elements;
        for (uint32_t i = 0; i < count; ++i) {
            std::optional<AmfValue> e = value(depth + 1);
            if (!e) return std::nullopt;
            elements.push_back(std::move(*e));
        }
        graph_.nodes[index].elements = std::move(elements);
    } else {
        std::vector<AmfMember> list;
        if (!members(list, depth)) return std::nullopt;
        graph_.nodes[index].members = std::move(list);
    }
    return AmfValue::fromNode(index);
}

bool Amf0Reader::members(std::vector<AmfMember>& out, int depth) {
    for (;;) {
        std::string name;
        if (!shortString(name)) return false;
        // An empty name then the end marker closes the object; an empty name
        // before any other value is a member called "".
        if (name.empty() && remaining() >= 1 && bytes_[pos_] == amf0::ObjectEnd) {
            // Consumes the end marker; the two bytes of the empty name were already read by
            // shortString().
            ++pos_;
            return true;
        }
        std::optional<AmfValue> v = value(depth + 1);
        if (!v) return false;
        out.push_back({std::move(name), std::move(*v)});
    }
}

}  // namespace swf::storage
