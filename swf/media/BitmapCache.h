#pragma once
// Decodes bitmap characters on first use and keeps the result.

#include <QImage>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "swf/core/Bitmap.h"
#include "swf/core/Movie.h"

namespace swf {

// Decodes one bitmap character into Format_ARGB32_Premultiplied.
// Returns a null QImage for data it cannot decode (never throws, never reads
// out of bounds; refuses images above `maxPixels`).
QImage decodeBitmap(const BitmapDefinition& bitmap, uint64_t maxPixels = 64ull * 1024 * 1024);

class BitmapCache {
public:
    explicit BitmapCache(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) {}
    // The decoded bitmap for `id`, or nullptr when the id is not a bitmap or fails to decode.
    const QImage* get(uint16_t id);

private:
    std::shared_ptr<const Movie> movie_;
    std::unordered_map<uint16_t, QImage> decoded_;  // null QImage records a failure
};

}  // namespace swf
