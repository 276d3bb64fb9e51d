#include "swf/avm2/ReservedStrings.h"

namespace swf::avm2 {

ReservedStrings findReservedStrings(const AbcFile& file, const ReservedNameMatchers& matchers) {
    ReservedStrings found;
    const auto& strings = file.pool.strings;
    // The pool interns its strings, so each name is there once at most; the first wins otherwise.
    for (uint32_t i = 1; i < strings.size(); ++i) {
        if (!found.packageRoot && matchers.packageRoot.accepts(strings[i])) found.packageRoot = i;
        if (!found.languageNamespace && matchers.languageNamespace.accepts(strings[i])) found.languageNamespace = i;
        if (!found.proxyNamespace && matchers.proxyNamespace.accepts(strings[i])) found.proxyNamespace = i;
    }
    return found;
}

}  // namespace swf::avm2
