#include "swf/media/BitmapInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace swf::media {

std::vector<uint8_t> inflateCapped(std::span<const uint8_t> compressed, size_t maxOutput,
                                   std::span<const uint8_t> dictionary)
{
    std::vector<uint8_t> out;
    if (compressed.empty() || maxOutput == 0)
        return out;

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return out;

    // zlib counts in uInt; feed input in pieces that fit.
    size_t inputUsed = 0;
    size_t produced = 0;
    // Start small and grow geometrically so the allocation follows real output.
    out.resize(std::min<size_t>(maxOutput, 64 * 1024));
    for (;;) {
        if (zs.avail_in == 0 && inputUsed < compressed.size()) {
            const size_t chunk = std::min<size_t>(compressed.size() - inputUsed, UINT_MAX);
            zs.next_in = const_cast<Bytef*>(compressed.data() + inputUsed);
            zs.avail_in = static_cast<uInt>(chunk);
            inputUsed += chunk;
        }
        if (produced == out.size()) {
            if (out.size() == maxOutput)
                break;
            out.resize(std::min(maxOutput, out.size() * 2));
        }
        const size_t room = std::min<size_t>(out.size() - produced, UINT_MAX);
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        produced += room - zs.avail_out;
        if (rc == Z_NEED_DICT) {
            // zlib checks the dictionary against the checksum the stream names.
            if (dictionary.empty() || dictionary.size() > UINT_MAX ||
                inflateSetDictionary(&zs, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
                break;
            continue;
        }
        if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR))
            break;
        // Output room left over with all input consumed: the stream is cut short.
        if (zs.avail_out != 0 && zs.avail_in == 0 && inputUsed == compressed.size())
            break;
    }
    inflateEnd(&zs);
    out.resize(produced);
    return out;
}

}  // namespace swf::media
