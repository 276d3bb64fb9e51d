#include "swf/avm1/PropertyMap.h"

namespace swf::avm1 {

bool visibleInVersion(uint32_t flags, int version) {
    if ((flags & OnlySwf6Up) && version < 6) return false;
    if ((flags & IgnoreSwf6) && version == 6) return false;
    if ((flags & OnlySwf7Up) && version < 7) return false;
    if ((flags & OnlySwf8Up) && version < 8) return false;
    if ((flags & OnlySwf9Up) && version < 9) return false;
    return true;
}

int32_t PropertyMap::indexOf(const String* key) const {
    size_t mask = index_.size() - 1;
    for (size_t slot = slotHash(key) & mask;; slot = (slot + 1) & mask) {
        int32_t e = index_[slot];
        if (e < 0) return -1;
        if (entries_[static_cast<size_t>(e)].key == key) return e;
    }
}

Property* PropertyMap::findFolded(const String* key) {
    Property* other = nullptr;  // another spelling, taken when the same one is absent
    auto consider = [&](Property& p) {
        if (p.key == key) return true;
        if (!other && p.key && p.key->folded() == key->folded()) other = &p;
        return false;
    };
    if (index_.empty()) {
        for (Property& p : entries_)
            if (consider(p)) return &p;
        return other;
    }
    size_t mask = index_.size() - 1;
    for (size_t slot = slotHash(key) & mask;; slot = (slot + 1) & mask) {
        int32_t e = index_[slot];
        if (e < 0) return other;
        if (consider(entries_[static_cast<size_t>(e)])) return &entries_[static_cast<size_t>(e)];
    }
}

void PropertyMap::rebuild() {
    // Drop deleted entries, then index the rest when there are many.
    size_t kept = 0;
    for (Property& p : entries_) if (p.key) entries_[kept++] = p;
    entries_.resize(kept);
    live_ = kept;
    index_.clear();
    if (kept <= kLinearLimit) return;
    size_t slots = 16;
    while (slots < kept * 2) slots <<= 1;
    index_.assign(slots, -1);
    for (size_t i = 0; i < entries_.size(); ++i) {
        size_t mask = slots - 1;
        size_t slot = slotHash(entries_[i].key) & mask;
        while (index_[slot] >= 0) slot = (slot + 1) & mask;
        index_[slot] = static_cast<int32_t>(i);
    }
}

Property& PropertyMap::add(String* key, Value v, uint32_t flags) {
    // Field by field: a whole Property built on the stack and copied in wide
    // moves would reload it before its narrower stores have landed.
    Property& p = entries_.emplace_back();
    p.key = key;
    Value::copy(p.value, v);
    p.flags = flags;
    ++live_;
    if (entries_.size() > kLinearLimit) {
        if (index_.empty() || entries_.size() * 2 > index_.size()) {
            rebuild();
        } else {
            size_t mask = index_.size() - 1;
            size_t slot = slotHash(key) & mask;
            while (index_[slot] >= 0) slot = (slot + 1) & mask;
            index_[slot] = static_cast<int32_t>(entries_.size() - 1);
        }
    }
    return entries_.back();
}

bool PropertyMap::remove(const String* key) {
    Property* p = find(key);
    if (!p) return false;
    p->key = nullptr;
    p->value = Value();
    --live_;
    // Deleted entries keep their index slot (probing passes over them) until the
    // next rebuild, which happens when they pile up.
    if (entries_.size() > 2 * live_ + 8) rebuild();
    return true;
}

}  // namespace swf::avm1
