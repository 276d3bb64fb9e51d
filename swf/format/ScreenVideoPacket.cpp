/*
 * The constructor parses a screen video picture header; next then hands out one block at a time,
 * tracking the read offset, block index and an error flag. Each size is compared with the bytes
 * left before use, so a bad length ends the walk instead of reading past the data.
 * isScreenVideoKeyFrame builds a packet and walks all its blocks to decide whether the picture
 * stands alone.
 */
#include "swf/format/ScreenVideoPacket.h"

namespace swf::format {

namespace {

// Callers check that at + 1 is in range before calling.
uint32_t bigEndian16(std::span<const uint8_t> data, size_t at) { return uint32_t(data[at]) << 8 | data[at + 1]; }

ScreenVideoDepth depthOf(uint32_t bits) {
    switch (bits) {
    case 0: return ScreenVideoDepth::Bgr24;
    // Writers differ on which of the two values marks the 15/7-bit mode; its
    // pixels tell their two forms apart by themselves, so both decode as it.
    case 1:
    case 2: return ScreenVideoDepth::Hybrid;
    default: return ScreenVideoDepth::Unknown;
    }
}

}  // namespace

ScreenVideoPacket::ScreenVideoPacket(std::span<const uint8_t> data, bool version2) : data_(data), version2_(version2) {
    const size_t fixed = version2 ? 5 : 4;
    if (data.size() < fixed) return;
    const uint32_t widthField = bigEndian16(data, 0), heightField = bigEndian16(data, 2);
    // The top 4 bits give the block size in 16-pixel units less one; e.g. 0x3140 gives (3 + 1) *
    // 16 = 64 and width 0x140 = 320.
    header_.blockWidth = ((widthField >> 12) + 1) * 16;
    header_.width = widthField & 0xFFF;
    header_.blockHeight = ((heightField >> 12) + 1) * 16;
    header_.height = heightField & 0xFFF;
    // An empty image leaves headerOk false, so next never divides by a zero column count.
    if (header_.width == 0 || header_.height == 0) return;
    // Rounds up: width 320 in 64-pixel blocks is 5 columns, and 330 would be 6.
    header_.columns = (header_.width + header_.blockWidth - 1) / header_.blockWidth;
    header_.rows = (header_.height + header_.blockHeight - 1) / header_.blockHeight;
    pos_ = fixed;
    if (version2) {
        const uint8_t flags = data[4];
        header_.hasKeyImage = flags & 0x02;
        if (flags & 0x01) {
            if (pos_ >= data.size()) return;
            const size_t count = data[pos_++];
            // A count above 128 or more triples than remain leaves the header invalid.
            if (count > kScreenVideoPaletteSize || data.size() - pos_ < count * 3) return;
            header_.palette = data.subspan(pos_, count * 3);
            pos_ += count * 3;
        }
    }
    headerOk_ = true;
}

bool ScreenVideoPacket::next(ScreenVideoBlock& block) {
    if (!headerOk_ || error_ || index_ >= blockCount()) return false;
    // pos_ never passes data_.size(), so this subtraction cannot wrap.
    if (data_.size() - pos_ < 2) {
        error_ = true;
        return false;
    }
    const size_t size = bigEndian16(data_, pos_);
    pos_ += 2;
    if (data_.size() - pos_ < size) {
        error_ = true;
        return false;
    }
    block = ScreenVideoBlock{};
    // Blocks are numbered row by row; index 7 with 5 columns is column 2, row 1.
    block.column = index_ % header_.columns;
    block.row = index_ / header_.columns;
    ++index_;
    block.coded = size > 0;
    std::span<const uint8_t> body = data_.subspan(pos_, size);
    pos_ += size;
    // Empty blocks and version-1 blocks have no flags byte; the body is the pixel stream itself.
    if (!block.coded || !version2_) {
        block.data = body;
        return true;
    }
    const uint8_t flags = body[0];
    // Bits 4–3 hold the depth, bit 2 diff, bit 1 prime from current, bit 0 prime from key frame.
    block.depth = depthOf(flags >> 3 & 3);
    block.hasDiff = flags & 0x04;
    block.primeFromCurrent = flags & 0x02;
    block.primeFromKeyFrame = flags & 0x01;
    // The flags byte plus two bytes each for diff and prime when flagged; body is non-empty here,
    // so body[0] was in range.
    const size_t extra = 1 + (block.hasDiff ? 2 : 0) + (block.primeFromCurrent ? 2 : 0);
    if (body.size() < extra) {
        error_ = true;
        return false;
    }
    size_t at = 1;
    if (block.hasDiff) {
        block.diffStart = body[at++];
        block.diffRows = body[at++];
    }
    if (block.primeFromCurrent) {
        block.primeColumn = body[at++];
        block.primeRow = body[at++];
    }
    block.data = body.subspan(at);
    return true;
}

bool isScreenVideoKeyFrame(std::span<const uint8_t> data, bool version2) {
    ScreenVideoPacket packet(data, version2);
    // A picture carrying the I-frame-image flag is not counted as self-contained.
    if (!packet.headerOk() || packet.header().hasKeyImage) return false;
    ScreenVideoBlock block;
    uint32_t blocks = 0;
    while (packet.next(block)) {
        if (!block.coded || block.hasDiff || block.primeFromKeyFrame) return false;
        ++blocks;
    }
    // The walk must reach every block without error, so a packet cut short is not a key frame.
    return !packet.error() && blocks == packet.blockCount();
}

}  // namespace swf::format
