#pragma once
// Inflates the body of CWS (zlib) and ZWS (LZMA) files.

#include <cstdint>
#include <span>
#include <vector>

namespace swf::format {

enum class DecompressStatus {
    Complete,   // the compressed stream ended properly
    Truncated,  // the input ended, or broke, after some output: keep what was produced
    Corrupt,    // nothing usable could be produced
    TooLarge,   // the output would exceed the cap
};

struct DecompressResult {
    DecompressStatus status = DecompressStatus::Corrupt;
    std::vector<uint8_t> data;
};

// `expectedSize` (from the file header) is only a hint for the first allocation.
DecompressResult inflateZlib(std::span<const uint8_t> in, uint64_t expectedSize, uint64_t maxBytes);

// `in` starts after the 8-byte file header: u32 compressed length, 5 LZMA
// property bytes, then the raw LZMA stream (with or without an end marker).
DecompressResult inflateSwfLzma(std::span<const uint8_t> in, uint64_t expectedSize, uint64_t maxBytes);

}  // namespace swf::format
