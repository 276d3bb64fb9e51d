#pragma once
// Reads the file header, decompresses the body and reads the movie header
// (stage size, frame rate, frame count) that precedes the tags.

#include <span>
#include <string>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/format/MovieLoader.h"

namespace swf::format {

struct HeaderResult {
    LoadErrorKind error = LoadErrorKind::None;
    std::string detail;
    MovieHeader header;
    // The uncompressed stream after the first 8 bytes; points into `storage`
    // for compressed files and into the caller's bytes otherwise.
    std::span<const uint8_t> body;
    std::vector<uint8_t> storage;
    size_t tagsStart = 0;    // offset of the first tag within `body`
    bool truncated = false;  // the compressed stream ended early
};

HeaderResult readHeader(std::span<const uint8_t> file, const LoadOptions& options);

}  // namespace swf::format
