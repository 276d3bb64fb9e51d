#pragma once
// Script objects. Every object is a heap cell with its own properties and a
// __proto__ link; a few kinds carry more: functions (native or byte code with
// their captured scope), arrays (dense elements), clips (a display handle),
// boxed primitives, and the getter/setter pairs made by addProperty.

#include <memory>
#include <span>
#include <vector>

#include "swf/avm1/DisplayHost.h"
#include "swf/avm1/Heap.h"
#include "swf/avm1/PropertyMap.h"

namespace swf::avm1 {

class Vm;
struct FunctionCode;
struct Code;

enum class ObjectKind : uint8_t { Plain, Function, Array, Clip, Boolean, Number, String, Accessor, Super };

// The native part of a built-in class instance (a Date's time, an XML node's
// tree links, a Sound's state), owned by its object; constructors attach it, so
// subclasses calling super() get one too.
struct NativePart {
    virtual ~NativePart() = default;
    virtual void trace(Tracer&) {}
};

struct Watch {
    String* name;
    Value callback;
    Value userData;
};

struct Object : GcCell {
    explicit Object(Object* prototype, ObjectKind k = ObjectKind::Plain) : proto(prototype), kind(k) {}
    void trace(Tracer& t) override;
    size_t byteSize() const override { return sizeof(Object) + props.byteSize(); }

    Object* proto;
    ObjectKind kind;
    bool isClassPrototype = false;  // set on an object used as a constructor's prototype
    // A call's activation object still owned by the VM's pool (not the heap): no
    // closure has captured it, so it is reused when the call ends.
    bool pooledActivation = false;
    PropertyMap props;
    std::unique_ptr<std::vector<Watch>> watches;
    std::unique_ptr<NativePart> native;
};

// Arguments of a call, first argument first.
using NativeFn = Value (*)(Vm& vm, Value self, std::span<const Value> args);

// The constant pool a function sees: the one in force where it was defined.
using ConstantPool = std::vector<String*>;

struct FunctionObject final : Object {
    FunctionObject(Object* prototype) : Object(prototype, ObjectKind::Function) {}
    void trace(Tracer& t) override;
    size_t byteSize() const override { return sizeof(FunctionObject) + props.byteSize() + scope.capacity() * 8; }

    NativeFn native = nullptr;
    NativeFn constructor = nullptr;  // native behaviour under `new`, when it differs
    // Byte code functions: the code (kept alive by `owner`), the scope chain at definition, the
    // timeline object it was defined on, and the constant pool then in force.
    const FunctionCode* code = nullptr;
    std::shared_ptr<const Code> owner;
    std::vector<Object*> scope;
    Object* definedOn = nullptr;
    const ConstantPool* pool = nullptr;
};

struct ArrayObject final : Object {
    explicit ArrayObject(Object* prototype) : Object(prototype, ObjectKind::Array) {}
    void trace(Tracer& t) override;
    size_t byteSize() const override { return sizeof(ArrayObject) + props.byteSize() + items.capacity() * sizeof(Value); }
    std::vector<Value> items;
};

// A display object seen by scripts: its variables live here, display properties in the host.
struct ClipObject final : Object {
    ClipObject(Object* prototype, ClipHandle h, ClipKind k)
        : Object(prototype, ObjectKind::Clip), handle(h), clipKind(k) {}
    ClipHandle handle;
    ClipKind clipKind;
};

struct PrimitiveObject final : Object {
    PrimitiveObject(Object* prototype, ObjectKind k, Value v) : Object(prototype, k), value(v) {}
    void trace(Tracer& t) override;
    Value value;
};

struct Accessor final : Object {
    Accessor(Value g, Value s) : Object(nullptr, ObjectKind::Accessor), getter(g), setter(s) {}
    void trace(Tracer& t) override;
    Value getter, setter;
};

inline FunctionObject* asFunction(Value v) {
    if (!v.isObject() || v.asObject()->kind != ObjectKind::Function) return nullptr;
    return static_cast<FunctionObject*>(v.asObject());
}
inline ArrayObject* asArray(Value v) {
    if (!v.isObject() || v.asObject()->kind != ObjectKind::Array) return nullptr;
    return static_cast<ArrayObject*>(v.asObject());
}
inline ClipObject* asClip(Value v) {
    if (!v.isObject() || v.asObject()->kind != ObjectKind::Clip) return nullptr;
    return static_cast<ClipObject*>(v.asObject());
}

}  // namespace swf::avm1
