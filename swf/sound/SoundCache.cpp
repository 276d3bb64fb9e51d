/*
 * Decodes sounds on first request and keys the PCM by definition address. Each entry holds its
 * place in a recency list, so a hit moves it to the front in constant time, and eviction trims
 * from the back.
 */
#include "swf/sound/SoundCache.h"

#include "swf/sound/SoundDecoder.h"

namespace swf {

namespace {
size_t bytesOf(const PcmBuffer& b) { return b.size() * sizeof(int16_t); }
}  // namespace

std::shared_ptr<const PcmBuffer> SoundCache::get(const std::shared_ptr<const SoundDefinition>& sound) {
    // Null gets a fresh empty buffer that is never cached.
    if (!sound) return std::make_shared<const PcmBuffer>();
    auto it = entries_.find(sound.get());
    if (it != entries_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second.pcm;
    }
    ++decodes_;
    auto pcm = std::make_shared<const PcmBuffer>(decodeSound(*sound, kMaxSoundFrames));
    const size_t bytes = bytesOf(*pcm);
    if (bytes > budget_) return pcm;  // played, not kept
    evictFor(bytes);
    lru_.push_front(sound.get());
    entries_.emplace(sound.get(), Entry{sound, pcm, lru_.begin()});
    used_ += bytes;
    return pcm;
}

void SoundCache::evictFor(size_t bytes) {
    // Evicts least recently used entries until the new bytes fit, or until nothing is left.
    while (!lru_.empty() && used_ + bytes > budget_) {
        auto it = entries_.find(lru_.back());
        used_ -= bytesOf(*it->second.pcm);
        entries_.erase(it);
        lru_.pop_back();
    }
}

void SoundCache::clear() {
    entries_.clear();
    lru_.clear();
    used_ = 0;
}

}  // namespace swf
