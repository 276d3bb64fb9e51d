#pragma once
// The layout of one screen video picture (SWF video codecs 3 and 6): its
// header, then one record per block. Pixel data is left to the decoder; this
// only finds where each block's compressed bytes are and how they are coded.
//
// Header, bit fields, most significant bit first:
//   4 bits block width / 16 - 1, 12 bits image width,
//   4 bits block height / 16 - 1, 12 bits image height;
//   version 2 only: 6 reserved bits, the I-frame-image flag, the palette flag,
//   then the palette when the flag is set.
// Blocks come in rows from the bottom of the image up, left to right in a
// row; the blocks of the top row and of the right column are cut to the
// image. Each starts with a 16-bit big-endian size of what follows; 0 means
// "unchanged since the picture before". In version 2 a non-empty block opens
// with a flags byte (3 reserved bits, 2 bits of colour depth, diff, prime
// from the current picture, prime from the last key frame), then the diff
// rows (start, count) and the block to prime from (column, row) when flagged,
// one byte each; the size counts these bytes too.

#include <cstdint>
#include <span>

namespace swf::format {

// How a version-2 block codes its pixels.
enum class ScreenVideoDepth : uint8_t {
    Bgr24,   // three bytes a pixel: blue, green, red
    Hybrid,  // a 7-bit palette index in one byte, or 15-bit colour in two
    Unknown,
};

// The palette a version-2 picture may carry: a count byte (0 to 128) and as
// many blue, green, red triples, replacing that many entries from the first.
inline constexpr unsigned kScreenVideoPaletteSize = 128;

struct ScreenVideoHeader {
    uint32_t blockWidth = 0, blockHeight = 0;  // pixels, 16 to 256
    uint32_t width = 0, height = 0;            // pixels, 0 to 4095
    uint32_t columns = 0, rows = 0;            // blocks across and up
    bool hasKeyImage = false;                  // version 2's I-frame-image flag
    std::span<const uint8_t> palette;          // the palette's triples (empty without one)
};

struct ScreenVideoBlock {
    uint32_t column = 0, row = 0;  // row 0 is the bottom row of blocks
    bool coded = false;            // false: unchanged since the picture before
    // Version 2 only (version 1 blocks are 24-bit and whole).
    ScreenVideoDepth depth = ScreenVideoDepth::Bgr24;
    bool hasDiff = false;
    uint8_t diffStart = 0, diffRows = 0;  // pixel rows counted from the block's bottom
    bool primeFromCurrent = false;
    uint8_t primeColumn = 0, primeRow = 0;
    bool primeFromKeyFrame = false;
    std::span<const uint8_t> data;  // the zlib stream
};

// Walks the blocks of one picture. Every length is checked against the data:
// a block that claims more bytes than remain stops the walk with error().
class ScreenVideoPacket {
public:
    ScreenVideoPacket(std::span<const uint8_t> data, bool version2);

    // False when the header is cut short, the image is empty, or the palette is malformed.
    bool headerOk() const { return headerOk_; }
    const ScreenVideoHeader& header() const { return header_; }
    uint32_t blockCount() const { return header_.columns * header_.rows; }

    // The next block in coded order; false after the last one or at the first bad one.
    bool next(ScreenVideoBlock& block);
    bool error() const { return error_; }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool version2_ = false;
    bool headerOk_ = false;
    bool error_ = false;
    uint32_t index_ = 0;
    ScreenVideoHeader header_;
};

// Whether a picture can be decoded on its own: every block coded, none a
// difference against or primed from an earlier picture, no I-frame image.
bool isScreenVideoKeyFrame(std::span<const uint8_t> data, bool version2);

}  // namespace swf::format
