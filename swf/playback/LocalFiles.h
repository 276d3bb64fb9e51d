#pragma once
// Files a movie may read: only in the folder it was loaded from, or below.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace swf {

// The canonical path `url` names inside `folder`, or nothing when it names
// anything else: an absolute path, a path that leaves the folder (after `..`
// and symbolic links are resolved), a missing file, or a URL whose scheme is
// not "file:" (a "file:" URL is followed when it points inside the folder).
// Query and fragment are dropped; %XX escapes are decoded.
std::optional<std::string> resolveLocalFile(const std::string& folder, std::string_view url);

// The file's bytes, or nothing when it is not allowed, unreadable or larger than `maxBytes`.
std::optional<std::string> readLocalFile(const std::string& folder, std::string_view url, size_t maxBytes);

}  // namespace swf
