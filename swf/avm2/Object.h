#pragma once
// Script objects: plain objects with dynamic properties, arrays, functions
// made from ABC methods (closures over their scope chain) and native
// functions. Properties are kept by local name in insertion order (the order
// for-in visits them); namespaces do not separate the dynamic properties of
// plain objects.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/avm2/Heap.h"
#include "swf/avm2/Value.h"

namespace swf::avm2 {

struct AbcFile;
class Machine;

enum class ObjectKind : uint8_t { Plain, Array, Function, NativeFunction, Error };

class ScriptObject : public Cell {
public:
    explicit ScriptObject(ObjectKind kind = ObjectKind::Plain) : kind_(kind) {}

    ObjectKind kind() const { return kind_; }
    bool isCallable() const { return kind_ == ObjectKind::Function || kind_ == ObjectKind::NativeFunction; }

    // Own properties: fixed slots (from traits) first, then dynamic ones.
    const Value* find(const std::string& name) const;
    // Returns whether the property is new (the caller charges its bytes).
    bool set(const std::string& name, const Value& value);
    bool remove(const std::string& name);

    // Slots, numbered from 1 as traits number them. A trait with slot id 0
    // takes the next free number.
    uint32_t defineSlot(const std::string& name, uint32_t id, const Value& value);
    Value* slot(uint32_t id) { return id >= 1 && id <= slots_.size() ? &slots_[id - 1].value : nullptr; }

    // Dynamic property names in insertion order; a removed one leaves a hole (null).
    size_t slotCount() const { return order_.size(); }
    const std::string* nameAt(size_t slot) const;
    Value valueAt(size_t slot) const;

    void trace(Tracer& t) const override;
    size_t extraBytes() const override;

private:
    ObjectKind kind_;
    struct Slot {
        std::string name;  // empty for a number no trait claimed
        Value value;
    };
    std::vector<Slot> slots_;
    struct Entry {
        Value value;
        size_t slot;
    };
    std::unordered_map<std::string, Entry> properties_;
    std::vector<std::string> order_;
    std::vector<bool> removed_;  // order_ entries of removed properties
};

class ArrayObject final : public ScriptObject {
public:
    ArrayObject() : ScriptObject(ObjectKind::Array) {}
    std::vector<Value> elements;

    void trace(Tracer& t) const override;
    size_t extraBytes() const override { return ScriptObject::extraBytes() + elements.capacity() * sizeof(Value); }
};

// A function made by newfunction or from a method trait: the method to run
// and the scope chain it closes over (outermost first).
class FunctionObject final : public ScriptObject {
public:
    FunctionObject(std::shared_ptr<const AbcFile> file, uint32_t method, std::vector<Value> scope)
        : ScriptObject(ObjectKind::Function), file(std::move(file)), method(method), scope(std::move(scope)) {}
    std::shared_ptr<const AbcFile> file;
    uint32_t method;
    std::vector<Value> scope;
    Value boundThis;  // for methods taken from an object: the receiver (undefined for closures)

    void trace(Tracer& t) const override;
};

using NativeCode = std::function<Value(Machine&, const Value& receiver, std::span<const Value> args)>;

class NativeFunction final : public ScriptObject {
public:
    NativeFunction(std::string name, NativeCode code)
        : ScriptObject(ObjectKind::NativeFunction), name(std::move(name)), code(std::move(code)) {}
    std::string name;
    NativeCode code;
};

}  // namespace swf::avm2
