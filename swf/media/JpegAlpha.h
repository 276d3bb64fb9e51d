#pragma once
// The separate alpha plane of DefineBitsJPEG3/4.

#include <QImage>
#include <cstdint>
#include <span>

namespace swf::media {

// Applies a zlib-compressed alpha plane (one byte per pixel, rows top to
// bottom, no padding) to an opaque decoded JPEG and premultiplies the colour
// channels, which the tag stores straight. Pixels the plane does not cover,
// because it is empty, short or corrupt part way, stay opaque: a damaged mask
// should not hide a photo that decoded fine.
void applyJpegAlphaPlane(QImage& image, std::span<const uint8_t> compressedAlpha);

}  // namespace swf::media
