#pragma once
// Writes AMF0: values of an AmfGraph, and the plain big-endian fields the
// formats around them (the shared object file) are made of. One writer keeps
// one reference table, so an object reached again anywhere in what it writes
// becomes a reference to the first time it was written.

#include <cstdint>
#include <string_view>
#include <vector>

#include "swf/storage/AmfValue.h"

namespace swf::storage {

class Amf0Writer {
public:
    explicit Amf0Writer(const AmfGraph& graph);

    // Appends `value` and whatever it reaches. False when it cannot be written:
    // nested deeper than kMaxAmfDepth, more objects than a reference can name,
    // a member or class name past 65535 bytes, or a node the graph lacks. What
    // was appended before the failure stays; callers drop the whole output.
    bool value(const AmfValue& value);

    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void f64(double v);
    // A 16-bit length and the bytes; false when longer than 65535 bytes.
    bool shortString(std::string_view s);
    void raw(std::string_view bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

    std::vector<uint8_t>& bytes() { return out_; }

private:
    bool value(const AmfValue& value, int depth);
    bool node(uint32_t index, int depth);
    bool members(const std::vector<AmfMember>& members, int depth);

    const AmfGraph& graph_;
    std::vector<int32_t> referenceOf_;  // per node: its reference index once written, else -1
    uint32_t nextReference_ = 0;
    std::vector<uint8_t> out_;
};

}  // namespace swf::storage
