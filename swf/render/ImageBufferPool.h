#pragma once
// Pixel memory for images made and dropped frame after frame (shape images
// of things that jump about). Freed buffers are kept for the next image of a
// similar size instead of going back to the system, which would hand them
// out again as fresh pages, each one faulted in on first touch.

#include <QImage>
#include <QSize>
#include <cstddef>

namespace swf {

// A premultiplied ARGB image whose pixels come from the process's pool (and
// go back to it when the last copy of the image is gone). Null when `size`
// is empty or too large to allocate. The pixels are not cleared.
QImage pooledImage(QSize size);

// Bytes of free buffers the pool keeps at most (past it, freed buffers go
// back to the system).
constexpr size_t kImagePoolBytes = 16u << 20;

// Bytes of free buffers held now.
size_t pooledImageFreeBytes();

// Gives every free buffer back to the system (caches cleared).
void trimImagePool();

}  // namespace swf
