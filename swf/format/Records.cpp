/*
 * Reads the bit-packed and byte records used across tags and converts stored text to UTF-8. The
 * bit-packed readers align to a byte boundary before and after, so callers can mix them freely
 * with byte reads.
 */
#include "swf/format/Records.h"

namespace swf::format {

Rect readRect(ByteReader& r) {
    r.align();
    // One 5-bit width serves all four signed coordinates; e.g. n = 15 makes 5 + 60 = 65 bits,
    // padded to 9 bytes.
    const unsigned n = r.ub(5);
    Rect rect;
    rect.xMin = r.sb(n);
    rect.xMax = r.sb(n);
    rect.yMin = r.sb(n);
    rect.yMax = r.sb(n);
    r.align();
    return rect;
}

Matrix readMatrix(ByteReader& r) {
    r.align();
    Matrix m;
    // The scale and rotate parts are each optional and keep the Matrix defaults when absent;
    // translation is always present, even with n = 0.
    if (r.ub(1)) {
        const unsigned n = r.ub(5);
        m.a = r.fb(n);
        m.d = r.fb(n);
    }
    if (r.ub(1)) {
        const unsigned n = r.ub(5);
        m.b = r.fb(n);
        m.c = r.fb(n);
    }
    const unsigned n = r.ub(5);
    m.tx = r.sb(n);
    m.ty = r.sb(n);
    r.align();
    return m;
}

ColorTransform readCxform(ByteReader& r, bool withAlpha) {
    r.align();
    ColorTransform cx;
    const bool hasAdd = r.ub(1), hasMul = r.ub(1);
    // One 4-bit width serves every term in both halves.
    const unsigned n = r.ub(4);
    if (hasMul) {
        // Multipliers are 8.8 fixed point: 256 reads as 1.0 and 128 as 0.5.
        cx.rMul = static_cast<float>(r.sb(n)) / 256.0f;
        cx.gMul = static_cast<float>(r.sb(n)) / 256.0f;
        cx.bMul = static_cast<float>(r.sb(n)) / 256.0f;
        if (withAlpha) cx.aMul = static_cast<float>(r.sb(n)) / 256.0f;
    }
    if (hasAdd) {
        cx.rAdd = static_cast<float>(r.sb(n));
        cx.gAdd = static_cast<float>(r.sb(n));
        cx.bAdd = static_cast<float>(r.sb(n));
        if (withAlpha) cx.aAdd = static_cast<float>(r.sb(n));
    }
    r.align();
    return cx;
}

Rgba readRgb(ByteReader& r) {
    Rgba c;
    c.r = r.u8();
    c.g = r.u8();
    c.b = r.u8();
    return c;
}

Rgba readRgba(ByteReader& r) {
    Rgba c = readRgb(r);
    c.a = r.u8();
    return c;
}

std::string decodeText(std::span<const uint8_t> bytes, uint8_t swfVersion) {
    if (swfVersion >= 6) return std::string(bytes.begin(), bytes.end());
    std::string out;
    out.reserve(bytes.size());
    for (uint8_t b : bytes) {
        // Bytes below 0x80 pass through; the others become two UTF-8 bytes, e.g. 0xE9 becomes 0xC3
        // 0xA9.
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::string readString(ByteReader& r, uint8_t swfVersion) { return decodeText(r.cstring(), swfVersion); }

}  // namespace swf::format
