#include "swf/format/Decompress.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

namespace swf::format {
namespace {

// The header's length is trusted only this far for the first allocation.
constexpr uint64_t kMaxInitialReserve = 16ull * 1024 * 1024;
constexpr size_t kChunk = 64 * 1024;
// Memory the LZMA decoder may use for its dictionary.
constexpr uint64_t kLzmaMemLimit = 512ull * 1024 * 1024;

// Grows `out` so that at least one chunk is free, never beyond maxBytes + 1
// (one byte over the cap is how overflow is detected).
bool growFor(std::vector<uint8_t>& out, size_t used, uint64_t maxBytes) {
    const uint64_t limit = maxBytes + 1;
    if (used >= limit) return false;
    const uint64_t want = std::min<uint64_t>(limit, std::max<uint64_t>(used + kChunk, used * 2));
    if (out.size() < want) out.resize(static_cast<size_t>(want));
    return true;
}

DecompressStatus endStatus(bool streamEnded, size_t produced) {
    if (streamEnded) return DecompressStatus::Complete;
    return produced ? DecompressStatus::Truncated : DecompressStatus::Corrupt;
}

// Trims the output to what was produced and sets the status.
DecompressResult finish(DecompressResult result, size_t used, bool ended, bool tooLarge) {
    if (tooLarge) {
        result.status = DecompressStatus::TooLarge;
        result.data.clear();
        return result;
    }
    result.data.resize(used);
    result.data.shrink_to_fit();
    result.status = endStatus(ended, used);
    return result;
}

}  // namespace

DecompressResult inflateZlib(std::span<const uint8_t> in, uint64_t expectedSize, uint64_t maxBytes) {
    DecompressResult result;
    auto& out = result.data;
    out.resize(static_cast<size_t>(std::min({expectedSize, kMaxInitialReserve, maxBytes + 1})));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return result;
    size_t used = 0, inUsed = 0;
    bool ended = false, tooLarge = false;
    while (true) {
        if (used == out.size() && !growFor(out, used, maxBytes)) {
            tooLarge = true;
            break;
        }
        const size_t inChunk = std::min<size_t>(in.size() - inUsed, std::numeric_limits<uInt>::max());
        const size_t outChunk = std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max());
        zs.next_in = const_cast<Bytef*>(in.data() + inUsed);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = out.data() + used;
        zs.avail_out = static_cast<uInt>(outChunk);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        inUsed += inChunk - zs.avail_in;
        used += outChunk - zs.avail_out;
        if (rc == Z_STREAM_END) {
            ended = true;
            break;
        }
        if (rc != Z_OK) break;  // data error, or no progress possible (input exhausted)
        if (zs.avail_out != 0 && inUsed == in.size()) break;
    }
    inflateEnd(&zs);
    return finish(std::move(result), used, ended, tooLarge || used > maxBytes);
}

DecompressResult inflateSwfLzma(std::span<const uint8_t> in, uint64_t expectedSize, uint64_t maxBytes) {
    DecompressResult result;
    if (in.size() < 9) return result;
    // lzma_alone layout: the 5 property bytes, a 64-bit size (all ones: unknown), the stream.
    uint8_t header[13];
    std::copy_n(in.data() + 4, 5, header);
    std::fill_n(header + 5, 8, 0xFF);
    const std::span<const uint8_t> stream = in.subspan(9);

    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_decoder(&s, kLzmaMemLimit) != LZMA_OK) return result;
    auto& out = result.data;
    out.resize(static_cast<size_t>(std::min({expectedSize, kMaxInitialReserve, maxBytes + 1})));
    size_t used = 0;
    bool ended = false, tooLarge = false, headerDone = false;
    s.next_in = header;
    s.avail_in = sizeof header;
    while (true) {
        if (!headerDone && s.avail_in == 0) {
            headerDone = true;
            s.next_in = stream.data();
            s.avail_in = stream.size();
        }
        if (used == out.size() && !growFor(out, used, maxBytes)) {
            tooLarge = true;
            break;
        }
        s.next_out = out.data() + used;
        s.avail_out = out.size() - used;
        const size_t before = s.avail_out;
        const size_t inBefore = s.avail_in;
        const lzma_ret rc = lzma_code(&s, headerDone ? LZMA_FINISH : LZMA_RUN);
        used += before - s.avail_out;
        if (rc == LZMA_STREAM_END) {
            ended = true;
            break;
        }
        if (rc != LZMA_OK) break;  // corrupt data, unusable properties, or input exhausted
        if (headerDone && s.avail_in == 0 && s.avail_out != 0 && before == s.avail_out && inBefore == 0) break;
    }
    lzma_end(&s);
    return finish(std::move(result), used, ended, tooLarge || used > maxBytes);
}

}  // namespace swf::format
