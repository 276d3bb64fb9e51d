#pragma once
// The files of one movie's local shared objects, under a root folder given by
// the host (see SharedObjectPaths.h for the layout). The store moves bytes
// only; what they hold is SolFile's business. All of a movie's objects
// together may take at most its limit on disk: a write that would pass it is
// refused, since there is nobody to ask for more room.
//
// Without a root or a movie path (a movie loaded from memory) nothing is kept
// on disk: reads find nothing and writes are only measured against the limit,
// so scripts see the same answers either way.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace swf::storage {

class SharedObjectStore {
public:
    static constexpr size_t kDefaultMovieLimit = 100 * 1024;

    // `moviePath`: the movie file's absolute path, as the movie is known.
    SharedObjectStore(std::string root, std::string moviePath, size_t movieLimit = kDefaultMovieLimit);

    const std::string& moviePath() const { return moviePath_; }
    size_t movieLimit() const { return limit_; }
    bool keepsFiles() const { return !root_.empty() && !moviePath_.empty(); }

    // The local path an object asked for with `requested` is kept under, or
    // nothing when this movie may not use it (see allowedLocalPath).
    std::optional<std::string> localPath(std::string_view requested) const;
    // The object's file under the root; empty when no files are kept.
    std::string filePath(std::string_view localPath, std::string_view name) const;

    // The bytes of the object's file: nothing when there is none, it cannot be
    // read, or it is larger than the movie's whole limit.
    std::optional<std::vector<uint8_t>> read(std::string_view localPath, std::string_view name) const;
    // Replaces the object's file with `bytes` (folders made as needed). Refused
    // (false, nothing written) when `bytes`, or `reserve` if larger, would
    // take the movie past its limit together with its other objects' files,
    // or when the file cannot be written.
    bool write(std::string_view localPath, std::string_view name, std::span<const uint8_t> bytes, size_t reserve = 0);
    // Deletes the object's file, and its folders once they are empty.
    void remove(std::string_view localPath, std::string_view name);

private:
    // Bytes the movie's objects other than `relativeFile` take.
    size_t othersSize(const std::string& relativeFile) const;

    std::string root_;
    std::string moviePath_;
    size_t limit_;
    std::map<std::string, size_t> sizesInMemory_;  // without files: what each object would take
};

}  // namespace swf::storage
