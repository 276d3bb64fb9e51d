#include "swf/format/ButtonTags.h"

#include "swf/format/ByteReader.h"
#include "swf/format/Records.h"

namespace swf::format {

bool defineButtonHasActions(std::span<const uint8_t> body) {
    ByteReader r(body);
    r.u16();  // id
    // Button records (state flags, character, depth, matrix) up to a zero byte.
    while (!r.error()) {
        if (r.u8() == 0) break;
        r.u16();
        r.u16();
        readMatrix(r);
    }
    // The actions follow; a lone ActionEnd (zero) means none.
    const uint8_t first = r.u8();
    return !r.error() && first != 0;
}

bool defineButton2HasActions(std::span<const uint8_t> body) {
    ByteReader r(body);
    r.u16();  // id
    r.u8();   // track-as-menu flag
    const uint16_t actionOffset = r.u16();
    return !r.error() && actionOffset != 0;
}

}  // namespace swf::format
