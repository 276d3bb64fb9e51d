/*
 * Recycles pixel memory for premultiplied QImages. pooledImage rounds the byte count up to a size
 * class, then takes a free buffer of exactly that class from a process-wide pool, or allocates a
 * fresh 64-byte-aligned one. The QImage gets a cleanup callback that hands the buffer back to the
 * pool. Free lists are keyed by class size under one mutex, and their total is capped at
 * kImagePoolBytes. trimImagePool frees everything held.
 */
#include "swf/render/ImageBufferPool.h"

#include <cstdlib>
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace swf {
namespace {

// Buffer sizes are rounded up to one of eight steps per power of two, so a
// freed buffer serves any image up to an eighth smaller.
size_t sizeClass(size_t bytes) {
    // Some examples: 1000 bytes gives top 1024 and step 64, so the class is 1024. 100000 bytes
    // gives top 131072 and step 8192, so the class is 106496. Every class is a multiple of 64,
    // which std::aligned_alloc needs of its size for 64-byte alignment.
    size_t top = 64;
    while (top < bytes) top <<= 1;
    const size_t step = std::max<size_t>(top / 16, 64);
    return (bytes + step - 1) / step * step;
}

class Pool {
public:
    void* take(size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            // The lookup is by exact class, so a freed buffer only serves requests that round to
            // that same class.
            auto it = free_.find(bytes);
            if (it != free_.end() && !it->second.empty()) {
                void* p = it->second.back();
                it->second.pop_back();
                freeBytes_ -= bytes;
                return p;
            }
        }
        // Allocation runs outside the lock. A null result here becomes a null image in
        // pooledImage.
        return std::aligned_alloc(64, bytes);
    }

    // Kept for the next image unless the pool is full.
    void give(void* p, size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            if (freeBytes_ + bytes <= kImagePoolBytes) {
                free_[bytes].push_back(p);
                freeBytes_ += bytes;
                return;
            }
        }
        std::free(p);
    }

    void trim() {
        std::unordered_map<size_t, std::vector<void*>> all;
        {
            std::lock_guard lock(mutex_);
            // The lists are swapped out under the lock and freed after it is released, so other
            // threads never wait on the frees.
            all.swap(free_);
            freeBytes_ = 0;
        }
        for (auto& [bytes, list] : all)
            for (void* p : list) std::free(p);
    }

    size_t freeBytes() {
        std::lock_guard lock(mutex_);
        return freeBytes_;
    }

private:
    std::mutex mutex_;
    std::unordered_map<size_t, std::vector<void*>> free_;
    size_t freeBytes_ = 0;
};

// Never destroyed: images may outlive every other static object.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

struct Buffer {
    void* pixels;
    size_t bytes;
};

void giveBack(void* info) {
    auto* b = static_cast<Buffer*>(info);
    pool().give(b->pixels, b->bytes);
    delete b;
}

}  // namespace

QImage pooledImage(QSize size) {
    // Each side is limited to 32768 pixels.
    if (size.isEmpty() || size.width() > (1 << 15) || size.height() > (1 << 15)) return {};
    const size_t stride = size_t(size.width()) * 4;
    const size_t bytes = sizeClass(stride * size_t(size.height()));
    void* pixels = pool().take(bytes);
    if (!pixels) return {};
    // Buffer records the rounded class size, not the image's own byte count, so give files the
    // buffer under the key that take looks up. giveBack deletes the Buffer once it has returned
    // the pixels.
    auto* info = new Buffer{pixels, bytes};
    return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), qsizetype(stride),
                  QImage::Format_ARGB32_Premultiplied, giveBack, info);
}

size_t pooledImageFreeBytes() { return pool().freeBytes(); }

void trimImagePool() { pool().trim(); }

}  // namespace swf
