/*
 * Recognises reserved names by comparing the FNV-1a 64-bit hash of a name's UTF-8 bytes with one
 * stored constant per name. A matcher also accepts exact names added to it.
 */
#include "swf/core/ReservedNames.h"

#include <algorithm>

namespace swf {

namespace {
constexpr uint64_t kBuiltinPackageRootHash = 0x17cbb4a98618cd49ull;
constexpr uint64_t kLanguageNamespaceHash = 0x8c23359dffb923d0ull;
constexpr uint64_t kProxyNamespaceHash = 0x3782008b6e939355ull;

constexpr uint64_t hashOf(ReservedName which) {
    switch (which) {
        case ReservedName::BuiltinPackageRoot: return kBuiltinPackageRootHash;
        case ReservedName::LanguageNamespace: return kLanguageNamespaceHash;
        case ReservedName::ProxyNamespace: return kProxyNamespaceHash;
    }
    return 0;
}
}  // namespace

bool isReservedName(ReservedName which, std::string_view utf8Name) { return fnv1a64(utf8Name) == hashOf(which); }

bool ReservedNameMatcher::accepts(std::string_view utf8Name) const {
    // The hashed real name is checked first; otherwise the name must equal one of the added names
    // byte for byte, searched in order.
    return isReservedName(which_, utf8Name) || std::find(extra_.begin(), extra_.end(), utf8Name) != extra_.end();
}

}  // namespace swf
