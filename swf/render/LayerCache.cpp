/*
 * A least-recently-used cache of finished layers. lru_ holds the entries newest first, and
 * entries_ maps each key to its list node. List iterators stay valid across splice and across
 * erasure of other nodes, so the map never needs rebuilding. bytes_ is the sum of the stored entry
 * sizes and is checked against budget_ after each store.
 */
#include "swf/render/LayerCache.h"

namespace swf {

void LayerCache::use(std::list<Entry>::iterator it, uint64_t frame) {
    it->lastUsed = frame;
    // Splicing moves the node to the front without invalidating the iterator held in entries_.
    lru_.splice(lru_.begin(), lru_, it);
}

void LayerCache::erase(std::list<Entry>::iterator it) {
    bytes_ -= it->bytes;
    entries_.erase(it->key);
    lru_.erase(it);
}

std::shared_ptr<const LayerBuffer> LayerCache::find(uint64_t key, uint64_t frame) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    use(it->second, frame);
    return it->second->layer;
}

void LayerCache::touch(uint64_t key, uint64_t frame) {
    auto it = entries_.find(key);
    if (it != entries_.end()) use(it->second, frame);
}

void LayerCache::store(uint64_t key, std::shared_ptr<const LayerBuffer> layer, uint64_t frame) {
    if (!layer) return;
    // An existing entry for the key is dropped first, so its bytes are not counted twice.
    if (auto it = entries_.find(key); it != entries_.end()) erase(it->second);
    // Each entry is charged 64 bytes on top of its pixels.
    const int64_t bytes = int64_t(layer->image.sizeInBytes()) + 64;
    // A layer larger than the whole budget is not stored, and any previous entry for the key is
    // already gone.
    if (bytes > budget_) return;
    lru_.push_front({key, std::move(layer), bytes, frame});
    entries_[key] = lru_.begin();
    bytes_ += bytes;
    while (bytes_ > budget_ && !lru_.empty()) erase(std::prev(lru_.end()));
}

// At frame 10 this keeps entries last used in frames 9 and 10 and drops those from frame 8. It
// stops at the first recent entry from the back. That relies on list order matching lastUsed
// order, which holds while the frame numbers passed in never decrease.
void LayerCache::sweep(uint64_t frame) {
    while (!lru_.empty() && lru_.back().lastUsed + 1 < frame) erase(std::prev(lru_.end()));
}

void LayerCache::clear() {
    lru_.clear();
    entries_.clear();
    bytes_ = 0;
}

}  // namespace swf
