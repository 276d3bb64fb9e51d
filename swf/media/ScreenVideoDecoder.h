#pragma once
// Screen video, SWF video codecs 3 (version 1) and 6 (version 2): pictures
// cut into blocks, each block zlib-compressed on its own or left out when it
// did not change. The decoder keeps one picture and paints each coded
// picture's blocks over it, one coded picture at a time, in stream order.
//
// Version 1 blocks hold blue, green, red bytes, pixel rows from the bottom of
// the block up. Version 2 adds the 15/7-bit mode (a byte below 0x80 is an
// index into the palette; otherwise it and the next byte are big-endian
// 1-bit marker, 5 bits each of red, green, blue), blocks that code only a
// run of their rows, and blocks whose zlib stream uses the same block of the
// last key frame (its inflated bytes) as a preset dictionary.
//
// A block that cannot be decoded (its stream is broken, inflates to more or
// fewer bytes than its pixels need, or uses a mode whose meaning is not
// settled: an unknown colour depth, priming from another block of the same
// picture) leaves its pixels as they were; the other blocks still decode. A
// picture with the I-frame-image flag is left out whole for the same reason.

#include <QImage>
#include <cstdint>
#include <span>
#include <vector>

#include "swf/format/ScreenVideoPacket.h"
#include "swf/media/ScreenVideoPalette.h"

namespace swf::media {

class ScreenVideoDecoder {
public:
    // `keep` bounds the part of the picture kept, from its top-left corner
    // (a side of 0: the whole side). Blocks outside it are still decoded
    // (key frames keep their bytes) but not drawn, so a stream that shows a
    // small area costs no more memory than that area, whatever size its
    // pictures claim.
    explicit ScreenVideoDecoder(bool version2, QSize keep = {});

    // Paints one coded picture over the picture so far; returns the number of
    // blocks it decoded, or -1 when the picture could not be used at all (bad
    // header, I-frame image, or a size unlike the picture's in a picture that
    // is not a key frame). A key frame may change the picture's size (the new
    // picture starts black), and its blocks are what later primed blocks use.
    int decode(std::span<const uint8_t> data, bool keyFrame);

    // Opaque pixels (Format_RGB32): the coded picture, cut to `keep`; null
    // before the first usable picture.
    const QImage& picture() const { return picture_; }
    // The size the pictures are coded at (0x0 before the first usable one).
    QSize codedSize() const { return codedSize_; }

private:
    // The inflated bytes of a decoded block (empty when it was left as it was).
    std::vector<uint8_t> decodeBlock(const format::ScreenVideoHeader& header, const format::ScreenVideoBlock& block);
    std::span<const uint8_t> keyFrameBlock(const format::ScreenVideoHeader& header,
                                           const format::ScreenVideoBlock& block) const;

    bool version2_;
    QSize keep_;
    QSize codedSize_;
    QImage picture_;
    ScreenVideoPalette palette_;
    // Per block, the inflated bytes of the last key frame, and the block size they were cut with.
    std::vector<std::vector<uint8_t>> keyBlocks_;
    uint32_t keyBlockWidth_ = 0, keyBlockHeight_ = 0;
};

}  // namespace swf::media
