#pragma once
// Bounds-checked little-endian reader with MSB-first bit fields, over a byte span.
// A read past the end sets the error flag and returns 0 (or an empty span);
// the position never moves past the end, so callers may check once at the end.

#include <cstdint>
#include <span>

namespace swf::format {

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t u8();
    uint16_t u16();
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32();
    float fixed8();     // signed 8.8
    double fixed16();   // signed 16.16
    // The next `n` bytes, or an empty span (and the error flag) when fewer remain.
    std::span<const uint8_t> bytes(size_t n);
    std::span<const uint8_t> rest();  // everything left
    // Bytes up to (not including) a zero byte; the zero is consumed. Without a
    // zero byte the rest of the data is returned.
    std::span<const uint8_t> cstring();
    void skip(size_t n) { bytes(n); }

    // Bit fields. Byte reads realign to the next byte boundary first.
    uint32_t ub(unsigned bits);
    int32_t sb(unsigned bits);
    double fb(unsigned bits);  // signed 16.16 in `bits` bits
    void align() { bitPos_ = 0; }

    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    size_t size() const { return data_.size(); }
    bool atEnd() const { return pos_ >= data_.size(); }
    bool error() const { return error_; }
    void fail() { error_ = true; }
    // Moves to an absolute position; past the end sets the error flag.
    void seek(size_t pos);

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    unsigned bitPos_ = 0;  // bits consumed in data_[pos_ - 1] while reading bit fields (0 = aligned)
    bool error_ = false;
};

}  // namespace swf::format
