#pragma once
// A set of key codes as scripts number keys (0..255: Key.LEFT is 37), one bit
// each. The input stage keeps the keys held for the movie and its buttons; the
// AS1/2 machine keeps the ones its Key object has heard of, and which keys a
// press toggled. A code outside the range is never a member, and adding or
// removing one changes nothing.

#include <bitset>
#include <cstddef>

namespace swf {

class KeySet {
public:
    static constexpr int kMaxCode = 255;

    bool contains(int code) const { return inRange(code) && bits_[static_cast<size_t>(code)]; }
    void insert(int code) {
        if (inRange(code)) bits_.set(static_cast<size_t>(code));
    }
    void erase(int code) {
        if (inRange(code)) bits_.reset(static_cast<size_t>(code));
    }
    void toggle(int code) {
        if (inRange(code)) bits_.flip(static_cast<size_t>(code));
    }

private:
    static constexpr bool inRange(int code) { return code >= 0 && code <= kMaxCode; }

    std::bitset<kMaxCode + 1> bits_;
};

}  // namespace swf
