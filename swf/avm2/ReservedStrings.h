#pragma once
// Finds the reserved names (swf/core/ReservedNames.h) among the strings of a
// file's constant pool. The engine never spells these names: where it has to
// produce one (a namespace URI to compare or to hand to a script) it takes
// the movie's own string from the index found here.

#include <cstdint>

#include "swf/avm2/AbcFile.h"
#include "swf/core/ReservedNames.h"

namespace swf::avm2 {

// The matchers one machine uses; tests add names they may write.
struct ReservedNameMatchers {
    ReservedNameMatcher packageRoot{ReservedName::BuiltinPackageRoot};
    ReservedNameMatcher languageNamespace{ReservedName::LanguageNamespace};
    ReservedNameMatcher proxyNamespace{ReservedName::ProxyNamespace};
};

// String pool indices of the reserved names; 0 where the file has none.
struct ReservedStrings {
    uint32_t packageRoot = 0;
    uint32_t languageNamespace = 0;
    uint32_t proxyNamespace = 0;
};

ReservedStrings findReservedStrings(const AbcFile& file, const ReservedNameMatchers& matchers);

// Whether namespace pool entry `ns` names the namespace with URI string `uri`
// (0 never matches): the way to ask "is this the language namespace".
inline bool namespaceHasUri(const AbcFile& file, uint32_t ns, uint32_t uri) {
    return uri != 0 && ns < file.pool.namespaces.size() && file.pool.namespaces[ns].name == uri;
}

}  // namespace swf::avm2
