/*
 * Checks the three-byte signature, reads the version and declared length from the 8-byte file
 * header, and produces the uncompressed body. For uncompressed files the body views the caller's
 * bytes; for zlib or LZMA files it is inflated into owned storage. The stage rectangle, frame rate
 * and frame count are then read from the start of the body, and the offset where the tags begin is
 * recorded. Failures come back with error and detail set; a stream that ended early is not a
 * failure but sets truncated.
 */
#include "swf/format/HeaderReader.h"

#include "swf/format/ByteReader.h"
#include "swf/format/Decompress.h"
#include "swf/format/Records.h"

namespace swf::format {
namespace {

constexpr size_t kFileHeaderSize = 8;

HeaderResult fail(LoadErrorKind kind, std::string detail) {
    HeaderResult r;
    r.error = kind;
    r.detail = std::move(detail);
    return r;
}

}  // namespace

HeaderResult readHeader(std::span<const uint8_t> file, const LoadOptions& options) {
    // Only 3 bytes are needed for the signature test, so a tiny file that is not an SWF reports
    // NotSwf rather than Corrupt.
    if (file.size() < 3 || file[1] != 'W' || file[2] != 'S' || (file[0] != 'F' && file[0] != 'C' && file[0] != 'Z'))
        return fail(LoadErrorKind::NotSwf, "no SWF signature (FWS, CWS or ZWS)");
    if (file.size() < kFileHeaderSize) return fail(LoadErrorKind::Corrupt, "file shorter than its 8-byte header");

    HeaderResult r;
    MovieHeader& h = r.header;
    std::copy_n(file.data(), 3, h.signature);
    h.signature[3] = 0;
    h.compression = file[0] == 'F' ? Compression::None : file[0] == 'C' ? Compression::Zlib : Compression::Lzma;
    h.version = file[3];
    // Little-endian: bytes 0x10 0x00 0x00 0x00 give 16.
    h.declaredLength = uint32_t{file[4]} | uint32_t{file[5]} << 8 | uint32_t{file[6]} << 16 | uint32_t{file[7]} << 24;
    // The declared length includes the 8 header bytes, so the decompressor expects 8 fewer; a
    // length of 8 or less gives 0 instead of wrapping.
    const uint64_t expected = h.declaredLength > kFileHeaderSize ? h.declaredLength - kFileHeaderSize : 0;
    const auto rest = file.subspan(kFileHeaderSize);

    if (h.compression == Compression::None) {
        // Uncompressed files face the same cap as the inflated stream of compressed ones.
        if (rest.size() > options.maxDecompressedBytes)
            return fail(LoadErrorKind::TooLarge, "file larger than the size limit");
        r.body = rest;
    } else {
        DecompressResult d = h.compression == Compression::Zlib
                                 ? inflateZlib(rest, expected, options.maxDecompressedBytes)
                                 : inflateSwfLzma(rest, expected, options.maxDecompressedBytes);
        switch (d.status) {
            case DecompressStatus::TooLarge:
                return fail(LoadErrorKind::TooLarge, "decompressed movie larger than the size limit");
            case DecompressStatus::Corrupt:
                return fail(LoadErrorKind::Corrupt, h.compression == Compression::Zlib
                                                        ? "zlib stream unusable"
                                                        : "LZMA stream unusable");
            // What was inflated is kept, so the frames it holds can still be decoded.
            case DecompressStatus::Truncated: r.truncated = true; break;
            case DecompressStatus::Complete: break;
        }
        r.storage = std::move(d.data);
        // body views storage's buffer, so it is set only after the move; a copied HeaderResult's
        // body still points at the source's buffer.
        r.body = r.storage;
    }

    ByteReader br(r.body);
    h.frameSize = readRect(br);
    // 8.8 fixed point: 0x1800 is 6144, and 6144 / 256 = 24.0 frames per second.
    h.frameRate = br.u16() / 256.0;
    h.headerFrameCount = br.u16();
    // The reader's error flag covers all three reads, so one check catches a body too short for
    // the rectangle or either 16-bit field.
    if (br.error()) return fail(LoadErrorKind::Corrupt, "movie header cut short");
    // Relative to body, not the file; the file offset is 8 more.
    r.tagsStart = br.position();
    return r;
}

}  // namespace swf::format
