#pragma once
// The fixed properties of a kind of object: what its traits bind each
// qualified name to (a slot, a constant, a method, a getter and/or setter),
// the types of its slots and its methods. Instances of a class share the
// class's instance traits; a class object, a script's global object and an
// activation have traits of their own. A derived class's traits start as a
// copy of its base's, so slot numbers and method positions carry over and an
// override replaces the entry it overrides.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "swf/avm2/Heap.h"
#include "swf/avm2/Names.h"
#include "swf/avm2/Value.h"

namespace swf::avm2 {

class ClassObject;

enum class BindingKind : uint8_t { Slot, Const, Method, Accessor };

struct Binding {
    BindingKind kind = BindingKind::Slot;
    uint32_t slot = 0;  // Slot, Const: slot index (from 0)
    // Method: index into Traits::methods; Accessor: getter and setter
    // indices, kNone where missing.
    uint32_t method = kNone;
    uint32_t setter = kNone;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
};

// The built-in types a slot's values are coerced to; Class types name a class.
enum class SlotType : uint8_t { Any, Int, UInt, Number, Boolean, String, Object, Class };

struct SlotInfo {
    NameId name = kEmptyName;
    NsId ns = kPublicNamespace;
    SlotType type = SlotType::Any;
    // Class-typed slots: the class, found on first write (the class may be
    // defined after the traits are), and where its name was written.
    ClassObject* typeClass = nullptr;
    const void* typeFile = nullptr;  // the Machine's FileTables naming the type
    uint32_t typeName = 0;           // multiname in that file
    Value initial;                   // the default value of new objects
};

class Traits final : public Cell {
public:
    // A copy of `base`'s bindings, slots and methods (none for null).
    explicit Traits(const Traits* base);

    const Binding* find(const Multiname& name) const;
    const Binding* find(NameId name, NsId ns) const;
    // Adds or replaces the binding of (ns, name).
    void bind(NameId name, NsId ns, const Binding& binding);
    // Puts a slot at `requestedIndex`, or after the last when that is past the end.
    uint32_t addSlot(const SlotInfo& info, uint32_t requestedIndex);
    // Makes every binding in namespace `from` visible in `to` as well (a
    // base class's protected members seen through the derived class's
    // protected namespace).
    void aliasNamespace(NsId from, NsId to);
    template <class Visit>
    void forEachBinding(Visit visit) const {
        for (const auto& [name, entries] : bindings_)
            for (const Entry& e : entries) visit(name, e.ns, e.binding);
    }
    uint32_t addMethod(const Value& function);

    std::vector<SlotInfo> slots;
    std::vector<Value> methods;            // functions, by method index
    std::unordered_map<uint32_t, uint32_t> dispatchIds;  // disp_id -> method index
    bool sealed = false;
    ClassObject* owner = nullptr;  // the class whose instances these are, if any

    void trace(Tracer& t) const override;
    size_t extraBytes() const override;

private:
    struct Entry {
        NsId ns;
        Binding binding;
    };
    std::unordered_map<NameId, std::vector<Entry>> bindings_;
    size_t bindingCount_ = 0;
};

}  // namespace swf::avm2
