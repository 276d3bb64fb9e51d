#pragma once
// Script objects. Each has traits (its fixed properties: slots by index,
// methods, accessors; see Traits.h), dynamic properties keyed by interned
// name in insertion order (the order for-in visits them; they live in the
// public namespace), and a prototype the lookup falls back to. Arrays,
// functions made from ABC methods (closures over their scope chain), native
// functions, classes and namespaces are kinds of objects.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "swf/avm2/Heap.h"
#include "swf/avm2/Names.h"
#include "swf/avm2/Traits.h"
#include "swf/avm2/Value.h"

namespace swf::avm2 {

struct AbcFile;
class Machine;

enum class ObjectKind : uint8_t { Plain, Array, Function, NativeFunction, Error, Class, Namespace };

class ScriptObject : public Cell {
public:
    ScriptObject(ObjectKind kind, Traits* traits, ScriptObject* proto);

    ObjectKind kind() const { return kind_; }
    bool isCallable() const { return kind_ == ObjectKind::Function || kind_ == ObjectKind::NativeFunction; }
    Traits* traits() const { return traits_; }
    ScriptObject* proto() const { return proto_; }
    void setProto(ScriptObject* p) { proto_ = p; }
    // Instances of sealed classes take no dynamic properties.
    bool sealed() const { return traits_->sealed; }

    // Slots, numbered from 1 as getslot/setslot number them.
    Value* slot(uint32_t id) { return id >= 1 && id <= slots.size() ? &slots[id - 1] : nullptr; }
    // Takes on slots its traits gained since (a global object's traits grow
    // as scripts load).
    void growSlots();
    std::vector<Value> slots;

    // Dynamic properties.
    const Value* findDynamic(NameId name) const;
    Value* findDynamic(NameId name);
    // Returns whether the property is new (the caller charges its bytes).
    bool setDynamic(NameId name, const Value& value);
    bool removeDynamic(NameId name);
    // In insertion order; a removed one leaves a hole (kAnyName).
    size_t dynamicCount() const { return order_.size(); }
    NameId dynamicNameAt(size_t position) const { return position < order_.size() ? order_[position] : kAnyName; }
    Value dynamicValueAt(size_t position) const;

    void trace(Tracer& t) const override;
    size_t extraBytes() const override;

private:
    ObjectKind kind_;
    Traits* traits_;
    ScriptObject* proto_;
    struct Entry {
        Value value;
        size_t position;
    };
    std::unordered_map<NameId, Entry> properties_;
    std::vector<NameId> order_;
};

class ArrayObject final : public ScriptObject {
public:
    ArrayObject(Traits* traits, ScriptObject* proto) : ScriptObject(ObjectKind::Array, traits, proto) {}
    std::vector<Value> elements;

    void trace(Tracer& t) const override;
    size_t extraBytes() const override { return ScriptObject::extraBytes() + elements.capacity() * sizeof(Value); }
};

// A function made by newfunction or from a method trait: the method to run
// and the scope chain it closes over (outermost first).
class FunctionObject final : public ScriptObject {
public:
    FunctionObject(Traits* traits, ScriptObject* proto, std::shared_ptr<const AbcFile> file, uint32_t method,
                   std::vector<Value> scope)
        : ScriptObject(ObjectKind::Function, traits, proto), file(std::move(file)), method(method), scope(std::move(scope)) {}
    std::shared_ptr<const AbcFile> file;
    uint32_t method;
    std::vector<Value> scope;
    Value boundThis;  // a method taken from an object: its receiver (undefined for closures)
    ClassObject* ownerClass = nullptr;  // a class's method: the class, for super lookups
    ScriptObject* prototypeObject = nullptr;  // made when first asked for or constructed with
    const void* prepared = nullptr;           // the machine's record of the method, once looked up

    void trace(Tracer& t) const override;
};

using NativeCode = std::function<Value(Machine&, const Value& receiver, std::span<const Value> args)>;

class NativeFunction final : public ScriptObject {
public:
    NativeFunction(Traits* traits, ScriptObject* proto, std::string name, NativeCode code)
        : ScriptObject(ObjectKind::NativeFunction, traits, proto), name(std::move(name)), code(std::move(code)) {}
    std::string name;
    NativeCode code;
    Value boundThis;  // a built-in method taken from an object
    void trace(Tracer& t) const override;
};

// The built-in types the machine checks values against without a class walk.
enum class BuiltinType : uint8_t {
    None, Object, Class, Function, Array, String, Number, Int, UInt, Boolean, Namespace, Error, Vector
};

class ClassObject final : public ScriptObject {
public:
    ClassObject(Traits* staticTraits, ScriptObject* proto) : ScriptObject(ObjectKind::Class, staticTraits, proto) {}

    NameId name = kEmptyName;
    NsId ns = kPublicNamespace;
    ClassObject* base = nullptr;
    Traits* instanceTraits = nullptr;
    ScriptObject* prototype = nullptr;
    std::vector<ClassObject*> interfaces;  // every interface it implements, inherited ones too
    bool isInterface = false;
    bool isFinal = false;
    BuiltinType builtin = BuiltinType::None;  // of itself or its nearest built-in base
    ObjectKind instanceKind = ObjectKind::Plain;
    // The instance initialiser: a script function, or native code for
    // built-in classes (run on the new object, or making it when `makes`).
    FunctionObject* initializer = nullptr;
    NativeCode nativeInit;
    // Built-in classes whose instances are not plain objects make them here
    // (new String("a") is the string itself).
    NativeCode nativeConstruct;
    // Calling the class as a function (int(x), String(x)): a conversion.
    NativeCode callAsFunction;
    NsId protectedNs = kAnyNamespace;
    // applytype results made from this class, by parameter class.
    std::vector<std::pair<Value, ClassObject*>> applied;
    Value typeParameter;  // for an applied class: the parameter

    bool isSubclassOf(const ClassObject* other) const {
        for (const ClassObject* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
    bool implements(const ClassObject* iface) const {
        for (const ClassObject* c : interfaces)
            if (c == iface) return true;
        return false;
    }

    void trace(Tracer& t) const override;
};

class NamespaceObject final : public ScriptObject {
public:
    NamespaceObject(Traits* traits, ScriptObject* proto, NsId ns) : ScriptObject(ObjectKind::Namespace, traits, proto), ns(ns) {}
    NsId ns;
};

}  // namespace swf::avm2
