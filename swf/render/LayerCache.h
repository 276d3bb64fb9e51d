#pragma once
// Finished layers (filters applied) kept from frame to frame: a layer whose
// content and transform did not change, up to a move by whole pixels, is
// composited again instead of drawn and filtered again. Entries are keyed by
// a summary of what the layer shows relative to its anchor pixel; their
// origins are relative to that anchor. Unused entries go after a frame; the
// rest stay within a byte budget, least recently used first out.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "swf/render/Layer.h"

namespace swf {

class LayerCache {
public:
    explicit LayerCache(int64_t byteBudget) : budget_(byteBudget) {}

    // The layer stored under `key` (marked used in `frame`), or null.
    std::shared_ptr<const LayerBuffer> find(uint64_t key, uint64_t frame);
    // Marks the entry used in `frame` without taking it.
    void touch(uint64_t key, uint64_t frame);
    // Stores `layer`, then evicts the least recently used entries beyond the budget.
    void store(uint64_t key, std::shared_ptr<const LayerBuffer> layer, uint64_t frame);
    // Drops the entries not used in `frame` or the one before.
    void sweep(uint64_t frame);
    void clear();
    int64_t bytes() const { return bytes_; }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        uint64_t key = 0;
        std::shared_ptr<const LayerBuffer> layer;
        int64_t bytes = 0;
        uint64_t lastUsed = 0;
    };
    void use(std::list<Entry>::iterator it, uint64_t frame);
    void erase(std::list<Entry>::iterator it);

    int64_t budget_;
    int64_t bytes_ = 0;
    std::list<Entry> lru_;  // most recently used first
    std::unordered_map<uint64_t, std::list<Entry>::iterator> entries_;
};

}  // namespace swf
