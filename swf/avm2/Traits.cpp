/*
 * Implements the Traits class. A derived class's Traits is built by copying its base's tables, and
 * later bind calls overwrite copied entries in place. Lookups go through bindings_, a map from a
 * name to a list of (namespace, binding) entries; the first entry whose namespace the multiname
 * contains is returned. bindingCount_ counts these entries across all names and is used only in
 * the memory estimate.
 */
#include "swf/avm2/Traits.h"

#include "swf/avm2/Object.h"

namespace swf::avm2 {

// The copy includes dispatchIds as well as slots, methods and bindings, so a dispatch id the base
// declared still finds its method index in the derived traits.
Traits::Traits(const Traits* base) {
    if (!base) return;
    slots = base->slots;
    methods = base->methods;
    dispatchIds = base->dispatchIds;
    bindings_ = base->bindings_;
    bindingCount_ = base->bindingCount_;
}

// Entries are scanned in the order they were added, so when a multiname's set holds several
// namespaces with a binding under this name, the earliest bound one is returned.
const Binding* Traits::find(const Multiname& name) const {
    auto it = bindings_.find(name.name);
    if (it == bindings_.end()) return nullptr;
    for (const Entry& e : it->second)
        if (name.contains(e.ns)) return &e.binding;
    return nullptr;
}

const Binding* Traits::find(NameId name, NsId ns) const {
    // The one-element array lives on this frame for the whole of the nested find call that reads
    // it.
    const NsId one[1] = {ns};
    return find(Multiname{name, one});
}

void Traits::bind(NameId name, NsId ns, const Binding& binding) {
    // For a new name, operator[] inserts an empty list. bindingCount_ grows only on an append; a
    // replacement keeps it unchanged.
    std::vector<Entry>& entries = bindings_[name];
    for (Entry& e : entries)
        if (e.ns == ns) {
            e.binding = binding;
            return;
        }
    entries.push_back({ns, binding});
    ++bindingCount_;
}

uint32_t Traits::addSlot(const SlotInfo& info, uint32_t requestedIndex) {
    // An index up to and including slots.size() is honoured; past that, or kNone, appends. With 3
    // slots, a request for 1 overwrites slot 1, while a request for 3 or for 7 both give slot 3.
    const uint32_t index = requestedIndex < slots.size() + 1 && requestedIndex != Binding::kNone
                               ? requestedIndex
                               : uint32_t(slots.size());
    if (index == slots.size()) slots.push_back(info);
    else slots[index] = info;
    return index;
}

void Traits::aliasNamespace(NsId from, NsId to) {
    if (from == to) return;
    for (auto& [name, entries] : bindings_) {
        // The count is taken before the loop, so aliases appended here are not scanned again. A
        // binding that already exists under `to` is kept, not overwritten.
        const size_t count = entries.size();
        for (size_t i = 0; i < count; ++i)
            if (entries[i].ns == from) {
                bool present = false;
                for (const Entry& e : entries) present = present || e.ns == to;
                if (!present) {
                    entries.push_back({to, entries[i].binding});
                    ++bindingCount_;
                }
            }
    }
}

uint32_t Traits::addMethod(const Value& function) {
    methods.push_back(function);
    return uint32_t(methods.size() - 1);
}

void Traits::trace(Tracer& t) const {
    for (const Value& m : methods) t.mark(m);
    for (const SlotInfo& s : slots) {
        t.mark(static_cast<const Cell*>(s.typeClass));
        t.mark(s.initial);
    }
    t.mark(static_cast<const Cell*>(owner));
}

size_t Traits::extraBytes() const {
    // This is an estimate. Each binding is charged its Entry size plus a fixed 32 bytes, rather
    // than the map's real node and bucket sizes.
    return slots.capacity() * sizeof(SlotInfo) + methods.capacity() * sizeof(Value) +
           bindingCount_ * (sizeof(Entry) + 32);
}

}  // namespace swf::avm2
