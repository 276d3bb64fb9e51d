#pragma once
// Reads AMF0 from untrusted bytes: values into an AmfGraph, and the plain
// big-endian fields around them. Every length and count is checked against the
// bytes left before anything is allocated, nesting is bounded by
// kMaxAmfDepth, and a reference must name an object already begun. The first
// failure sticks: every later read fails too, so callers check once at the end
// or at each step, as suits them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "swf/storage/AmfValue.h"

namespace swf::storage {

class Amf0Reader {
public:
    // Objects and arrays read go into `graph` (which must outlive the reader).
    Amf0Reader(std::span<const uint8_t> bytes, AmfGraph& graph) : bytes_(bytes), graph_(graph) {}

    // One value and everything it holds; nothing when the bytes are not a whole, valid value.
    std::optional<AmfValue> value();

    bool u8(uint8_t& out);
    bool u16(uint16_t& out);
    bool u32(uint32_t& out);
    bool f64(double& out);
    // A 16-bit length and that many bytes.
    bool shortString(std::string& out);
    // `n` bytes; fails (allocating nothing) when fewer are left.
    bool bytes(size_t n, std::string& out);

    size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
    bool failed() const { return failed_; }

private:
    std::optional<AmfValue> value(int depth);
    std::optional<AmfValue> node(uint8_t marker, int depth);
    bool members(std::vector<AmfMember>& out, int depth);
    bool fail() { failed_ = true; return false; }

    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
    AmfGraph& graph_;
    std::vector<uint32_t> references_;  // reference index -> node, in the order objects began
};

}  // namespace swf::storage
