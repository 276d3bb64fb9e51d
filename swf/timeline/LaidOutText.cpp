/*
 * Caches weakly held text pictures by the definition they were laid out from. find scans that
 * definition's group for an equal key with a live picture, and store sweeps expired entries once
 * the table reaches a threshold.
 */
#include "swf/timeline/LaidOutText.h"

#include <algorithm>

namespace swf {

const void* SharedTextPictures::definitionOf(const LaidOutText::Key& key) {
    // Static text is keyed by its text definition, a field by its field definition.
    return key.staticText ? static_cast<const void*>(key.staticText.get()) : key.field.get();
}

std::shared_ptr<const TextPicture> SharedTextPictures::find(const LaidOutText::Key& key) const {
    auto [begin, end] = entries_.equal_range(definitionOf(key));
    for (auto it = begin; it != end; ++it)
        if (it->second.key == key)
            if (auto picture = it->second.picture.lock()) return picture;
    return nullptr;
}

void SharedTextPictures::store(const LaidOutText::Key& key, const std::shared_ptr<const TextPicture>& picture) {
    if (entries_.size() >= sweepAt_) {
        // Entries whose picture no object shows any more go (with the definitions they hold).
        std::erase_if(entries_, [](const auto& e) { return e.second.picture.expired(); });
        // After a sweep, the threshold becomes twice the live count but never less than 64: 100
        // live entries put the next sweep at 200.
        sweepAt_ = std::max<size_t>(64, entries_.size() * 2);
    }
    entries_.emplace(definitionOf(key), Entry{key, picture});
}

}  // namespace swf
