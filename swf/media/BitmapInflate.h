#pragma once
// zlib inflation with a hard output cap, shared by the lossless bitmap and
// JPEG alpha-plane decoders.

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
std::vector<uint8_t> inflateCapped(std::span<const uint8_t> compressed, size_t maxOutput);

}  // namespace swf::media
