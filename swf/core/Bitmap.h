#pragma once
// Bitmap characters as found in the file. Pixels are decoded lazily on first
// use by swf/media (BitmapDecoder) and cached in the engine, not here.

#include <cstdint>
#include <memory>
#include <vector>

namespace swf {

enum class BitmapFormat : uint8_t {
    Jpeg1,       // DefineBits: JPEG data without tables; uses the movie's JPEGTables
    Jpeg2,       // DefineBitsJPEG2: full JPEG (or PNG/GIF) stream
    Jpeg3,       // DefineBitsJPEG3: JPEG (or PNG/GIF) + zlib alpha plane
    Jpeg4,       // DefineBitsJPEG4: as Jpeg3 plus deblocking parameter
    Lossless,    // DefineBitsLossless: zlib RGB (colour-mapped, 15-bit, 24-bit)
    Lossless2,   // DefineBitsLossless2: zlib RGBA (premultiplied)
};

struct BitmapDefinition {
    uint16_t id = 0;
    BitmapFormat format = BitmapFormat::Jpeg2;
    // Image data as stored after the character id (for JPEG3/4: the JPEG part only).
    std::vector<uint8_t> data;
    // JPEG3/4: zlib-compressed alpha plane, one byte per pixel.
    std::vector<uint8_t> alphaData;
    uint16_t deblocking = 0;  // JPEG4, 8.8 fixed
    // Lossless: format byte (3 = colour-mapped, 4 = 15-bit, 5 = 24/32-bit), size and table size.
    uint8_t losslessFormat = 0;
    uint16_t width = 0, height = 0;
    uint16_t colorTableSize = 0;  // stored value + 1 for format 3
    // Jpeg1: the movie's JPEGTables contents (may be empty).
    std::shared_ptr<const std::vector<uint8_t>> jpegTables;
};

}  // namespace swf
