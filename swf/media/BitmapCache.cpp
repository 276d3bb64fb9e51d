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
    if (found != decoded_.end())
        return found->second.isNull() ? nullptr : &found->second;

    QImage image;
    const std::shared_ptr<const BitmapDefinition> bitmap =
        movie_ ? movie_->get<BitmapDefinition>(id) : nullptr;
    if (bitmap) {
        const uint64_t limit = std::min(maxPixels_, budgetLeft_);
        if (bitmap->format == BitmapFormat::Jpeg1 && !bitmap->jpegTables && movie_->jpegTables)
            image = media::decodeJpegBitmap(bitmap->data, *movie_->jpegTables, limit);
        else
            image = decodeBitmap(*bitmap, limit);
        budgetLeft_ -= std::min(budgetLeft_, uint64_t(image.width()) * uint64_t(image.height()));
    }
    QImage& stored = decoded_.emplace(id, std::move(image)).first->second;
    return stored.isNull() ? nullptr : &stored;
}

}  // namespace swf
