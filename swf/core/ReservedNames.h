#pragma once
// Names the engine recognises without spelling them: the root of the built-in
// class packages that compiled scripts name (`<root>.filters.BlurFilter`) holds
// a product word this code base never writes, so it is known by the FNV-1a
// 64-bit hash of its UTF-8 bytes. Both script machines ask the same recogniser.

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

// Whether `utf8Name` is the built-in package root.
bool isBuiltinPackageRoot(std::string_view utf8Name);

// The names one machine takes for the built-in package root: the real one, and
// any other a test adds so that every path is exercised under a name it may write.
class PackageRootNames {
public:
    bool accepts(std::string_view utf8Name) const;
    void alsoAccept(std::string utf8Name) { extra_.push_back(std::move(utf8Name)); }

private:
    std::vector<std::string> extra_;
};

}  // namespace swf
