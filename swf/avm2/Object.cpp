/*
 * Implements the storage of script objects. Slots are sized from the traits. Dynamic properties
 * live in a map from name to value and position, plus an insertion-order vector of names. The
 * trace methods mark every cell and value each kind of object holds; each subclass calls
 * ScriptObject::trace first and then marks its own fields.
 */
#include "swf/avm2/Object.h"

namespace swf::avm2 {

ScriptObject::ScriptObject(ObjectKind kind, Traits* traits, ScriptObject* proto)
    : kind_(kind), traits_(traits), proto_(proto) {
    // Slots start filled with the traits' initial values.
    growSlots();
}

void ScriptObject::growSlots() {
    const size_t from = slots.size();
    // Slots only ever grow; with no traits, or no new slot definitions, nothing changes.
    if (!traits_ || traits_->slots.size() <= from) return;
    slots.resize(traits_->slots.size());
    // Only the newly added slots are initialised, so values already stored in earlier slots are
    // kept.
    for (size_t i = from; i < slots.size(); ++i) slots[i] = traits_->slots[i].initial;
}

const Value* ScriptObject::findDynamic(NameId name) const {
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second.value;
}

Value* ScriptObject::findDynamic(NameId name) {
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second.value;
}

bool ScriptObject::setDynamic(NameId name, const Value& value) {
    // try_emplace leaves an existing entry's position alone, so overwriting a property keeps its
    // place in the order while a new name takes the next position.
    auto [it, added] = properties_.try_emplace(name, Entry{value, order_.size()});
    if (added) order_.push_back(name);
    else it->second.value = value;
    return added;
}

bool ScriptObject::removeDynamic(NameId name) {
    auto it = properties_.find(name);
    if (it == properties_.end()) return false;
    // The hole keeps every other entry's stored position valid; order_ never shrinks, and
    // re-adding the name appends it at a new position.
    order_[it->second.position] = kAnyName;
    properties_.erase(it);
    return true;
}

Value ScriptObject::dynamicValueAt(size_t position) const {
    const NameId name = dynamicNameAt(position);
    if (name == kAnyName) return Value();
    // A name read from order_ that is not a hole is still in properties_, so at() finds it.
    return properties_.at(name).value;
}

void ScriptObject::trace(Tracer& t) const {
    t.mark(static_cast<const Cell*>(traits_));
    t.mark(static_cast<const Cell*>(proto_));
    for (const Value& v : slots) t.mark(v);
    // Only values are marked: property names are interned ids, not heap cells.
    for (const auto& [name, entry] : properties_) t.mark(entry.value);
}

size_t ScriptObject::extraBytes() const {
    // An estimate: vector capacities plus the entry size and 32 bytes for each map node.
    return slots.capacity() * sizeof(Value) + order_.capacity() * sizeof(NameId) + properties_.size() * (sizeof(Entry) + 32);
}

void ArrayObject::trace(Tracer& t) const {
    ScriptObject::trace(t);
    for (const Value& v : elements) t.mark(v);
}

void FunctionObject::trace(Tracer& t) const {
    ScriptObject::trace(t);
    for (const Value& v : scope) t.mark(v);
    t.mark(boundThis);
    t.mark(static_cast<const Cell*>(ownerClass));
    t.mark(static_cast<const Cell*>(prototypeObject));
}

void NativeFunction::trace(Tracer& t) const {
    ScriptObject::trace(t);
    t.mark(boundThis);
}

void ClassObject::trace(Tracer& t) const {
    ScriptObject::trace(t);
    t.mark(static_cast<const Cell*>(base));
    t.mark(static_cast<const Cell*>(instanceTraits));
    t.mark(static_cast<const Cell*>(prototype));
    for (const ClassObject* c : interfaces) t.mark(static_cast<const Cell*>(c));
    t.mark(static_cast<const Cell*>(initializer));
    for (const auto& [param, cls] : applied) {
        t.mark(param);
        t.mark(static_cast<const Cell*>(cls));
    }
    t.mark(typeParameter);
}

}  // namespace swf::avm2
