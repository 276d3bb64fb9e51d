#pragma once
// Names the engine recognises without spelling them. Each holds a product word
// this code base never writes, so it is known by the FNV-1a 64-bit hash of its
// UTF-8 bytes: the root of the built-in class packages that compiled scripts
// name (`<root>.filters.BlurFilter`), the namespace URI of the AS3 language's
// own methods, and the namespace URI of the Proxy class's hooks. Both script
// machines ask the same recogniser; where the engine has to produce one of
// these names it takes the string from the movie's own constant pool.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace swf {

// FNV-1a, 64 bits: xor in each byte, then multiply by the FNV prime.
constexpr uint64_t fnv1a64(std::string_view bytes) {
    uint64_t hash = 0xcbf29ce484222325ull;  // offset basis
    for (char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001b3ull;  // prime
    }
    return hash;
}

enum class ReservedName : uint8_t {
    BuiltinPackageRoot,  // package root of the built-in classes
    LanguageNamespace,   // URI of the namespace of the AS3 language methods
    ProxyNamespace,      // URI of the namespace of the Proxy hooks
};

// Whether `utf8Name` is the real reserved name `which`.
bool isReservedName(ReservedName which, std::string_view utf8Name);
inline bool isBuiltinPackageRoot(std::string_view utf8Name) {
    return isReservedName(ReservedName::BuiltinPackageRoot, utf8Name);
}

// The names one machine takes for one reserved name: the real one, and any
// other a test adds so that every path is exercised under a name it may write
// (`lib` for the package root, `urn:lang`, `urn:proxy` for the namespaces).
class ReservedNameMatcher {
public:
    explicit ReservedNameMatcher(ReservedName which = ReservedName::BuiltinPackageRoot) : which_(which) {}
    bool accepts(std::string_view utf8Name) const;
    void alsoAccept(std::string utf8Name) { extra_.push_back(std::move(utf8Name)); }

private:
    ReservedName which_;
    std::vector<std::string> extra_;
};
using PackageRootNames = ReservedNameMatcher;

}  // namespace swf
