#include "swf/avm2/Object.h"

namespace swf::avm2 {

uint32_t ScriptObject::defineSlot(const std::string& name, uint32_t id, const Value& value) {
    if (id == 0) id = static_cast<uint32_t>(slots_.size()) + 1;
    if (id > slots_.size()) slots_.resize(id);
    slots_[id - 1] = Slot{name, value};
    return id;
}

const Value* ScriptObject::find(const std::string& name) const {
    for (const Slot& s : slots_)
        if (!s.name.empty() && s.name == name) return &s.value;
    auto it = properties_.find(name);
    return it == properties_.end() ? nullptr : &it->second.value;
}

bool ScriptObject::set(const std::string& name, const Value& value) {
    for (Slot& s : slots_)
        if (!s.name.empty() && s.name == name) {
            s.value = value;
            return false;
        }
    auto [it, added] = properties_.try_emplace(name, Entry{value, order_.size()});
    if (added) {
        order_.push_back(name);
        removed_.push_back(false);
    } else {
        it->second.value = value;
    }
    return added;
}

bool ScriptObject::remove(const std::string& name) {
    auto it = properties_.find(name);
    if (it == properties_.end()) return false;
    removed_[it->second.slot] = true;
    order_[it->second.slot].clear();
    properties_.erase(it);
    return true;
}

const std::string* ScriptObject::nameAt(size_t slot) const {
    return slot < order_.size() && !removed_[slot] ? &order_[slot] : nullptr;
}

Value ScriptObject::valueAt(size_t slot) const {
    const std::string* name = nameAt(slot);
    if (!name) return Value();
    return properties_.at(*name).value;
}

void ScriptObject::trace(Tracer& t) const {
    for (const Slot& s : slots_) t.mark(s.value);
    for (const auto& [name, entry] : properties_) t.mark(entry.value);
}

size_t ScriptObject::extraBytes() const {
    size_t bytes = 0;
    for (const std::string& name : order_) bytes += name.capacity() + sizeof(Entry) + 32;
    return bytes;
}

void ArrayObject::trace(Tracer& t) const {
    ScriptObject::trace(t);
    for (const Value& v : elements) t.mark(v);
}

void FunctionObject::trace(Tracer& t) const {
    ScriptObject::trace(t);
    for (const Value& v : scope) t.mark(v);
    t.mark(boundThis);
}

}  // namespace swf::avm2
