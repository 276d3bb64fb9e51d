/*
 * Builds and parses the byte layout of a shared object file. encodeSolFile writes the magic and a
 * zero length, then the signature, name, version and each member followed by a zero byte. It then
 * writes the real length into bytes 2 to 5. decodeSolFile checks each header field in that order,
 * then reads members until no bytes remain.
 */
#include "swf/storage/SolFile.h"

#include <limits>

#include "swf/storage/Amf0Reader.h"
#include "swf/storage/Amf0Writer.h"

namespace swf::storage {

namespace {
constexpr std::string_view kSignature("TCSO\x00\x04\x00\x00\x00\x00", 10);
constexpr uint16_t kMagic = 0x00BF;
constexpr uint32_t kAmfVersion0 = 0;
// The length field counts every byte from offset 6 to the end.
constexpr size_t kLengthFieldEnd = 6;  // magic and the length field
}  // namespace

std::optional<std::vector<uint8_t>> encodeSolFile(const SolContents& contents) {
    Amf0Writer w(contents.graph);
    w.u16(kMagic);
    w.u32(0);  // the length, filled in at the end
    w.raw(kSignature);
    if (!w.shortString(contents.name)) return std::nullopt;
    w.u32(kAmfVersion0);
    for (const AmfMember& m : contents.members) {
        if (!w.shortString(m.name) || !w.value(m.value)) return std::nullopt;
        w.u8(0);
    }
    std::vector<uint8_t>& out = w.bytes();
    const size_t length = out.size() - kLengthFieldEnd;
    if (length > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    // Big-endian: a length of 0x00012345 is stored at out[2..5] as 00 01 23 45.
    for (int i = 0; i < 4; ++i) out[2 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    return std::move(out);
}

std::optional<SolContents> decodeSolFile(std::span<const uint8_t> bytes) {
    SolContents contents;
    Amf0Reader r(bytes, contents.graph);
    uint16_t magic = 0;
    uint32_t length = 0, version = 0;
    std::string signature;
    // The length must equal the bytes left after its own field, so a truncated or padded file is
    // refused.
    if (!r.u16(magic) || magic != kMagic || !r.u32(length) || length != r.remaining()) return std::nullopt;
    if (!r.bytes(kSignature.size(), signature) || signature != kSignature) return std::nullopt;
    if (!r.shortString(contents.name) || !r.u32(version) || version != kAmfVersion0) return std::nullopt;
    // Members run to the end of the bytes; a member cut short fails in one of its reads.
    while (r.remaining() > 0) {
        AmfMember m;
        uint8_t end = 1;
        if (!r.shortString(m.name)) return std::nullopt;
        std::optional<AmfValue> v = r.value();
        if (!v || !r.u8(end) || end != 0) return std::nullopt;
        m.value = std::move(*v);
        contents.members.push_back(std::move(m));
    }
    return contents;
}

}  // namespace swf::storage
