#include "swf/media/ScreenVideoDecoder.h"

#include <algorithm>

#include "swf/media/BitmapInflate.h"

namespace swf::media {

namespace {

using format::ScreenVideoBlock;
using format::ScreenVideoDepth;
using format::ScreenVideoHeader;

constexpr QRgb kBlack = 0xFF000000u;

// Which pixels of the picture one block covers; y counts rows from the bottom.
struct BlockArea {
    uint32_t x = 0, width = 0;
    uint32_t bottom = 0, height = 0;
};

BlockArea areaOf(const ScreenVideoHeader& header, const ScreenVideoBlock& block) {
    BlockArea a;
    a.x = block.column * header.blockWidth;
    a.width = std::min(header.blockWidth, header.width - a.x);
    a.bottom = block.row * header.blockHeight;
    a.height = std::min(header.blockHeight, header.height - a.bottom);
    return a;
}

// Expands a 5-bit channel to 8 bits, so that 0 stays 0 and 31 becomes 255.
uint8_t widen5(uint32_t v) { return uint8_t(v << 3 | v >> 2); }

// Unpacks 15/7-bit pixels; false unless `bytes` holds exactly `pixels.size()` of them.
bool unpackHybrid(std::span<const uint8_t> bytes, const ScreenVideoPalette& palette, std::span<QRgb> pixels) {
    size_t at = 0;
    for (QRgb& pixel : pixels) {
        if (at >= bytes.size()) return false;
        const uint8_t first = bytes[at++];
        if (first < 0x80) {
            pixel = palette[first];
            continue;
        }
        if (at >= bytes.size()) return false;
        const uint32_t c = uint32_t(first & 0x7F) << 8 | bytes[at++];
        pixel = qRgb(widen5(c >> 10), widen5(c >> 5 & 31), widen5(c & 31));
    }
    return at == bytes.size();
}

}  // namespace

ScreenVideoDecoder::ScreenVideoDecoder(bool version2, QSize keep)
    : version2_(version2), keep_(keep), palette_(defaultScreenVideoPalette()) {}

int ScreenVideoDecoder::decode(std::span<const uint8_t> data, bool keyFrame) {
    format::ScreenVideoPacket packet(data, version2_);
    if (!packet.headerOk()) return -1;
    const ScreenVideoHeader& header = packet.header();
    if (header.hasKeyImage) return -1;
    const QSize size(int(header.width), int(header.height));
    if (picture_.isNull() || codedSize_ != size) {
        // Only a key frame can start a picture of a new size: the blocks a later
        // picture leaves out would otherwise come from nowhere.
        if (!picture_.isNull() && !keyFrame) return -1;
        const int keptWidth = keep_.width() > 0 ? std::min(keep_.width(), size.width()) : size.width();
        const int keptHeight = keep_.height() > 0 ? std::min(keep_.height(), size.height()) : size.height();
        QImage fresh(keptWidth, keptHeight, QImage::Format_RGB32);
        if (fresh.isNull()) return -1;
        fresh.fill(kBlack);
        picture_ = std::move(fresh);
        codedSize_ = size;
        keyBlocks_.clear();
    }
    // Palette entries given by a picture hold for the pictures after it too.
    for (size_t i = 0; i * 3 < header.palette.size(); ++i) {
        const uint8_t* bgr = &header.palette[i * 3];
        palette_[i] = qRgb(bgr[2], bgr[1], bgr[0]);
    }
    std::vector<std::vector<uint8_t>> newKeyBlocks;
    if (keyFrame) newKeyBlocks.resize(packet.blockCount());
    int changed = 0;
    ScreenVideoBlock block;
    uint32_t index = 0;
    for (; packet.next(block); ++index) {
        if (!block.coded) continue;
        std::vector<uint8_t> inflated = decodeBlock(header, block);
        if (inflated.empty()) continue;
        ++changed;
        if (keyFrame) newKeyBlocks[index] = std::move(inflated);
    }
    if (keyFrame) {
        keyBlocks_ = std::move(newKeyBlocks);
        keyBlockWidth_ = header.blockWidth;
        keyBlockHeight_ = header.blockHeight;
    }
    return changed;
}

std::span<const uint8_t> ScreenVideoDecoder::keyFrameBlock(const ScreenVideoHeader& header,
                                                           const ScreenVideoBlock& block) const {
    if (header.blockWidth != keyBlockWidth_ || header.blockHeight != keyBlockHeight_) return {};
    const size_t index = size_t(block.row) * header.columns + block.column;
    return index < keyBlocks_.size() ? std::span<const uint8_t>(keyBlocks_[index]) : std::span<const uint8_t>();
}

std::vector<uint8_t> ScreenVideoDecoder::decodeBlock(const ScreenVideoHeader& header, const ScreenVideoBlock& block) {
    if (block.depth == ScreenVideoDepth::Unknown || block.primeFromCurrent) return {};
    const BlockArea area = areaOf(header, block);
    const uint32_t firstRow = block.hasDiff ? block.diffStart : 0;
    const uint32_t rows = block.hasDiff ? block.diffRows : area.height;
    if (firstRow + rows > area.height || rows == 0) return {};
    std::span<const uint8_t> dictionary;
    if (block.primeFromKeyFrame) {
        dictionary = keyFrameBlock(header, block);
        if (dictionary.empty()) return {};
    }
    const size_t pixelCount = size_t(area.width) * rows;
    const bool hybrid = block.depth == ScreenVideoDepth::Hybrid;
    // One byte more than the most the pixels can take tells a stream that runs over.
    const size_t most = pixelCount * (hybrid ? 2 : 3);
    std::vector<uint8_t> inflated = inflateCapped(block.data, most + 1, dictionary);
    std::vector<QRgb> pixels(pixelCount);
    if (hybrid) {
        if (!unpackHybrid(inflated, palette_, pixels)) return {};
    } else {
        if (inflated.size() != most) return {};
        for (size_t i = 0; i < pixelCount; ++i)
            pixels[i] = qRgb(inflated[i * 3 + 2], inflated[i * 3 + 1], inflated[i * 3]);
    }
    // Row k of the block's data is row bottom + firstRow + k counted from the
    // picture's bottom edge; only what lies inside the kept part is drawn.
    const int keptWidth = picture_.width(), keptHeight = picture_.height();
    if (int(area.x) >= keptWidth) return inflated;
    const size_t drawn = std::min<size_t>(area.width, size_t(keptWidth) - area.x);
    for (uint32_t k = 0; k < rows; ++k) {
        const int y = int(header.height) - 1 - int(area.bottom + firstRow + k);
        if (y >= keptHeight) continue;
        auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y)) + area.x;
        std::copy_n(pixels.begin() + ptrdiff_t(size_t(k) * area.width), drawn, line);
    }
    return inflated;
}

}  // namespace swf::media
