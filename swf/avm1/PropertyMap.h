#pragma once
// An object's own properties, keyed by atom. Entries stay in insertion order
// (enumeration walks them newest first, the order scripts written for the format
// expect); objects with more
// than a handful of properties get an open-addressing index over the entries.

#include <cstdint>
#include <vector>

#include "swf/avm1/Heap.h"
#include "swf/avm1/Value.h"

namespace swf::avm1 {

// Attribute flags, numbered as ASSetPropFlags takes them.
enum PropFlag : uint32_t {
    DontEnum = 1, DontDelete = 2, ReadOnly = 4,
    OnlySwf6Up = 0x80, IgnoreSwf6 = 0x100, OnlySwf7Up = 0x400, OnlySwf8Up = 0x1000, OnlySwf9Up = 0x2000,
    IsAccessor = 1u << 20,  // value is an Accessor cell (Object.addProperty); not settable by scripts
};
inline constexpr uint32_t kScriptSettableFlags = 0xFFFFF;

bool visibleInVersion(uint32_t flags, int version);

struct Property {
    String* key = nullptr;  // null for a deleted entry
    Value value;
    uint32_t flags = 0;
};

class PropertyMap {
public:
    Property* find(const String* key) {
        if (index_.empty()) {
            for (Property& p : entries_) if (p.key == key) return &p;
            return nullptr;
        }
        int32_t i = indexOf(key);
        return i < 0 ? nullptr : &entries_[static_cast<size_t>(i)];
    }
    const Property* find(const String* key) const { return const_cast<PropertyMap*>(this)->find(key); }
    // A property whose name is `key` in any case (the same spelling first), as
    // code below SWF 7 looks names up. Every spelling shares its hash.
    Property* findAnyCase(const String* key) {
        const String* shared = key->folded();
        if (!shared || !shared->caseVariants) return find(key);  // one spelling exists at all
        return findFolded(key);
    }
    Property* find(const String* key, bool anyCase) { return anyCase ? findAnyCase(key) : find(key); }
    // Adds a property known to be absent.
    Property& add(String* key, Value v, uint32_t flags);
    bool remove(const String* key);
    size_t size() const { return live_; }
    // Empties the map, keeping its storage for reuse.
    void clear() {
        entries_.clear();
        index_.clear();
        live_ = 0;
    }
    // Entries in insertion order, deleted ones with a null key.
    const std::vector<Property>& entries() const { return entries_; }
    std::vector<Property>& entries() { return entries_; }
    void trace(Tracer& t) const {
        for (const Property& p : entries_) if (p.key) { t.markPtr(p.key); t.mark(p.value); }
    }
    size_t byteSize() const { return entries_.capacity() * sizeof(Property) + index_.capacity() * 4; }

private:
    static constexpr size_t kLinearLimit = 8;
    static uint32_t slotHash(const String* key) { return key->hash; }
    int32_t indexOf(const String* key) const;
    Property* findFolded(const String* key);
    void rebuild();

    std::vector<Property> entries_;
    std::vector<int32_t> index_;  // power-of-two slots: entry index, -1 empty
    size_t live_ = 0;
};

}  // namespace swf::avm1
