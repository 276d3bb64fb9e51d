#pragma once
// Byte-level repairs of the JPEG streams stored in bitmap tags, done before
// handing them to libjpeg.

#include <cstdint>
#include <span>
#include <vector>

namespace swf::media {

// Removes the end-of-image / start-of-image markers that bitmap tags commonly
// carry before the first scan: a stray FF D9 FF D8 at the very start, and the
// EOI + SOI between a tables stream and the image stream that were stored back
// to back. Marker segments are walked by their lengths, so payload bytes that
// happen to look like markers are left alone; everything from the first scan
// on is copied untouched. A stream that does not start like a JPEG is
// returned unchanged (libjpeg then rejects it).
std::vector<uint8_t> repairJpegMarkers(std::span<const uint8_t> data);

// DefineBits: the movie's JPEGTables stream followed by the image stream,
// joined into one interchange stream (tables' EOI and image's SOI dropped).
// Empty tables give the image stream alone.
std::vector<uint8_t> joinJpegTables(std::span<const uint8_t> tables, std::span<const uint8_t> image);

}  // namespace swf::media
