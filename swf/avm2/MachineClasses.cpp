// Classes: traits defined from the file, newclass, construction, the
// instance initialisers and super access, and type names resolved to classes.

#include <cmath>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/MachineFrame.h"

namespace swf::avm2 {

namespace {

// The value a slot of a built-in type starts with when the trait gives none.
Value defaultForSlotType(SlotType type) {
    // Number slots start at NaN, String, Object and Class slots start at null, and untyped slots
    // start at undefined.
    switch (type) {
        case SlotType::Int: return Value::fromInt(0);
        case SlotType::UInt: return Value::fromUInt(0);
        case SlotType::Number: return Value::fromNumber(NAN);
        case SlotType::Boolean: return Value::fromBool(false);
        case SlotType::String:
        case SlotType::Object:
        case SlotType::Class: return Value::null();
        case SlotType::Any: break;
    }
    return Value();
}

}  // namespace

// Slots, methods and accessors from `list` are added to `traits`. Each function made here closes
// over `scope` and records `owner`, so super access and the initialiser can find the class.
void Machine::defineTraits(Traits* traits, FileTables& tables, const std::vector<Trait>& list,
                           const std::vector<Value>& scope, ClassObject* owner) {
    const uint32_t firstSlot = uint32_t(traits->slots.size());
    auto makeFunction = [&](uint32_t method) {
        auto* f = new FunctionObject(functionClass_->instanceTraits, functionClass_->prototype, tables.file, method, scope);
        f->ownerClass = owner;
        if (!heap_.adopt(f, sizeof(FunctionObject))) abort("script heap limit reached");
        return Value::fromObject(f);
    };
    for (const Trait& t : list) {
        const ResolvedName& r = tables.multinames[t.name];
        const NameId name = r.name;
        // Names given with a namespace set or a runtime namespace are bound as public.
        const NsId ns = r.usesSet || r.runtimeNs ? kPublicNamespace : r.ns;
        // Slot numbers count from the slots the object had (its base
        // class's); numbers beyond the traits' count are taken as
        // unnumbered: a hostile number must not size the object.
        const uint32_t index = t.slotId >= 1 && t.slotId <= list.size() ? firstSlot + t.slotId - 1 : Binding::kNone;
        switch (t.kind) {
            case TraitKind::Slot:
            case TraitKind::Const:
            case TraitKind::Class:
            case TraitKind::Function: {
                SlotInfo slot;
                slot.name = name;
                slot.ns = ns;
                if (t.kind == TraitKind::Slot || t.kind == TraitKind::Const) {
                    slot.type = slotTypeOf(tables, t.typeName);
                    slot.typeFile = &tables;
                    slot.typeName = t.typeName;
                    slot.initial = t.hasValue ? constantValue(tables, t.value) : defaultForSlotType(slot.type);
                    // The initial value is converted to the declared type: an int slot declared
                    // with 3.7 starts at 3, and a Boolean slot with no value starts false.
                    switch (slot.type) {
                        case SlotType::Int: slot.initial = Value::fromInt(toInt32(slot.initial)); break;
                        case SlotType::UInt: slot.initial = Value::fromUInt(toUInt32(slot.initial)); break;
                        case SlotType::Number: slot.initial = Value::fromNumber(toNumber(slot.initial)); break;
                        case SlotType::Boolean: slot.initial = Value::fromBool(toBoolean(slot.initial)); break;
                        default: break;
                    }
                } else if (t.kind == TraitKind::Function) {
                    slot.initial = makeFunction(t.index);
                } else {
                    slot.initial = Value::null();  // the class, once newclass has made it
                }
                const uint32_t at = traits->addSlot(slot, index);
                // Only Const traits become constant bindings; class and function traits are plain
                // slots.
                traits->bind(name, ns, Binding{t.kind == TraitKind::Const ? BindingKind::Const : BindingKind::Slot, at});
                break;
            }
            case TraitKind::Method: {
                const Value f = makeFunction(t.index);
                const Binding* existing = traits->find(name, ns);
                uint32_t at = 0;
                // An override finds the inherited binding and writes into the same method index,
                // so calls through the base's binding reach the new function.
                if (existing && existing->kind == BindingKind::Method) {
                    at = existing->method;  // an override takes its base's place
                    traits->methods[at] = f;
                } else {
                    at = traits->addMethod(f);
                    traits->bind(name, ns, Binding{BindingKind::Method, 0, at});
                }
                // dispatchIds maps the trait's disp id to the method index chosen above.
                if (t.dispId) traits->dispatchIds[t.dispId] = at;
                break;
            }
            case TraitKind::Getter:
            case TraitKind::Setter: {
                const Value f = makeFunction(t.index);
                const Binding* existing = traits->find(name, ns);
                Binding b{BindingKind::Accessor};
                // A getter and setter of one name share one binding: the second trait fills the
                // other half, and redefining one half replaces the function at its existing index.
                if (existing && existing->kind == BindingKind::Accessor) b = *existing;
                uint32_t& which = t.kind == TraitKind::Getter ? b.method : b.setter;
                if (which == Binding::kNone) which = traits->addMethod(f);
                else traits->methods[which] = f;
                traits->bind(name, ns, b);
                if (t.dispId) traits->dispatchIds[t.dispId] = which;
                break;
            }
        }
    }
}

// The base class is checked first, then the class is built. Traits are defined, the initialiser is
// made and the interfaces are gathered. On any thrown error the result is nullptr.
ClassObject* Machine::newClass(FileTables& tables, uint32_t index, const Value& baseValue, std::vector<Value> scope) {
    const AbcFile& file = *tables.file;
    const InstanceInfo& ii = file.instances[index];
    const ClassInfo& ci = file.classes[index];
    const ResolvedName& ownName = tables.multinames[ii.name];
    const bool isInterface = (ii.flags & InstanceFlags::Interface) != 0;
    ClassObject* base = nullptr;
    if (baseValue.isObject() && baseValue.object->kind() == ObjectKind::Class) {
        base = static_cast<ClassObject*>(baseValue.object);
    } else if (!baseValue.isNullish() || (ii.superName && !isInterface)) {
        throwError("VerifyError", "Error #1014: Class " + names_.text(ownName.name) + "'s base class could not be found.");
        return nullptr;
    }
    // Final classes and interfaces cannot be extended; the error is thrown before anything is
    // allocated.
    if (base && (base->isFinal || base->isInterface)) {
        throwError("VerifyError", "Error #1103: Class " + names_.text(ownName.name) +
                                      " cannot extend final base class " + className(base) + ".");
        return nullptr;
    }
    Traits* statics = newTraits(nullptr);
    statics->sealed = true;
    auto* cls = new ClassObject(statics, objectPrototype_);
    if (!heap_.adopt(cls, sizeof(ClassObject))) abort("script heap limit reached");
    const Value clsValue = Value::fromObject(cls);
    // Everything made below is reached from `cls`, which this temporary root keeps.
    const TempRoot keep(*this, clsValue);
    cls->name = ownName.name;
    cls->ns = ownName.usesSet ? kPublicNamespace : ownName.ns;
    cls->base = base;
    cls->isInterface = isInterface;
    cls->isFinal = (ii.flags & InstanceFlags::Final) != 0;
    // Builtin type, instance kind and native initialiser come from the base. A class extending
    // Array therefore makes array objects, and one extending an error class is treated as an
    // error.
    cls->builtin = base ? base->builtin : BuiltinType::Object;
    cls->instanceKind = base ? base->instanceKind : ObjectKind::Plain;
    cls->nativeInit = base ? base->nativeInit : NativeCode();
    Traits* instance = newTraits(base ? base->instanceTraits : nullptr);
    instance->sealed = (ii.flags & InstanceFlags::Sealed) != 0;
    instance->owner = cls;
    cls->instanceTraits = instance;
    if (ii.flags & InstanceFlags::ProtectedNs) {
        cls->protectedNs = tables.namespaces[ii.protectedNs];
        // When both classes have protected namespaces, the base's is aliased to this class's in
        // the instance traits.
        if (base && base->protectedNs != kAnyNamespace) instance->aliasNamespace(base->protectedNs, cls->protectedNs);
    }
    cls->prototype = newObject();
    cls->prototype->setProto(base ? base->prototype : objectPrototype_);
    // The prototype's constructor property points back at the class.
    setOwn(cls->prototype, nameConstructor_, clsValue);
    // The class joins the scope before any function is made, so every method and the initialiser
    // capture a scope that includes it.
    scope.push_back(clsValue);
    defineTraits(instance, tables, ii.traits, scope, cls);
    defineTraits(statics, tables, ci.traits, scope, cls);
    statics->bind(namePrototype_, kPublicNamespace, Binding{BindingKind::Accessor, 0, statics->addMethod(prototypeGetter_)});
    // Slot storage is grown only after the static traits have all been added.
    cls->growSlots();
    auto* init = new FunctionObject(functionClass_->instanceTraits, functionClass_->prototype, tables.file,
                                    ii.initializer, scope);
    init->ownerClass = cls;
    if (!heap_.adopt(init, sizeof(FunctionObject))) abort("script heap limit reached");
    cls->initializer = init;
    // Interfaces: the ones named, those they extend and the base class's.
    if (base) cls->interfaces = base->interfaces;
    for (uint32_t name : ii.interfaces) {
        ClassObject* iface = resolveClass(tables, name, tables.domain);
        // Resolving may run a pending script, which can itself throw or abort.
        if (throwing_ || aborted_) return nullptr;
        if (!iface || !iface->isInterface) {
            throwError("VerifyError", "Error #1014: Interface " + names_.text(tables.multinames[name].name) +
                                          " could not be found.");
            return nullptr;
        }
        for (ClassObject* i : iface->interfaces)
            if (!cls->implements(i)) cls->interfaces.push_back(i);
        if (!cls->implements(iface)) cls->interfaces.push_back(iface);
    }
    // A method an interface declares is found through the interface's
    // namespace too: it is the class's public method of that name.
    if (!isInterface)
        for (ClassObject* iface : cls->interfaces)
            iface->instanceTraits->forEachBinding([&](NameId name, NsId ns, const Binding&) {
                if (instance->find(name, ns)) return;
                if (const Binding* b = instance->find(name, kPublicNamespace)) instance->bind(name, ns, *b);
            });
    return cls;
}

ClassObject* Machine::resolveClass(FileTables& tables, uint32_t multiname, Domain* domain) {
    // Multiname 0 and indices beyond the cache give no class. Only found classes are reused: a
    // null cache entry is resolved again on the next call.
    if (multiname == 0 || multiname >= tables.typeCache.size()) return nullptr;
    if (ClassObject* cached = tables.typeCache[multiname]) return cached;
    const MultinameInfo& info = tables.file->pool.multinames[multiname];
    ClassObject* found = nullptr;
    if (info.kind == MultinameKind::TypeName) {
        // Written before it (the decoder checks), so this recursion ends.
        if (info.typeBase >= multiname || info.typeParameters.size() != 1) return nullptr;
        ClassObject* generic = resolveClass(tables, info.typeBase, domain);
        const uint32_t p = info.typeParameters[0];
        ClassObject* parameter = p && p < multiname ? resolveClass(tables, p, domain) : nullptr;
        if (!generic || (p && !parameter)) return nullptr;
        found = applyType(generic, parameter ? Value::fromObject(parameter) : Value::null());
    } else {
        const ResolvedName& r = tables.multinames[multiname];
        // Names known only at run time cannot be resolved here.
        if (r.runtimeName || r.runtimeNs) return nullptr;
        const Multiname name = staticName(tables, multiname);
        ScriptObject* holder = findDefinition(domain, name);
        // A definition found in the domain has its pending script run first, so the class exists
        // before it is read. Otherwise the globals of the domain and its parents are searched.
        if (holder) runPendingScript(domain, name);
        else
            for (Domain* d = domain; d && !holder; d = d->parent)
                if (hasProperty(Value::fromObject(d->global), name)) holder = d->global;
        Value v;
        if (holder && getPropertyNow(Value::fromObject(holder), name, v) && v.isObject() &&
            v.object->kind() == ObjectKind::Class)
            found = static_cast<ClassObject*>(v.object);
    }
    tables.typeCache[multiname] = found;
    return found;
}

ClassObject* Machine::applyType(ClassObject* generic, const Value& parameter) {
    // Only Vector can be applied; any other class throws TypeError 1127.
    if (generic != vectorClass_) {
        throwError("TypeError", "Error #1127: Type application attempted on a non-parameterized type.");
        return nullptr;
    }
    // Each parameter gives one class, reused on later applications: Vector.<int> asked for twice
    // is the same class.
    for (const auto& [param, cls] : generic->applied)
        if (strictEquals(param, parameter)) return cls;
    const ClassObject* p = parameter.isObject() && parameter.object->kind() == ObjectKind::Class
                               ? static_cast<const ClassObject*>(parameter.object)
                               : nullptr;
    // The parameter must be null (the any type) or a class; anything else throws TypeError 1034.
    if (!parameter.isNull() && !p) {
        throwError("TypeError", "Error #1034: Type Coercion failed: cannot convert " + classNameOf(parameter) + " to Class.");
        return nullptr;
    }
    // The typed vector is a stub here: an array of its elements.
    Traits* statics = newTraits(nullptr);
    statics->sealed = true;
    auto* cls = new ClassObject(statics, objectPrototype_);
    if (!heap_.adopt(cls, sizeof(ClassObject))) abort("script heap limit reached");
    // The name is built from the parts, e.g. "Vector.<int>" or "Vector.<*>".
    cls->name = intern(names_.text(generic->name) + ".<" + (p ? className(p) : std::string("*")) + ">");
    cls->ns = generic->ns;
    cls->base = generic->base;
    cls->builtin = BuiltinType::Vector;
    cls->instanceKind = ObjectKind::Array;
    // Its instances are arrays that know their class (a Vector.<int> is not an Array).
    cls->instanceTraits = newTraits(generic->instanceTraits);
    cls->instanceTraits->owner = cls;
    cls->prototype = generic->prototype;
    cls->nativeInit = generic->nativeInit;
    cls->isFinal = true;
    cls->typeParameter = parameter;
    statics->bind(namePrototype_, kPublicNamespace, Binding{BindingKind::Accessor, 0, statics->addMethod(prototypeGetter_)});
    generic->applied.emplace_back(parameter, cls);
    return cls;
}

// Interfaces throw TypeError 1115. Primitive classes convert through nativeConstruct and return at
// once. Otherwise the object is allocated by instance kind. With a script initialiser, a frame is
// pushed, marked with the object, and Pushed is returned for the caller to run; without one, the
// native initialiser runs and the object comes back in nativeResult.
Machine::CallOutcome Machine::constructInstance(ClassObject* cls, const Value* args, uint32_t argc, Value& nativeResult) {
    if (cls->isInterface) {
        throwError("TypeError", "Error #1115: " + className(cls) + " is not a constructor.");
        return CallOutcome::Failed;
    }
    if (cls->nativeConstruct) {
        nativeResult = cls->nativeConstruct(*this, Value(), std::span<const Value>(args, argc));
        return throwing_ || aborted_ ? CallOutcome::Failed : CallOutcome::Done;
    }
    ScriptObject* made = nullptr;
    if (cls->instanceKind == ObjectKind::Array) {
        made = new ArrayObject(cls->instanceTraits, cls->prototype);
        if (!heap_.adopt(made, sizeof(ArrayObject))) abort("script heap limit reached");
    } else {
        made = new ScriptObject(cls->instanceKind, cls->instanceTraits, cls->prototype);
        if (!heap_.adopt(made, sizeof(ScriptObject))) abort("script heap limit reached");
    }
    const Value madeValue = Value::fromObject(made);
    if (cls->initializer) {
        if (!pushFrame(cls->initializer, madeValue, args, argc, false)) return CallOutcome::Failed;
        frames_.back().constructed = madeValue;
        return CallOutcome::Pushed;
    }
    if (cls->nativeInit) cls->nativeInit(*this, madeValue, std::span<const Value>(args, argc));
    nativeResult = madeValue;
    return throwing_ || aborted_ ? CallOutcome::Failed : CallOutcome::Done;
}

Machine::CallOutcome Machine::initializeAs(ClassObject* cls, const Value& object, const Value* args, uint32_t argc) {
    // A null class has nothing to run, and succeeds.
    if (!cls) return CallOutcome::Done;
    // A script initialiser runs on the existing object in a new frame; a native one runs at once.
    if (cls->initializer) return pushFrame(cls->initializer, object, args, argc, true) ? CallOutcome::Pushed : CallOutcome::Failed;
    if (cls->nativeInit) cls->nativeInit(*this, object, std::span<const Value>(args, argc));
    return throwing_ || aborted_ ? CallOutcome::Failed : CallOutcome::Done;
}

// Lookup starts at the base class of the function's owner, so overrides in the object's own class
// are skipped. Slots are read with a bounds check, and methods are bound to the object. For
// accessors, the getter itself is returned with isAccessor set, and the caller must call it.
Value Machine::getSuper(const Frame& frame, const Value& object, const Multiname& name, bool& isAccessor) {
    isAccessor = false;
    const ClassObject* owner = frame.function->ownerClass;
    if (!owner || !owner->base || !object.isObject()) {
        throwError("ReferenceError", "Error #1069: Property " + nameText(name) + " not found on super.");
        return Value();
    }
    Traits* traits = owner->base->instanceTraits;
    const Binding* b = traits->find(name);
    if (!b) {
        // Not a fixed property of the base: the object's dynamic ones.
        Value v;
        // A dynamic property that cannot be read gives undefined rather than an error.
        if (getProperty(object, name, v) == Access::Done) return v;
        return Value();
    }
    switch (b->kind) {
        case BindingKind::Slot:
        case BindingKind::Const: return b->slot < object.object->slots.size() ? object.object->slots[b->slot] : Value();
        case BindingKind::Method: return bindMethod(traits->methods[b->method], object);
        case BindingKind::Accessor:
            isAccessor = true;
            if (b->method == Binding::kNone) {
                throwError("ReferenceError", "Error #1077: Illegal read of write-only property " + nameText(name) + ".");
                return Value();
            }
            return traits->methods[b->method];
    }
    return Value();
}

}  // namespace swf::avm2
