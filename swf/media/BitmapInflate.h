#pragma once
// zlib inflation with a hard output cap, shared by the lossless bitmap, JPEG
// alpha-plane and screen video decoders.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace swf::media {

// Inflates the zlib stream `compressed`, producing at most `maxOutput` bytes.
// Returns what was produced before the cap, the end of the stream or the first
// error, whichever comes first; the caller compares the size with what it needs.
// Memory grows with the bytes actually produced, not with `maxOutput`, so a
// tiny stream claiming a huge image costs nothing. The trailing checksum is not
// required: decoding stops as soon as the cap is reached.
// A stream that asks for a preset dictionary gets `dictionary`; without one
// (empty), or when it is not the one the stream names, nothing is produced.
std::vector<uint8_t> inflateCapped(std::span<const uint8_t> compressed, size_t maxOutput,
                                   std::span<const uint8_t> dictionary = {});

}  // namespace swf::media
