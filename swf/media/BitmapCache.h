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
// JPEG4's deblocking value is ignored. Details per format: swf/media/*Decoder.h.
QImage decodeBitmap(const BitmapDefinition& bitmap, uint64_t maxPixels = 64ull * 1024 * 1024);

class BitmapCache {
public:
    static constexpr uint64_t kDefaultMaxPixels = 64ull * 1024 * 1024;
    // All decoded bitmaps of one movie together: about 1 GiB of pixels.
    static constexpr uint64_t kDefaultPixelBudget = 256ull * 1024 * 1024;

    explicit BitmapCache(std::shared_ptr<const Movie> movie, uint64_t maxPixelsPerBitmap = kDefaultMaxPixels,
                         uint64_t pixelBudget = kDefaultPixelBudget)
        : movie_(std::move(movie)), maxPixels_(maxPixelsPerBitmap), budgetLeft_(pixelBudget)
    {
    }
    // The decoded bitmap for `id`, or nullptr when the id is not a bitmap, fails
    // to decode, or would exceed the cache's pixel budget. Each id is decoded at
    // most once; the pointer stays valid for the cache's lifetime.
    // DefineBits characters without their own tables use the movie's JPEGTables.
    // Ids rebound by the timeline (see RebindCommand) are looked up through
    // `bindings`, which must outlive the calls; null means none.
    const QImage* get(uint16_t id);
    void setBindings(const CharacterBindings* bindings) { bindings_ = bindings; }

private:
    std::shared_ptr<const Movie> movie_;
    uint64_t maxPixels_;
    uint64_t budgetLeft_;
    const CharacterBindings* bindings_ = nullptr;
    std::unordered_map<uint16_t, QImage> decoded_;  // null QImage records a failure
};

}  // namespace swf
