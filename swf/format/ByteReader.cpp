/*
 * Implements the bounds-checked reads. Every byte read first drops any partial bit field, then
 * either consumes bytes from the span or sets the sticky error flag and yields zero or an empty
 * span. The multi-byte integers go through bytes(), so a short read consumes everything left and
 * every later read also fails.
 */
#include "swf/format/ByteReader.h"

namespace swf::format {

uint8_t ByteReader::u8() {
    align();
    if (pos_ >= data_.size()) {
        error_ = true;
        return 0;
    }
    return data_[pos_++];
}

uint16_t ByteReader::u16() {
    auto b = bytes(2);
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    return b.empty() ? 0 : static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t ByteReader::u32() {
    auto b = bytes(4);
    return b.empty() ? 0 : (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

float ByteReader::fixed8() { return static_cast<float>(i16()) / 256.0f; }

double ByteReader::fixed16() { return static_cast<int32_t>(u32()) / 65536.0; }

std::span<const uint8_t> ByteReader::bytes(size_t n) {
    align();
    if (n > remaining()) {
        error_ = true;
        pos_ = data_.size();
        return {};
    }
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
}

std::span<const uint8_t> ByteReader::rest() { return bytes(remaining()); }

std::span<const uint8_t> ByteReader::cstring() {
    align();
    size_t end = pos_;
    while (end < data_.size() && data_[end] != 0) ++end;
    auto out = data_.subspan(pos_, end - pos_);
    // The terminating zero is stepped over; without one the position stops at the end and the
    // error flag stays clear.
    pos_ = end < data_.size() ? end + 1 : end;
    return out;
}

uint32_t ByteReader::ub(unsigned bits) {
    if (bits > 32) {
        error_ = true;
        return 0;
    }
    // Takes as many bits as the current byte still holds at each step.
    uint64_t v = 0;
    while (bits > 0) {
        if (bitPos_ == 0) {
            if (pos_ >= data_.size()) {
                error_ = true;
                return 0;
            }
            ++pos_;
        }
        const unsigned available = 8 - bitPos_;
        const unsigned take = bits < available ? bits : available;
        const unsigned byte = data_[pos_ - 1];
        // Takes the highest bits not yet used: with bitPos_ 3 and take 2, available is 5, so the
        // shift is 3 and the mask 3, giving bits 4 and 3 of the byte.
        const unsigned chunk = (byte >> (available - take)) & ((1u << take) - 1);
        v = (v << take) | chunk;
        bitPos_ = (bitPos_ + take) & 7;
        bits -= take;
    }
    return static_cast<uint32_t>(v);
}

int32_t ByteReader::sb(unsigned bits) {
    if (bits == 0) return 0;
    uint32_t v = ub(bits);
    // Example: the 3-bit value 0b101 has its top bit set, so every higher bit is filled in and the
    // result is -3.
    if (bits < 32 && (v & (1u << (bits - 1)))) v |= ~0u << bits;  // sign-extend
    return static_cast<int32_t>(v);
}

double ByteReader::fb(unsigned bits) { return sb(bits) / 65536.0; }

void ByteReader::seek(size_t pos) {
    align();
    if (pos > data_.size()) {
        error_ = true;
        pos_ = data_.size();
        return;
    }
    pos_ = pos;
}

}  // namespace swf::format
