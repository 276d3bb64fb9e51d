/*
 * Turns a URL a movie asks for into a file inside the movie's folder, and reads that file. The URL
 * loses its query and fragment, and any scheme other than file: is refused. Its %XX escapes are
 * decoded once. The folder and the result are both made canonical, so `..` and symbolic links are
 * resolved before an element-by-element test keeps the file under the folder.
 */
#include "swf/playback/LocalFiles.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace swf {

namespace fs = std::filesystem;

namespace {

// "scheme:" as URLs write it; a Windows drive letter counts as a scheme too,
// which refuses it as well.
std::optional<std::string> schemeOf(std::string_view url) {
    // The scheme must start with a letter, so "C:\a.swf" yields "c" and is refused. A name with no
    // colon, or with a '/' before its colon, yields nothing and is taken as a path.
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return std::nullopt;
    for (size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':') {
            std::string scheme(url.substr(0, i));
            for (char& s : scheme) s = static_cast<char>(std::tolower(static_cast<unsigned char>(s)));
            return scheme;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') break;
    }
    return std::nullopt;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Decoding is a single pass, so "%2541" becomes "%41", not "A". A '%' without two hex
        // digits after it stays literal.
        if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    // A decoded NUL ("%00") refuses the whole path.
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

// Whole elements are compared, so "/m" does not contain "/mx/a", and the folder itself does not
// count as inside it.
bool isInside(const fs::path& folder, const fs::path& file) {
    auto f = folder.begin(), p = file.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // the trailing empty element of "dir/"
        if (p == file.end() || *f != *p) return false;
    }
    return p != file.end();  // the folder itself is no file
}

}  // namespace

std::optional<std::string> resolveLocalFile(const std::string& folder, std::string_view url) {
    if (folder.empty() || url.empty()) return std::nullopt;
    // The cut happens before decoding, so an escaped "%3F" stays part of the file name.
    url = url.substr(0, url.find_first_of("?#"));
    std::string_view path = url;
    bool fromFileUrl = false;
    if (auto scheme = schemeOf(url)) {
        if (*scheme != "file") return std::nullopt;
        path = url.substr(5);
        if (path.starts_with("//")) {
            path.remove_prefix(2);
            const size_t slash = path.find('/');
            const std::string_view host = path.substr(0, slash);
            if (!host.empty() && host != "localhost") return std::nullopt;
            if (slash == std::string_view::npos) return std::nullopt;
            path = path.substr(slash);
        }
        fromFileUrl = true;
    }
    auto decoded = percentDecoded(path);
    if (!decoded || decoded->empty()) return std::nullopt;
    fs::path wanted(*decoded);
    // Plain absolute paths are refused; a file: URL is absolute by nature.
    if (wanted.is_absolute() && !fromFileUrl) return std::nullopt;

    std::error_code ec;
    const fs::path base = fs::canonical(fs::path(folder), ec);
    if (ec) return std::nullopt;
    // canonical fails on a missing file, so a missing target ends here.
    const fs::path file = fs::canonical(wanted.is_absolute() ? wanted : base / wanted, ec);
    if (ec || !isInside(base, file) || !fs::is_regular_file(file, ec)) return std::nullopt;
    return file.string();
}

std::optional<std::string> readLocalFile(const std::string& folder, std::string_view url, size_t maxBytes) {
    auto path = resolveLocalFile(folder, url);
    if (!path) return std::nullopt;
    std::error_code ec;
    const auto size = fs::file_size(*path, ec);
    if (ec || size > maxBytes) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Trimmed to the bytes actually read, in case the file shrank after its size was taken.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace swf
