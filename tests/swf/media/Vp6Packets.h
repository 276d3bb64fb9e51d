#pragma once
// VP6 and VP6-with-alpha pictures written by hand, for the video tests. No
// encoder for them ships with the system, so a picture is built from the
// codec's frame layout: a key frame header (type, quantizer, version,
// profile, macroblock rows and columns) followed by range-coded bytes, and
// inter frames with a one-byte header. Any bytes after a header decode to
// some picture; patterned bytes give a textured one. flvOf() wraps packets in
// an FLV file so that FFmpeg's decode of the same packets can be the reference.

#include <cstdint>
#include <vector>

#include "swf/core/Video.h"
#include "tests/support/SwfBuilder.h"

namespace swftest::vp6 {

inline Bytes keyFrame(int quantizer, uint8_t fill, uint8_t rows, uint8_t cols) {
    // Frame type 0 (key), the quantizer, no split coefficient stream; version 6,
    // profile 3 (no coefficient offset), progressive; coded and shown size.
    Bytes b = {uint8_t(quantizer << 1 & 0x7E), uint8_t(6 << 3 | 0x06), rows, cols, rows, cols};
    b.insert(b.end(), 200, fill);
    return b;
}

inline Bytes interFrame(int quantizer, uint8_t fill) {
    Bytes b = {uint8_t(0x80 | (quantizer << 1 & 0x7E))};
    b.insert(b.end(), 200, fill);
    return b;
}

// VP6 with alpha: a 24-bit offset to the alpha picture, the colour picture, the alpha picture.
inline Bytes withAlpha(const Bytes& colour, const Bytes& alpha) {
    Bytes b = {uint8_t(colour.size() >> 16), uint8_t(colour.size() >> 8), uint8_t(colour.size())};
    b.insert(b.end(), colour.begin(), colour.end());
    b.insert(b.end(), alpha.begin(), alpha.end());
    return b;
}

inline bool isKey(const Bytes& packet, swf::VideoCodec codec) {
    return !(packet[codec == swf::VideoCodec::Vp6Alpha ? 3 : 0] & 0x80);
}

// An FLV file of video tags: codec 4 (VP6) or 5 (VP6 with alpha). FLV puts a
// size-adjustment byte before the codec's data, which a SWF frame does not have.
inline Bytes flvOf(const std::vector<Bytes>& packets, uint8_t codecId) {
    Bytes f = {'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
    uint32_t time = 0;
    for (const Bytes& p : packets) {
        Bytes body = {uint8_t((isKey(p, codecId == 5 ? swf::VideoCodec::Vp6Alpha : swf::VideoCodec::Vp6) ? 0x10 : 0x20) | codecId), 0};
        body.insert(body.end(), p.begin(), p.end());
        const size_t tagSize = 11 + body.size();
        const Bytes header = {9, uint8_t(body.size() >> 16), uint8_t(body.size() >> 8), uint8_t(body.size()),
                              uint8_t(time >> 16), uint8_t(time >> 8), uint8_t(time), 0, 0, 0, 0};
        f.insert(f.end(), header.begin(), header.end());
        f.insert(f.end(), body.begin(), body.end());
        for (int s : {24, 16, 8, 0}) f.push_back(uint8_t(tagSize >> s));
        time += 100;
    }
    return f;
}

}  // namespace swftest::vp6
