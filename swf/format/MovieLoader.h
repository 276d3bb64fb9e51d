#pragma once
// Turns the bytes of an SWF file into an indexed Movie.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "swf/core/Movie.h"

namespace swf {

enum class LoadErrorKind {
    None,
    FileNotFound,     // path empty or missing
    Unreadable,       // exists but cannot be read (permissions, a directory, I/O error)
    NotSwf,           // no FWS/CWS/ZWS signature
    Corrupt,          // header or compressed stream unusable
    TooLarge,         // decompressed size above the cap
};

struct LoadResult {
    std::shared_ptr<const Movie> movie;  // set on success
    LoadErrorKind error = LoadErrorKind::None;
    std::string detail;  // English detail for logs and tools
    bool ok() const { return movie != nullptr; }
};

struct LoadOptions {
    // Upper bound on the decompressed stream; a larger movie fails with TooLarge.
    uint64_t maxDecompressedBytes = 1024ull * 1024 * 1024;
};

// Decodes a whole file image. Never throws for bad input; a truncated file
// yields the frames it has (Movie::truncated set).
LoadResult loadMovie(std::span<const uint8_t> fileBytes, const LoadOptions& options = {});

// Reads and decodes a file from disk.
LoadResult loadMovieFile(const std::string& path, const LoadOptions& options = {});

}  // namespace swf
