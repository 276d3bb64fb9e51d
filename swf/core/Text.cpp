// Font look-ups.
#include "swf/core/Text.h"

namespace swf {

// The scan returns the first glyph with a matching code, so when codes repeat, later glyphs are
// never found.
int FontDefinition::glyphIndexForCode(uint16_t code) const {
    for (size_t i = 0; i < glyphs.size(); ++i)
        if (glyphs[i].code == code) return static_cast<int>(i);
    return -1;
}

}  // namespace swf
