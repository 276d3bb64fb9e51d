#pragma once
// A text field's `restrict` pattern: which characters typing may insert.
// "A-Z0-9" allows ranges and single characters; "^" switches to characters
// that are refused ("^aeiou", "A-Z^Q"); a backslash takes the next character
// literally ("\\-", "\\^", "\\\\"). A pattern starting with "^" allows
// everything it does not refuse; an empty pattern allows nothing.

#include <string_view>
#include <vector>

namespace swf {

class RestrictFilter {
public:
    RestrictFilter() = default;  // allows everything
    explicit RestrictFilter(std::u16string_view pattern);

    bool allows(char16_t c) const;

private:
    struct Range {
        char16_t first, last;
        bool refused;
    };
    std::vector<Range> ranges_;
    bool allowsRest_ = true;  // for characters no allowing range names
};

}  // namespace swf
