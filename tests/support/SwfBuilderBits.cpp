// Bit and byte writers, record encoders and compression helpers of the test builder.
#include <lzma.h>
#include <zlib.h>

#include <cmath>
#include <stdexcept>

#include "tests/support/SwfBuilder.h"

namespace swftest {

// Writes the low `bits` bits of value, most significant first. A zero byte is appended whenever
// bitPos_ is 0, so each byte fills from bit 7 downward. For example, ub(5, 3) on an empty writer
// yields 0xA0 with bitPos_ 3. With bits ≤ 0 nothing is written.
void BitWriter::ub(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
        if (bitPos_ == 0) bytes_.push_back(0);
        if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> bitPos_);
        bitPos_ = (bitPos_ + 1) & 7;
    }
}

void BitWriter::sb(int32_t value, int bits) {
    // The range is only checked for widths 1..31. For example, bits 4 accepts -8..7. With bits 0
    // nothing is written at all, which encodeMatrix relies on for a zero translation.
    if (bits > 0 && bits < 32) {
        const int32_t lo = -(int32_t{1} << (bits - 1)), hi = (int32_t{1} << (bits - 1)) - 1;
        if (value < lo || value > hi) throw std::invalid_argument("value does not fit SB field");
    }
    // Taking the low bits of the unsigned cast yields two's complement: sb(-3, 4) writes 1101.
    ub(static_cast<uint32_t>(value), bits);
}

// 16.16 fixed point, rounded to the nearest unit. For example, 1.5 becomes 98304, which needs 18
// bits.
void BitWriter::fb(double value, int bits) { sb(static_cast<int32_t>(std::lround(value * 65536.0)), bits); }

// Any unused low bits of the partial byte stay zero because each byte starts as 0.
void BitWriter::align() { bitPos_ = 0; }

// Aligns first, so that a later ub on this writer starts a fresh byte.
Bytes BitWriter::take() {
    align();
    return std::move(bytes_);
}

// Returns the position of the highest set bit: 0 gives 0, 5 gives 3 and 255 gives 8.
int BitWriter::bitsForUnsigned(uint32_t v) {
    int n = 0;
    while (v) { ++n; v >>= 1; }
    return n;
}

int BitWriter::bitsForSigned(int32_t v) {
    // ~v maps negatives onto the magnitude they need (-1 to 0, -8 to 7), and +1 adds the sign bit.
    // So 0 and -1 need 1 bit, 7 and -8 need 4, and 8 needs 5.
    return bitsForUnsigned(static_cast<uint32_t>(v < 0 ? ~v : v)) + 1;
}

// Uses the same rounding as fb, so the width fits exactly the value fb will write.
int BitWriter::bitsForFixed(double v) { return bitsForSigned(static_cast<int32_t>(std::lround(v * 65536.0))); }

ByteWriter& ByteWriter::u8(uint8_t v) { bytes_.push_back(v); return *this; }
// Little-endian: 0x1234 is written as 34 12, and u32 puts the low half first the same way.
ByteWriter& ByteWriter::u16(uint16_t v) { u8(v & 0xFF); return u8(v >> 8); }
ByteWriter& ByteWriter::u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
// 8.8 fixed point, so 1.5 is written as 384.
ByteWriter& ByteWriter::fixed8(double v) { return i16(static_cast<int16_t>(std::lround(v * 256.0))); }
// Going through int32_t keeps negative values in two's complement in the 32-bit field.
ByteWriter& ByteWriter::fixed16(double v) { return u32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0)))); }
// Copies the characters followed by one terminating zero byte.
ByteWriter& ByteWriter::str(const std::string& s) {
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    return u8(0);
}
ByteWriter& ByteWriter::raw(std::span<const uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
}
// Alpha is dropped. rgba writes it as a fourth byte.
ByteWriter& ByteWriter::rgb(swf::Rgba c) { return u8(c.r).u8(c.g).u8(c.b); }
ByteWriter& ByteWriter::rgba(swf::Rgba c) { return u8(c.r).u8(c.g).u8(c.b).u8(c.a); }

Bytes encodeRect(const swf::Rect& r) {
    // One shared width, taken from the widest of the four signed coordinates, is stored in a 5-bit
    // field. For {0, 8000, 0, 6000} the width is 14, giving 5 + 56 = 61 bits, padded to 8 bytes.
    int n = std::max({BitWriter::bitsForSigned(r.xMin), BitWriter::bitsForSigned(r.xMax),
                      BitWriter::bitsForSigned(r.yMin), BitWriter::bitsForSigned(r.yMax)});
    BitWriter w;
    w.ub(n, 5);
    w.sb(r.xMin, n);
    w.sb(r.xMax, n);
    w.sb(r.yMin, n);
    w.sb(r.yMax, n);
    return w.take();
}

