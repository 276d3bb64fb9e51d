#pragma once
// Screen video pictures (SWF video codecs 3 and 6) written for the tests from
// the format's layout: a header of block and image sizes, then per block a
// 16-bit big-endian size and a zlib stream of blue, green, red bytes with the
// block's bottom pixel row first; blocks in rows from the bottom of the image
// up, the top row and right column cut to the image. Version 2 adds a flags
// byte after the header and one at the start of each non-empty block.

#include <zlib.h>

#include <cstdint>
#include <vector>

#include "tests/support/SwfBuilder.h"

namespace swftest::screenvideo {

// A zlib stream of `raw`; with a dictionary, one that names it (and needs it to inflate).
inline Bytes zlibOf(const Bytes& raw, const Bytes& dictionary = {}) {
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    if (!dictionary.empty()) deflateSetDictionary(&zs, dictionary.data(), uInt(dictionary.size()));
    Bytes out(deflateBound(&zs, uLong(raw.size())) + 16);
    zs.next_in = const_cast<Bytef*>(raw.data());
    zs.avail_in = uInt(raw.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The four header bytes: block sizes in pixels (multiples of 16 up to 256), image size up to 4095.
inline Bytes header(int blockWidth, int width, int blockHeight, int height) {
    const int w = (blockWidth / 16 - 1) << 12 | width, h = (blockHeight / 16 - 1) << 12 | height;
    return {uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h)};
}

// Appends one block record: the 16-bit big-endian size of `body`, then `body`.
inline void appendBlock(Bytes& packet, const Bytes& body) {
    packet.push_back(uint8_t(body.size() >> 8));
    packet.push_back(uint8_t(body.size()));
    packet.insert(packet.end(), body.begin(), body.end());
}

// An opaque picture, rows top to bottom, pixels 0xRRGGBB.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The blue, green, red bytes of block (column, row), rows from the block's bottom up.
inline Bytes blockBgr(const Picture& p, int blockWidth, int blockHeight, int column, int row) {
    Bytes out;
    const int x0 = column * blockWidth, bottom = row * blockHeight;
    for (int k = 0; k < blockHeight && bottom + k < p.height; ++k)
        for (int x = x0; x < x0 + blockWidth && x < p.width; ++x) {
            const uint32_t c = p.at(x, p.height - 1 - (bottom + k));
            out.insert(out.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    return out;
}

// One picture, 24-bit blocks. With `previous` (same size), the blocks whose
// pixels did not change are written empty ("unchanged").
inline Bytes encode(const Picture& p, bool version2, int blockWidth, int blockHeight, const Picture* previous = nullptr) {
    Bytes packet = header(blockWidth, p.width, blockHeight, p.height);
    if (version2) packet.push_back(0);  // no I-frame image, no palette
    for (int row = 0; row * blockHeight < p.height; ++row)
        for (int column = 0; column * blockWidth < p.width; ++column) {
            const Bytes bgr = blockBgr(p, blockWidth, blockHeight, column, row);
            if (previous && bgr == blockBgr(*previous, blockWidth, blockHeight, column, row)) {
                appendBlock(packet, {});
                continue;
            }
            Bytes body;
            if (version2) body.push_back(0);  // 24-bit, whole block, not primed
            const Bytes z = zlibOf(bgr);
            body.insert(body.end(), z.begin(), z.end());
            appendBlock(packet, body);
        }
    return packet;
}

}  // namespace swftest::screenvideo
