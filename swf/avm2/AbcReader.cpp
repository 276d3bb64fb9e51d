/*
 * Reads ABC primitives from a byte span with one cursor and one failure record. Every read asks
 * need() first. On the first shortfall fail() records the message and the cursor, and from then on
 * each read returns zero without moving. u30() and count() build on u32() and add range checks.
 * When one of those checks fails, the cursor goes back to where the value began, so errorOffset()
 * names the value's first byte.
 */
#include "swf/avm2/AbcReader.h"

#include <cstring>

namespace swf::avm2 {

void AbcReader::fail(std::string message) {
    // Only the first failure is kept; a later call leaves the message and offset alone.
    if (failed_) return;
    failed_ = true;
    error_ = std::move(message);
    errorOffset_ = pos_;
}

bool AbcReader::need(size_t n) {
    // Once failed, every read stops here, so the reads after a fault neither move pos_ nor report
    // a second error.
    if (failed_) return false;
    if (remaining() < n) {
        fail("data ends " + std::to_string(n - remaining()) + " byte(s) early");
        return false;
    }
    return true;
}

uint8_t AbcReader::u8() {
    if (!need(1)) return 0;
    return data_[pos_++];
}

uint16_t AbcReader::u16() {
    if (!need(2)) return 0;
    // Low byte first: bytes 34 12 give 0x1234.
    const uint16_t v = static_cast<uint16_t>(data_[pos_] | data_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
}

uint32_t AbcReader::u32() {
    uint32_t value = 0;
    // Shifts 0, 7, 14, 21 and 28 allow five bytes; at shift 28 the bits of the byte above bit 31
    // fall off the uint32_t.
    for (int shift = 0; shift < 35; shift += 7) {
        if (!need(1)) return 0;
        const uint8_t b = data_[pos_++];
        value |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return value;
    }
    return value;  // the fifth byte ends the number whatever its top bit
}

uint32_t AbcReader::u30() {
    const size_t at = pos_;
    const uint32_t v = u32();
    // Example: bytes 80 80 80 80 04 give 4 << 28, which is 2^30 and fails. A read that ran out of
    // data has already failed and keeps that error.
    if (v >= (1u << 30) && !failed_) {
        pos_ = at;
        fail("a u30 value is 2^30 or more");
        return 0;
    }
    return v;
}

int32_t AbcReader::s24() {
    if (!need(3)) return 0;
    uint32_t v = data_[pos_] | data_[pos_ + 1] << 8 | static_cast<uint32_t>(data_[pos_ + 2]) << 16;
    pos_ += 3;
    // Sign extension from bit 23: bytes FE FF FF give 0xFFFFFE, which becomes 0xFFFFFFFE, or -2.
    if (v & 0x800000) v |= 0xFF000000u;
    return static_cast<int32_t>(v);
}

double AbcReader::d64() {
    if (!need(8)) return 0;
    uint64_t bits = 0;
    // The loop starts from the last byte, so the first byte ends up lowest: little-endian whatever
    // the host.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | data_[pos_ + static_cast<size_t>(i)];
    pos_ += 8;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

std::span<const uint8_t> AbcReader::bytes(size_t n) {
    if (!need(n)) return {};
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

std::string AbcReader::string() {
    const uint32_t length = u30();
    const auto b = bytes(length);
    return std::string(b.begin(), b.end());
}

uint32_t AbcReader::count(std::string_view what, size_t minBytes) {
    const size_t at = pos_;
    const uint32_t n = u30();
    if (failed_) return 0;
    // Dividing the remaining bytes avoids overflowing n * minBytes. With 10 bytes left and
    // minBytes 4, at most 2 records fit, so a count of 3 fails.
    if (minBytes > 0 && n > remaining() / minBytes) {
        pos_ = at;
        fail(std::string(what) + " count " + std::to_string(n) + " exceeds the data left");
        return 0;
    }
    return n;
}

}  // namespace swf::avm2
