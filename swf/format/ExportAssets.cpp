/*
 * Reads a count, then id and name pairs, into the movie's export map. A pair cut short stops the
 * loop with a warning, and a spent budget ends it.
 */
#include "swf/format/ExportAssets.h"

#include "swf/format/ByteReader.h"
#include "swf/format/Records.h"

namespace swf::format {

void decodeExportAssets(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t count = r.u16();
    for (uint32_t i = 0; i < count && !r.error(); ++i) {
        const uint16_t id = r.u16();
        std::string name = readString(r, ctx.version());
        if (r.error()) {
            ctx.warn("ExportAssets cut short; later names dropped");
            return;
        }
        if (!ctx.charge(1)) return;
        ctx.movie().exports.emplace(std::move(name), id);
    }
    // Reached with an error only when the count itself was cut short.
    if (r.error()) ctx.warn("ExportAssets cut short; later names dropped");
}

}  // namespace swf::format
