#pragma once
// Event sounds decoded once and kept for the next start, within a byte budget:
// the least recently used are dropped first (a playing voice keeps its own
// reference, so eviction never cuts a sound short).

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "swf/core/Sound.h"
#include "swf/sound/MixFormat.h"

namespace swf {

class SoundCache {
public:
    static constexpr size_t kDefaultBudgetBytes = 96u << 20;
    // Longest event sound kept (10 minutes); longer ones are cut there.
    static constexpr size_t kMaxSoundFrames = size_t(kMixRate) * 600;

    explicit SoundCache(size_t budgetBytes = kDefaultBudgetBytes) : budget_(budgetBytes) {}

    // The decoded samples of `sound` (empty when it cannot be decoded).
    std::shared_ptr<const PcmBuffer> get(const std::shared_ptr<const SoundDefinition>& sound);
    void clear();

    size_t bytesUsed() const { return used_; }
    size_t budget() const { return budget_; }
    size_t entries() const { return entries_.size(); }
    uint64_t decodes() const { return decodes_; }  // how many times something was decoded

private:
    struct Entry {
        std::shared_ptr<const SoundDefinition> definition;  // kept so its address is not reused
        std::shared_ptr<const PcmBuffer> pcm;
        std::list<const SoundDefinition*>::iterator lru;
    };
    void evictFor(size_t bytes);

    size_t budget_;
    size_t used_ = 0;
    uint64_t decodes_ = 0;
    std::unordered_map<const SoundDefinition*, Entry> entries_;
    std::list<const SoundDefinition*> lru_;  // most recent first
};

}  // namespace swf
