#include "swf/media/BitmapCache.h"

#include <algorithm>

#include "swf/media/JpegDecoder.h"

namespace swf {

const QImage* BitmapCache::get(uint16_t id)
{
    if (bindings_) {
        auto bound = bindings_->find(id);
        if (bound != bindings_->end()) id = bound->second;
    }
    auto found = decoded_.find(id);
    if (found != decoded_.end()) {
        lru_.splice(lru_.begin(), lru_, found->second.lru);
        return &found->second.image;
    }
    if (failed_.count(id)) return nullptr;

    QImage image;
    const std::shared_ptr<const BitmapDefinition> bitmap =
        movie_ ? movie_->get<BitmapDefinition>(id) : nullptr;
    if (bitmap) {
        ++decodes_;
        if (bitmap->format == BitmapFormat::Jpeg1 && !bitmap->jpegTables && movie_->jpegTables)
            image = media::decodeJpegBitmap(bitmap->data, *movie_->jpegTables, maxPixels_);
        else
            image = decodeBitmap(*bitmap, maxPixels_);
    }
    if (image.isNull()) {
        failed_.insert(id);
        return nullptr;
    }
    bytes_ += uint64_t(image.sizeInBytes());
    lru_.push_front(id);
    Entry& stored = decoded_[id];
    stored.image = std::move(image);
    stored.lru = lru_.begin();
    evict();
    return &stored.image;
}

QImage BitmapCache::image(uint16_t id)
{
    const QImage* found = get(id);
    return found ? *found : QImage();
}

void BitmapCache::evict()
{
    while (bytes_ > byteBudget_ && lru_.size() > 1) {
        auto it = decoded_.find(lru_.back());
        lru_.pop_back();
        if (it == decoded_.end()) continue;
        bytes_ -= uint64_t(it->second.image.sizeInBytes());
        decoded_.erase(it);
    }
}

}  // namespace swf
