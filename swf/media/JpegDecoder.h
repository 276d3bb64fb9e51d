#pragma once
// JPEG decoding for the JPEG bitmap tags, on libjpeg-turbo.

#include <QImage>
#include <cstdint>
#include <span>

namespace swf::media {

// Decodes one JPEG interchange stream into an opaque
// Format_ARGB32_Premultiplied image. Grayscale, YCbCr, RGB, CMYK and YCCK
// sources are supported. Returns a null image when the data is not a JPEG,
// the header is broken, or the image has no pixels or more than `maxPixels`
// (checked before any pixel memory is allocated). A stream cut short inside
// the compressed data still yields an image: libjpeg fills the missing part,
// which is what a viewer wants for a damaged photo.
// The stream is decoded as given; see JpegStream.h for the tag-level repairs.
QImage decodeJpegStream(std::span<const uint8_t> stream, uint64_t maxPixels);

// A JPEG bitmap tag's data: repairs stray EOI/SOI markers, then decodes.
// `tables` is the movie's JPEGTables stream for DefineBits (empty otherwise);
// if the joined stream fails, the image is tried on its own, since some
// DefineBits images carry their own tables.
QImage decodeJpegBitmap(std::span<const uint8_t> data, std::span<const uint8_t> tables, uint64_t maxPixels);

}  // namespace swf::media
