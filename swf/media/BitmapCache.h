#pragma once
// Decodes bitmap characters on use and keeps the most recently used ones
// within a byte budget.

#include <QImage>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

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
    // Decoded pixels kept at once; the least recently used go first (a
    // bitmap larger than this is still kept while it is the newest).
    static constexpr uint64_t kDefaultByteBudget = 96ull * 1024 * 1024;

    explicit BitmapCache(std::shared_ptr<const Movie> movie, uint64_t maxPixelsPerBitmap = kDefaultMaxPixels,
                         uint64_t byteBudget = kDefaultByteBudget)
        : movie_(std::move(movie)), maxPixels_(maxPixelsPerBitmap), byteBudget_(byteBudget)
    {
    }
    // The decoded bitmap for `id`, or nullptr when the id is not a bitmap or
    // fails to decode. The pointer stays valid until the next call to get() or
    // image(); keep a copy of the QImage (implicitly shared) to hold on to it.
    // DefineBits characters without their own tables use the movie's JPEGTables.
    // Ids rebound by the timeline (see RebindCommand) are looked up through
    // `bindings`, which must outlive the calls; null means none.
    const QImage* get(uint16_t id) { return get(nullptr, id); }
    // The same as an image (null when there is none).
    QImage image(uint16_t id) { return image(nullptr, id); }
    // Bitmap `id` of `movie`, another movie shown beside this one (a loaded
    // movie); null means this cache's own. Pictures are kept per definition,
    // so ids of two movies never meet.
    const QImage* get(const Movie* movie, uint16_t id);
    QImage image(const Movie* movie, uint16_t id);
    // The bindings of the own movie (set alone, they apply to no other movie).
    void setBindings(const CharacterBindings* bindings) { bindings_ = bindings; }
    // The bindings of every movie, asked on each lookup (null: none); takes
    // the place of setBindings.
    using BindingsOf = std::function<const CharacterBindings*(const Movie* movie)>;
    void setBindingsSource(BindingsOf source) { bindingsOf_ = std::move(source); }

    uint64_t bytes() const { return bytes_; }
    size_t decodeCount() const { return decodes_; }

private:
    using Key = const BitmapDefinition*;
    struct Entry {
        QImage image;
        std::shared_ptr<const BitmapDefinition> keep;  // keeps the key's address from being reused
        std::list<Key>::iterator lru;
    };
    void evict();

    std::shared_ptr<const Movie> movie_;
    uint64_t maxPixels_;
    uint64_t byteBudget_;
    uint64_t bytes_ = 0;
    size_t decodes_ = 0;
    const CharacterBindings* bindings_ = nullptr;
    BindingsOf bindingsOf_;
    std::unordered_map<Key, Entry> decoded_;
    std::list<Key> lru_;  // most recently used first
    // Definitions that do not decode (bounded: cleared when it grows past a limit).
    std::unordered_map<Key, std::shared_ptr<const BitmapDefinition>> failed_;
};

}  // namespace swf