Bytes encodeMatrix(const swf::Matrix& m) {
    BitWriter w;
    // The scale part is written only when a or d differs from 1, and the rotate part only when b
    // or c is nonzero. Each part has its own 5-bit width.
    const bool hasScale = m.a != 1 || m.d != 1;
    w.ub(hasScale, 1);
    if (hasScale) {
        int n = std::max(BitWriter::bitsForFixed(m.a), BitWriter::bitsForFixed(m.d));
        w.ub(n, 5);
        w.fb(m.a, n);
        w.fb(m.d, n);
    }
    const bool hasRotate = m.b != 0 || m.c != 0;
    w.ub(hasRotate, 1);
    if (hasRotate) {
        int n = std::max(BitWriter::bitsForFixed(m.b), BitWriter::bitsForFixed(m.c));
        w.ub(n, 5);
        w.fb(m.b, n);
        w.fb(m.c, n);
    }
    // Translation is rounded to whole twips.
    const auto tx = static_cast<int32_t>(std::lround(m.tx)), ty = static_cast<int32_t>(std::lround(m.ty));
    // bitsForSigned(0) is 1, so without this test a zero translation would cost two extra bits. An
    // identity matrix encodes as 7 zero bits, which is one 0x00 byte.
    int n = (tx || ty) ? std::max(BitWriter::bitsForSigned(tx), BitWriter::bitsForSigned(ty)) : 0;
    w.ub(n, 5);
    w.sb(tx, n);
    w.sb(ty, n);
    return w.take();
}

Bytes encodeCxform(const swf::ColorTransform& cx, bool withAlpha) {
    // Multipliers become 8.8 (1.0 gives 256) and offsets are rounded to integers, so identity is
    // 256 and 0.
    auto mul = [](float v) { return static_cast<int32_t>(std::lround(v * 256.0f)); };
    auto add = [](float v) { return static_cast<int32_t>(std::lround(v)); };
    int32_t m[4] = {mul(cx.rMul), mul(cx.gMul), mul(cx.bMul), mul(cx.aMul)};
    int32_t a[4] = {add(cx.rAdd), add(cx.gAdd), add(cx.bAdd), add(cx.aAdd)};
    const int channels = withAlpha ? 4 : 3;
    bool hasMul = false, hasAdd = false;
    // Width starts at 1, so a transform with no terms still writes width 1. The width field is 4
    // bits, so only widths up to 15 fit.
    int n = 1;
    // The alpha channel is considered only when withAlpha is set, so its values cannot switch on a
    // flag for a three-channel transform.
    for (int i = 0; i < channels; ++i) {
        if (m[i] != 256) hasMul = true;
        if (a[i] != 0) hasAdd = true;
    }
    for (int i = 0; i < channels; ++i) {
        // A multiplier of 0.5 (128) needs 9 bits.
        if (hasMul) n = std::max(n, BitWriter::bitsForSigned(m[i]));
        if (hasAdd) n = std::max(n, BitWriter::bitsForSigned(a[i]));
    }
    BitWriter w;
    w.ub(hasAdd, 1);
    w.ub(hasMul, 1);
    w.ub(n, 4);
    if (hasMul) for (int i = 0; i < channels; ++i) w.sb(m[i], n);
    if (hasAdd) for (int i = 0; i < channels; ++i) w.sb(a[i], n);
    return w.take();
}

Bytes zlibCompress(std::span<const uint8_t> b) {
    // compressBound gives the worst-case size. The buffer is shrunk to what compress2 wrote at
    // level 6, and any zlib error throws.
    uLongf size = compressBound(b.size());
    Bytes out(size);
    if (compress2(out.data(), &size, b.data(), b.size(), 6) != Z_OK) throw std::runtime_error("zlib");
    out.resize(size);
    return out;
}

// Uses the legacy .lzma ("alone") encoder at preset 6 and makes one LZMA_FINISH call into a buffer
// of 1.5× the input plus 1024 bytes. If the output does not fit, the result is not LZMA_STREAM_END
// and the function throws.
Bytes lzmaCompressSwf(std::span<const uint8_t> b) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &opt) != LZMA_OK) throw std::runtime_error("lzma init");
    Bytes alone(b.size() + b.size() / 2 + 1024);
    s.next_in = b.data();
    s.avail_in = b.size();
    s.next_out = alone.data();
    s.avail_out = alone.size();
    lzma_ret r = lzma_code(&s, LZMA_FINISH);
    const size_t produced = alone.size() - s.avail_out;
    lzma_end(&s);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma encode");
    // The lzma_alone header is 5 property bytes and an 8-byte size; SWF keeps
    // the properties and replaces the size by a 4-byte compressed length in front.
    const size_t streamLen = produced - 13;
    // The output is the 4-byte little-endian stream length, then the 5 property bytes, then the
    // compressed stream.
    ByteWriter w;
    w.u32(static_cast<uint32_t>(streamLen));
    w.raw(std::span<const uint8_t>(alone.data(), 5));
    w.raw(std::span<const uint8_t>(alone.data() + 13, streamLen));
    return w.take();
}

// Only shortens. When size is at least the current length, the bytes come back unchanged.
Bytes truncated(Bytes b, size_t size) {
    if (size < b.size()) b.resize(size);
    return b;
}

}  // namespace swftest
