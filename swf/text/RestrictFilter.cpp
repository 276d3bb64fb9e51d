#include "swf/text/RestrictFilter.h"

#include <algorithm>

namespace swf {

RestrictFilter::RestrictFilter(std::u16string_view pattern) {
    bool refusing = false;
    bool anyAllowed = false;
    size_t i = 0;
    // The next character of the pattern, with escapes resolved; `literal`
    // says whether it may still mean "^" or "-".
    auto next = [&](bool& literal) -> char16_t {
        literal = pattern[i] == u'\\' && i + 1 < pattern.size();
        if (literal) ++i;
        return pattern[i++];
    };
    while (i < pattern.size()) {
        bool literal = false;
        const char16_t first = next(literal);
        if (!literal && first == u'^') {
            refusing = !refusing;
            continue;
        }
        char16_t last = first;
        if (i + 1 < pattern.size() && pattern[i] == u'-') {
            ++i;
            bool lastLiteral = false;
            last = next(lastLiteral);
        }
        ranges_.push_back({std::min(first, last), std::max(first, last), refusing});
        anyAllowed = anyAllowed || !refusing;
    }
    // "^..." alone refuses a few characters out of all; any allowed range
    // limits typing to what the ranges allow.
    allowsRest_ = !anyAllowed && !pattern.empty() && pattern[0] == u'^';
}

bool RestrictFilter::allows(char16_t c) const {
    bool allowed = allowsRest_;
    for (const Range& r : ranges_) {
        if (c < r.first || c > r.last) continue;
        if (r.refused) return false;
        allowed = true;
    }
    return allowed;
}

}  // namespace swf
