#pragma once
// Where a shared object's file goes under the store's root folder:
//   <movie folder>/<local path>/<name>.sol
// each part mapped to a safe file name, so nothing a movie names (its own
// path, a local path, an object name) can climb out of the root, hide a
// separator, or make two different objects share a file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace swf::storage {

// File names made here are at most this long (file systems allow 255 bytes).
inline constexpr size_t kMaxSafeFileName = 120;

// A file name standing for `text` (UTF-8, any bytes) and nothing else: ASCII
// letters, digits, '-' and '_' stay; every other byte ('.', '/', '\\', '%',
// NUL...) becomes %XX. So a result is never "." or "..", never starts with a
// dot and holds no separator. The empty text is "%". A name that would pass
// kMaxSafeFileName is cut and ends in '~' and a hash of the whole text ('~'
// appears in no other name, so a cut name cannot equal an uncut one).
std::string safeFileName(std::string_view text);

// The folder of one movie's objects: its file name made safe and short, then
// '~' and a hash of its whole path, so movies of one name in different folders
// stay apart and the folder still says which movie it is.
std::string movieFolderName(std::string_view moviePath);

// The local path a movie at `moviePath` may keep objects under, as objects
// are keyed by it: the movie's own path when `requested` is empty; "/"; or
// `requested` (trailing slashes dropped) when it is the movie's path or a
// folder on it, in whole components ("/games" suits "/games/a.swf", "/gam"
// does not). Nothing for any other request: the object is refused.
std::optional<std::string> allowedLocalPath(std::string_view moviePath, std::string_view requested);

// The file of an object, relative to the root: "<movie folder>/<local path>/<name>.sol".
std::string sharedObjectFile(std::string_view moviePath, std::string_view localPath, std::string_view name);

}  // namespace swf::storage
