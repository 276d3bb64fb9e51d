/*
 * Turns a movie path, a local path and an object name into one relative file path. Each part is
 * escaped byte by byte: ASCII letters, digits, '-' and '_' stay, and every other byte becomes '%'
 * and two uppercase hex digits. Long results are cut and end in '~' and the first 16 hex digits of
 * the SHA-256 of the unescaped text. allowedLocalPath decides which local path a movie may use
 * before sharedObjectFile joins the three parts.
 */
#include "swf/storage/SharedObjectPaths.h"

#include <QByteArray>
#include <QCryptographicHash>

namespace swf::storage {

namespace {

// 16 hex digits are the first 8 bytes of the digest.
constexpr size_t kHashDigits = 16;
constexpr size_t kMaxMovieNamePart = 48;

std::string hashOf(std::string_view text) {
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                                       QCryptographicHash::Sha256);
    // toHex gives 64 lowercase hex digits; only the first kHashDigits are kept.
    return digest.toHex().left(qsizetype(kHashDigits)).toStdString();
}

bool keptAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (keptAsIs(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High nibble, then low: '.' (0x2E) becomes "%2E" and '%' itself becomes "%25".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// `safe` cut to `limit` characters with '~' and the hash of `text` at its end.
std::string cutWithHash(std::string safe, std::string_view text, size_t limit) {
    // Needs limit > kHashDigits + 1. With limit 120, 103 escaped characters stay, and '~' plus 16
    // digits bring the name to exactly 120.
    safe.resize(limit - kHashDigits - 1);
    return safe + "~" + hashOf(text);
}

}  // namespace

std::string safeFileName(std::string_view text) {
    // A lone "%" comes from nothing else: a kept byte gives one character and an escaped byte
    // gives three.
    if (text.empty()) return "%";
    std::string safe = escaped(text);
    if (safe.size() > kMaxSafeFileName) return cutWithHash(std::move(safe), text, kMaxSafeFileName);
    return safe;
}

std::string movieFolderName(std::string_view moviePath) {
    const size_t slash = moviePath.find_last_of('/');
    const std::string_view fileName = slash == std::string_view::npos ? moviePath : moviePath.substr(slash + 1);
    std::string safe = escaped(fileName);
    // At most 48 escaped characters, so the folder name is at most 48 + 1 + 16 = 65 characters.
    if (safe.size() > kMaxMovieNamePart) safe.resize(kMaxMovieNamePart);
    // The hash covers the whole path, not just the file name, so "/a/x.swf" and "/b/x.swf" get
    // different folders.
    return safe + "~" + hashOf(moviePath);
}

std::optional<std::string> allowedLocalPath(std::string_view moviePath, std::string_view requested) {
    if (requested.empty()) return std::string(moviePath);
    if (requested.front() != '/') return std::nullopt;
    while (requested.size() > 1 && requested.back() == '/') requested.remove_suffix(1);
    if (requested == "/") return std::string(requested);
    if (moviePath == requested) return std::string(requested);
    // "/games" with "/games/a.swf": the path is longer, starts with it, and has '/' at index 6, so
    // it is allowed. "/gam" finds 'e' at index 4 and is refused.
    if (moviePath.size() > requested.size() && moviePath.starts_with(requested) && moviePath[requested.size()] == '/')
        return std::string(requested);
    return std::nullopt;
}

std::string sharedObjectFile(std::string_view moviePath, std::string_view localPath, std::string_view name) {
    // ".sol" is added after the name is made safe: no safe name holds a '.',
    // so the extension cannot be forged nor a folder take a file's name.
    return movieFolderName(moviePath) + "/" + safeFileName(localPath) + "/" + safeFileName(name) + ".sol";
}

}  // namespace swf::storage
