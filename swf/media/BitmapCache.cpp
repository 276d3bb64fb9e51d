/*
 * Looks up the bitmap definition for an id, following rebindings, and caches its decoded image
 * keyed by the definition's address. lru_ orders the keys with the most recently used first. evict
 * trims the oldest entries down to the byte budget, and definitions that fail to decode are
 * remembered so they are not decoded again.
 */
#include "swf/media/BitmapCache.h"

#include <algorithm>

#include "swf/media/JpegDecoder.h"

namespace swf {

namespace {
constexpr size_t kMaxFailedKept = 4096;
}  // namespace

const QImage* BitmapCache::get(const Movie* movie, uint16_t id)
{
    if (!movie) movie = movie_.get();
    // A bindings source, when set, wins. Otherwise the own bindings apply only to the own movie.
    const CharacterBindings* bindings = bindingsOf_ ? bindingsOf_(movie) : movie == movie_.get() ? bindings_ : nullptr;
    if (bindings) {
        auto bound = bindings->find(id);
        if (bound != bindings->end()) id = bound->second;
    }
    std::shared_ptr<const BitmapDefinition> bitmap = movie ? movie->get<BitmapDefinition>(id) : nullptr;
    if (!bitmap) return nullptr;
    const Key key = bitmap.get();
    auto found = decoded_.find(key);
    if (found != decoded_.end()) {
        // splice moves the key to the front and keeps the entry's stored iterator valid.
        lru_.splice(lru_.begin(), lru_, found->second.lru);
        return &found->second.image;
    }
    if (failed_.count(key)) return nullptr;

    QImage image;
    ++decodes_;
    if (bitmap->format == BitmapFormat::Jpeg1 && !bitmap->jpegTables && movie->jpegTables)
        image = media::decodeJpegBitmap(bitmap->data, *movie->jpegTables, maxPixels_);
    else
        image = decodeBitmap(*bitmap, maxPixels_);
    if (image.isNull()) {
        // Once the limit is reached, every remembered failure is forgotten, so those definitions
        // decode again on their next use.
        if (failed_.size() >= kMaxFailedKept) failed_.clear();
        failed_.emplace(key, std::move(bitmap));
        return nullptr;
    }
    bytes_ += uint64_t(image.sizeInBytes());
    lru_.push_front(key);
    Entry& stored = decoded_[key];
    stored.image = std::move(image);
    stored.keep = std::move(bitmap);
    stored.lru = lru_.begin();
    evict();
    return &stored.image;
}

QImage BitmapCache::image(const Movie* movie, uint16_t id)
{
    const QImage* found = get(movie, id);
    return found ? *found : QImage();
}

void BitmapCache::evict()
{
    // Stopping at one entry keeps the newest image even above budget, so the pointer returned by
    // get stays valid.
    while (bytes_ > byteBudget_ && lru_.size() > 1) {
        auto it = decoded_.find(lru_.back());
        lru_.pop_back();
        if (it == decoded_.end()) continue;
        bytes_ -= uint64_t(it->second.image.sizeInBytes());
        decoded_.erase(it);
    }
}

}  // namespace swf
