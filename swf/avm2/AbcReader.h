#pragma once
// Reads the primitive encodings of an ABC file from a byte span: fixed-size
// little-endian integers and doubles, and the variable-length integers (seven
// bits a byte, low bits first, at most five bytes). The first failure is kept
// with its message and offset; reads after it return zero, so a decoder can
// read a whole record and check once.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace swf::avm2 {

class AbcReader {
public:
    explicit AbcReader(std::span<const uint8_t> data) : data_(data) {}

    uint8_t u8();
    uint16_t u16();
    // Up to five bytes; the fifth contributes its low four bits.
    uint32_t u32();
    // A u32 whose value must stay below 2^30.
    uint32_t u30();
    // The u32 encoding read as two's complement: a negative value uses all five
    // bytes, so fewer bytes always give a value of zero or more.
    int32_t s32() { return static_cast<int32_t>(u32()); }
    // Three bytes, little-endian, two's complement (branch offsets).
    int32_t s24();
    double d64();
    // A length (u30) and that many bytes, as they are (UTF-8 in a valid file).
    std::string string();

    // A count of records that each take at least `minBytes` bytes: fails when
    // the rest of the data cannot hold them, so no caller allocates for
    // records that are not there.
    uint32_t count(std::string_view what, size_t minBytes = 1);

    void fail(std::string message);
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    size_t errorOffset() const { return errorOffset_; }

    size_t position() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    // The next `n` bytes (empty, and a failure, when fewer remain).
    std::span<const uint8_t> bytes(size_t n);

private:
    bool need(size_t n);

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
    std::string error_;
    size_t errorOffset_ = 0;
};

}  // namespace swf::avm2
