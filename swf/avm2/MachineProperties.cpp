// Names and properties: multinames of instructions resolved to ids, and the
// lookup of a name on an object (its traits first, then its dynamic
// properties, which are public, then its prototype chain), on the scope
// chain and in the application domain.

#include <cmath>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/MachineFrame.h"

namespace swf::avm2 {

namespace {

// A canonical array index ("0", "17"; not "01" or "-1"), or -1.
int64_t arrayIndexOfText(const std::string& name) {
    // Rejects text that cannot be a canonical index before parsing: empty, more than ten digits,
    // or a leading zero on more than one digit. So "0" passes on to parsing, while "01" and "00"
    // return -1.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0')) return -1;
    int64_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        // Ten digits at most keep v below 10^10, so the int64_t cannot overflow before the range
        // check below.
        v = v * 10 + (c - '0');
    }
    // 4294967295 itself is excluded, so "4294967294" yields 4294967294 and "4294967295" yields -1.
    return v < 0xFFFFFFFFll ? v : -1;
}

// The array index a name stands for, or -1.
int64_t arrayIndexOfName(const Multiname& name, const Names& names) {
    // An index already set on the name is trusted first; only otherwise is the name's text parsed,
    // and kAnyName has no text to parse.
    if (name.index >= 0) return name.index;
    return name.name == kAnyName ? -1 : arrayIndexOfText(names.text(name.name));
}

// Length in UTF-16 units of UTF-8 text, as the language counts string lengths.
uint32_t utf16LengthOf(const std::string& s) {
    uint32_t n = 0;
    for (unsigned char c : s) {
        // Each byte that is not a continuation byte (10xxxxxx) starts a code point and counts one
        // unit. A four-byte lead (11110xxx) counts a second unit. "é" (two bytes) gives 1; a
        // four-byte character gives 2.
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n;  // four-byte sequences are surrogate pairs
    }
    return n;
}

// Where a name was found on an object.
struct PropertyHit {
    ScriptObject* holder = nullptr;
    const Binding* binding = nullptr;  // a trait of the holder
    Value* value = nullptr;            // a dynamic property of the holder
    explicit operator bool() const { return holder != nullptr; }
};

// The object's own traits come first, and they answer any name, public or not. Public names then
// go on to the object's dynamic properties and to each prototype in turn: its traits first, then
// its dynamic properties. Own traits were already tried, so the loop skips them for the object
// itself.
PropertyHit lookupOn(ScriptObject* object, const Multiname& name) {
    if (const Binding* b = object->traits()->find(name)) return {object, b, nullptr};
    // A non-public name is found only among the object's own traits: dynamic properties are
    // public, and prototypes are not searched for it.
    if (!name.isPublic()) return {};
    // Bounded: a prototype chain cannot be longer than the objects there are,
    // and none is made circular (prototypes are set once, to older objects).
    for (ScriptObject* p = object; p; p = p->proto()) {
        if (p != object)
            if (const Binding* b = p->traits()->find(name)) return {p, b, nullptr};
        if (Value* v = p->findDynamic(name.name)) return {p, nullptr, v};
    }
    return {};
}

}  // namespace

// The returned name's namespace span refers into the tables' own storage, either a namespace set
// or the resolved entry's single namespace. It is valid only while those tables are unchanged.
Multiname Machine::staticName(FileTables& tables, uint32_t index) const {
    const ResolvedName& r = tables.multinames[index];
    Multiname m;
    m.name = r.name;
    if (r.usesSet) m.namespaces = std::span<const NsId>(tables.nsSets[r.nsSet]);
    else m.namespaces = std::span<const NsId>(&r.ns, 1);
    return m;
}

// A runtime name is popped before a runtime namespace, so the name sits on top of the namespace on
// the operand stack; sp is lowered for each. When internNew is false, a name's text is only looked
// up with names_.find, not added with intern.
bool Machine::operandName(FileTables& tables, uint32_t index, Value* stack, uint32_t& sp, Multiname& out, NsId& ns,
                          bool internNew) {
    const ResolvedName& r = tables.multinames[index];
    out = staticName(tables, index);
    if (r.runtimeName) {
        const Value v = stack[--sp];
        // A whole number in [0, 4294967295) also sets the array index: 3.0 gives index 3, while
        // 3.5 and -1 give none. The name text still comes from toString below.
        if (v.isNumeric()) {
            const double d = primitiveToNumber(v);
            if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) out.index = int64_t(d);
        }
        // A string's index comes from its text alone: "17" gives 17, "017" gives -1, whatever a
        // numeric reading would say.
        if (v.isString()) {
            out.name = internNew ? intern(v.string->text) : names_.find(v.string->text);
            out.index = arrayIndexOfText(v.string->text);
        } else {
            const std::string text = toString(v);
            out.name = internNew ? intern(text) : names_.find(text);
        }
    }
    if (r.runtimeNs) {
        const Value v = stack[--sp];
        // On this failure sp has already been lowered past the popped values.
        if (!v.isObject() || v.object->kind() != ObjectKind::Namespace) {
            throwError("TypeError", "Error #1034: Type Coercion failed: cannot convert " + classNameOf(v) + " to Namespace.");
            return false;
        }
        // The namespace is copied into the caller's ns, and out's span points at that variable.
        // The caller's ns must therefore outlive every use of out.
        ns = static_cast<NamespaceObject*>(v.object)->ns;
        out.namespaces = std::span<const NsId>(&ns, 1);
    }
    return true;
}

// Builds the same name and index as a runtime name in operandName, but it never interns. Its
// namespace span points at the caller's ns, which must outlive the result.
Multiname Machine::runtimePublicName(const Value& key, const NsId* ns) {
    Multiname m;
    m.namespaces = std::span<const NsId>(ns, 1);
    if (key.isNumeric()) {
        const double d = primitiveToNumber(key);
        if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) m.index = int64_t(d);
    }
    if (key.isString()) {
        m.name = names_.find(key.string->text);
        m.index = arrayIndexOfText(key.string->text);
    } else {
        m.name = names_.find(toString(key));
    }
    return m;
}

std::string Machine::nameText(const Multiname& name) const {
    // A namespace is shown as "uri::name" only when there is exactly one namespace and it is not
    // public, not Any, not private, not package-internal and has a non-empty URI. Any namespace
    // set prints the bare name.
    if (name.namespaces.size() == 1) {
        const NamespaceEntry& e = names_.nsEntry(name.namespaces[0]);
        if (name.namespaces[0] != kPublicNamespace && e.kind != NsClass::Any && e.uri != kEmptyName &&
            e.kind != NsClass::Private && e.kind != NsClass::PackageInternal)
            return names_.text(e.uri) + "::" + names_.text(name.name);
    }
    return names_.text(name.name);
}

std::string Machine::classNameOf(const Value& v) const {
    switch (v.kind) {
        case ValueKind::Undefined: return "undefined";
        case ValueKind::Null: return "null";
        default: break;
    }
    // Undefined and null have no class; for any other value, classOf finding no class reports
    // "Object".
    const ClassObject* c = classOf(v);
    return c ? className(c) : "Object";
}

// Each call makes a new function object that shares the method and scope of the original and
// carries receiver as boundThis, so two reads of one method give two distinct objects. Values that
// are not functions come back unchanged.
Value Machine::bindMethod(const Value& function, const Value& receiver) {
    if (!function.isObject()) return function;
    if (function.object->kind() == ObjectKind::Function) {
        auto* f = static_cast<FunctionObject*>(function.object);
        auto* bound = new FunctionObject(f->traits(), f->proto(), f->file, f->method, f->scope);
        bound->ownerClass = f->ownerClass;
        bound->boundThis = receiver;
        if (!heap_.adopt(bound, sizeof(FunctionObject))) abort("script heap limit reached");
        return Value::fromObject(bound);
    }
    if (function.object->kind() == ObjectKind::NativeFunction) {
        auto* f = static_cast<NativeFunction*>(function.object);
        NativeFunction* bound = newNative(f->name, f->code);
        bound->boundThis = receiver;
        return Value::fromObject(bound);
    }
    return function;
}

namespace {

// Objects whose lookups are their traits' alone, with no names of their own
// kind (array indices and lengths, a function's prototype): an inline cache
// keyed by their traits may repeat a lookup.
bool cacheableObject(const ScriptObject* o) {
    // Arrays and functions are left out because getProperty answers their length, indices and
    // prototype before it consults traits, so a lookup keyed by traits alone could be wrong for
    // them.
    return o->kind() == ObjectKind::Plain || o->kind() == ObjectKind::Error || o->kind() == ObjectKind::Class;
}

}  // namespace

Machine::Access Machine::getProperty(const Value& object, const Multiname& name, Value& out, bool forCall) {
    // Cleared first so that it only ever describes the binding this lookup found.
    lastOwnBinding_ = nullptr;
    ScriptObject* o = nullptr;
    switch (object.kind) {
        case ValueKind::Undefined:
            throwError("TypeError", "Error #1010: A term is undefined and has no properties.");
            return Access::Failed;
        case ValueKind::Null:
            throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
            return Access::Failed;
        case ValueKind::String:
            // Length counts UTF-16 units: "aé" gives 2, not its three UTF-8 bytes.
            if (name.name == nameLength_ && name.isPublic()) {
                out = Value::fromInt(int32_t(utf16LengthOf(object.string->text)));
                return Access::Done;
            }
            [[fallthrough]];
        case ValueKind::Boolean:
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Number: {
            // A primitive's properties are those of its class's instances.
            ClassObject* c = classOf(object);
            // With forCall, the raw method is returned because the caller supplies the receiver
            // itself. Otherwise it is bound to the primitive. A slot, or an accessor without a
            // getter, reads as undefined here rather than throwing.
            if (const Binding* b = c->instanceTraits->find(name)) {
                if (b->kind == BindingKind::Method)
                    out = forCall ? c->instanceTraits->methods[b->method] : bindMethod(c->instanceTraits->methods[b->method], object);
                else if (b->kind == BindingKind::Accessor && b->method != Binding::kNone) {
                    out = c->instanceTraits->methods[b->method];
                    return Access::Accessor;
                } else out = Value();
                return Access::Done;
            }
            // Only dynamic values found on the class prototype's chain count; a trait found there
            // reads as undefined.
            const PropertyHit hit = lookupOn(c->prototype, name);
            out = hit && hit.value ? *hit.value : Value();
            return Access::Done;
        }
        case ValueKind::Object: o = object.object; break;
    }
    // These special names are answered before traits, so they shadow any trait of the same name on
    // arrays and functions.
    if (name.isPublic()) {
        if (o->kind() == ObjectKind::Array) {
            auto* a = static_cast<ArrayObject*>(o);
            if (name.name == nameLength_) {
                out = Value::fromUInt(uint32_t(a->elements.size()));
                return Access::Done;
            }
            const int64_t index = arrayIndexOfName(name, names_);
            if (index >= 0) {
                // An index past the end reads undefined and never reaches dynamic properties or
                // the prototype chain.
                out = size_t(index) < a->elements.size() ? a->elements[size_t(index)] : Value();
                return Access::Done;
            }
        } else if (o->kind() == ObjectKind::Function && name.name == namePrototype_) {
            auto* f = static_cast<FunctionObject*>(o);
            // A function's prototype object is made when first asked for.
            if (!f->prototypeObject) f->prototypeObject = newObject();
            out = Value::fromObject(f->prototypeObject);
            return Access::Done;
        }
    }
    const PropertyHit hit = lookupOn(o, name);
    if (!hit) {
        // A sealed object throws for a missing name, while a dynamic object reads undefined.
        if (o->sealed()) {
            throwError("ReferenceError", "Error #1069: Property " + nameText(name) + " not found on " + classNameOf(object) +
                                             " and there is no default value.");
            return Access::Failed;
        }
        out = Value();
        return Access::Done;
    }
    if (hit.value) {
        out = *hit.value;
        return Access::Done;
    }
    const Binding& b = *hit.binding;
    // Set only for a binding in the object's own traits on a cacheable object. A caller may then
    // repeat the lookup for any object with the same traits.
    if (hit.holder == o && cacheableObject(o)) lastOwnBinding_ = hit.binding;
    switch (b.kind) {
        case BindingKind::Slot:
        // The holder may be a prototype, so its slots are read rather than the original object's.
        case BindingKind::Const: out = hit.holder->slots[b.slot]; return Access::Done;
        case BindingKind::Method:
            out = forCall ? hit.holder->traits()->methods[b.method] : bindMethod(hit.holder->traits()->methods[b.method], object);
            return Access::Done;
        case BindingKind::Accessor:
            if (b.method == Binding::kNone) {
                throwError("ReferenceError", "Error #1077: Illegal read of write-only property " + nameText(name) +
                                                 " on " + classNameOf(object) + ".");
                return Access::Failed;
            }
            out = hit.holder->traits()->methods[b.method];
            // Access::Accessor hands the getter back in out, and the caller must call it with
            // object as the receiver, as getPropertyNow does.
            return Access::Accessor;
    }
    return Access::Done;
}

// init permits writing a Const (initialization). When a setter applies, it is returned in out with
// Access::Accessor, and the caller must call it.
Machine::Access Machine::setProperty(const Value& object, const Multiname& name, const Value& value, bool init,
                                     Value& out) {
    lastOwnBinding_ = nullptr;
    if (object.isNullish()) {
        throwError("TypeError", object.isNull()
                                    ? "Error #1009: Cannot access a property or method of a null object reference."
                                    : "Error #1010: A term is undefined and has no properties.");
        return Access::Failed;
    }
    if (!object.isObject()) {
        throwError("ReferenceError", "Error #1056: Cannot create property " + nameText(name) + " on " +
                                         classNameOf(object) + ".");
        return Access::Failed;
    }
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array && name.isPublic()) {
        auto* a = static_cast<ArrayObject*>(o);
        // -2 marks a write to length and -1 means "not an index". For an array of 3, writing index
        // 9 gives newLength 10.
        const int64_t index = name.name == nameLength_ ? -2 : arrayIndexOfName(name, names_);
        if (index != -1) {
            const uint32_t newLength = index == -2 ? toUInt32(value) : uint32_t(index) + 1;
            // A sparse array is stored densely: its length is bounded like any allocation.
            if (newLength > a->elements.size() && newLength - a->elements.size() > limits_.heap.maxCells) {
                throwError("RangeError", "Error #1005: Array index is not a positive integer or is too large.");
                return Access::Failed;
            }
            // The growth is charged before resizing. New elements are default-constructed Values,
            // and writing length below the size truncates.
            if (newLength > a->elements.size()) charge((newLength - a->elements.size()) * sizeof(Value));
            if (index == -2) a->elements.resize(newLength);
            else {
                if (size_t(index) >= a->elements.size()) a->elements.resize(size_t(index) + 1);
                a->elements[size_t(index)] = value;
            }
            return Access::Done;
        }
    }
    if (o->kind() == ObjectKind::Function && name.isPublic() && name.name == namePrototype_) {
        // A function's prototype object, for the objects it constructs from now on.
        auto* f = static_cast<FunctionObject*>(o);
        // A non-object clears the prototype, so the next read of prototype makes a fresh empty
        // object.
        f->prototypeObject = value.isObject() ? value.object : nullptr;
        return Access::Done;
    }
    // Only the object's own traits are consulted for a write; traits on prototypes never block or
    // receive it.
    if (const Binding* b = o->traits()->find(name)) {
        switch (b->kind) {
            case BindingKind::Const:
                if (!init) {
                    throwError("ReferenceError", "Error #1074: Illegal write to read-only property " + nameText(name) +
                                                     " on " + classNameOf(object) + ".");
                    return Access::Failed;
                }
                [[fallthrough]];
            case BindingKind::Slot: {
                Value v = value;
                // The value is converted to the slot's declared type, and the write does not
                // happen if conversion fails.
                if (!coerceToSlotType(o->traits()->slots[b->slot], v)) return Access::Failed;
                o->slots[b->slot] = v;
                // Const bindings are never cached, so a repeated write cannot skip the read-only
                // check above.
                if (b->kind == BindingKind::Slot && cacheableObject(o)) lastOwnBinding_ = b;
                return Access::Done;
            }
            case BindingKind::Method:
                throwError("ReferenceError", "Error #1037: Cannot assign to a method " + nameText(name) + " on " +
                                                 classNameOf(object) + ".");
                return Access::Failed;
            case BindingKind::Accessor:
                if (b->setter == Binding::kNone) {
                    throwError("ReferenceError", "Error #1074: Illegal write to read-only property " + nameText(name) +
                                                     " on " + classNameOf(object) + ".");
                    return Access::Failed;
                }
                out = o->traits()->methods[b->setter];
                return Access::Accessor;
        }
    }
    // A new dynamic property needs a non-sealed object, a public namespace and a concrete name.
    if (o->sealed() || !name.isPublic() || name.name == kAnyName) {
        throwError("ReferenceError", "Error #1056: Cannot create property " + nameText(name) + " on " +
                                         classNameOf(object) + ".");
        return Access::Failed;
    }
    setOwn(o, name.name, value);
    return Access::Done;
}

bool Machine::getPropertyNow(const Value& object, const Multiname& name, Value& out) {
    switch (getProperty(object, name, out)) {
        case Access::Failed: return false;
        case Access::Done: return true;
        case Access::Accessor: {
            const Value getter = out;
            // A getter runs immediately with object as its receiver and no arguments, and its
            // result replaces out.
            return callNow(getter, object, nullptr, 0, out);
        }
    }
    return false;
}

bool Machine::getPropertyNow(const Value& object, const std::string& publicName, Value& out) {
    const NsId ns = kPublicNamespace;
    // The span points at the local ns, which is valid because the name is used only within this
    // call.
    const Multiname name{names_.find(publicName), std::span<const NsId>(&ns, 1)};
    return getPropertyNow(object, name, out);
}

// A false return means an error was thrown; deleted reports whether anything was removed.
// Undefined also reports the null-reference message here.
bool Machine::deleteProperty(const Value& object, const Multiname& name, bool& deleted) {
    deleted = false;
    if (object.isNullish()) {
        throwError("TypeError", "Error #1009: Cannot access a property or method of a null object reference.");
        return false;
    }
    // Primitives and non-public names delete nothing but are not errors.
    if (!object.isObject() || !name.isPublic()) return true;
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        const int64_t index = arrayIndexOfName(name, names_);
        if (index >= 0) {
            // Deleting an index sets the element to undefined and keeps the length. An index past
            // the end still reports deleted.
            if (size_t(index) < a->elements.size()) a->elements[size_t(index)] = Value();
            deleted = true;
            return true;
        }
    }
    // Fixed properties cannot be deleted.
    deleted = o->removeDynamic(name.name);
    return true;
}

bool Machine::hasProperty(const Value& object, const Multiname& name) {
    if (!object.isObject()) {
        if (object.isNullish()) return false;
        ClassObject* c = classOf(object);
        // A primitive has its class's instance traits and whatever its class prototype's chain
        // holds.
        return c->instanceTraits->find(name) || lookupOn(c->prototype, name);
    }
    ScriptObject* o = object.object;
    if (lookupOn(o, name)) return true;
    // Array length always exists, and an index exists only below the current size.
    if (o->kind() != ObjectKind::Array || !name.isPublic()) return false;
    const int64_t index = arrayIndexOfName(name, names_);
    return name.name == nameLength_ ||
           (index >= 0 && size_t(index) < static_cast<const ArrayObject*>(o)->elements.size());
}

// Domains are searched from the given one up through its parents. Within a domain, namespaces are
// tried in set order, and the first match wins. The result is the defining script's global object.
ScriptObject* Machine::findDefinition(Domain* domain, const Multiname& name) {
    for (Domain* d = domain; d; d = d->parent)
        for (NsId ns : name.namespaces)
            if (auto it = d->definitions.find(Domain::key(ns, name.name)); it != d->definitions.end()) return it->second.global;
    return nullptr;
}

Value Machine::frameGlobal(const Frame& frame) const {
    // The outermost scope a function closes over; a script's initializer closes
    // over none and runs on its global object.
    const std::vector<Value>& outer = frame.function->scope;
    // A script initializer closes over no scope, so the frame's local 0 (the receiver) stands as
    // its global.
    const Value global = outer.empty() ? area_[frame.base] : outer.front();
    // Hostile code may call such a function on anything: the domain's global object stands in.
    return global.isObject() ? global : Value::fromObject(frame.method->tables->domain->global);
}

// The search order is the frame's scope stack (innermost first), then the scope the function
// closed over (innermost first), then domain definitions, then each domain's global object. When
// nothing matches, strict throws and clears found, while non-strict leaves found true; both return
// the frame's global.
Value Machine::findProperty(const Frame& frame, const Multiname& name, bool strict, bool& found) {
    found = true;
    Domain* domain = frame.method->tables->domain;
    // A name found on a global object belongs to a script that must have initialized first.
    bool scriptsPending = false;
    // The pending check is computed once for the whole domain chain, so once every script has run
    // the search never triggers any.
    for (Domain* d = domain; d; d = d->parent) scriptsPending = scriptsPending || d->scriptsNotRun;
    // A name a script defines is found after that script has initialized.
    auto result = [&](const Value& holder) {
        // Any holder found, not just a definition, gives a pending script defining the name the
        // chance to initialize before use.
        if (scriptsPending) runPendingScript(domain, name);
        return holder;
    };
    const Value* scopes = &area_[frame.scopeBase];
    for (size_t i = frame.scopeDepth; i-- > 0;)
        if (scopes[i].isObject() && hasProperty(scopes[i], name)) return result(scopes[i]);
    const std::vector<Value>& outer = frame.function->scope;
    for (size_t i = outer.size(); i-- > 0;)
        if (outer[i].isObject() && hasProperty(outer[i], name)) return result(outer[i]);
    if (ScriptObject* g = findDefinition(domain, name)) return result(Value::fromObject(g));
    for (Domain* d = domain; d; d = d->parent)
        if (lookupOn(d->global, name)) return result(Value::fromObject(d->global));
    found = !strict;
    if (strict) throwError("ReferenceError", "Error #1065: Variable " + nameText(name) + " is not defined.");
    return frameGlobal(frame);
}

// Positions are 1-based: 1 to the element count are array elements, then dynamic entries; 0 ends
// enumeration. For 2 elements and 3 dynamic entries with the middle one removed, after 0 comes 1,
// after 2 comes 3, after 3 comes 5, and after 5 comes 0.
uint32_t Machine::nextEnumerable(const Value& object, uint32_t after) {
    if (!object.isObject()) return 0;
    ScriptObject* o = object.object;
    const size_t elements = o->kind() == ObjectKind::Array ? static_cast<ArrayObject*>(o)->elements.size() : 0;
    const size_t total = elements + o->dynamicCount();
    // Stopping below UINT32_MAX keeps every returned position within uint32_t. Array holes are
    // still enumerated; only removed dynamic entries (kAnyName) are skipped.
    for (size_t p = size_t(after) + 1; p <= total && p < UINT32_MAX; ++p)
        if (p <= elements || o->dynamicNameAt(p - elements - 1) != kAnyName) return uint32_t(p);
    return 0;
}

Value Machine::enumeratedAt(const Value& object, uint32_t position, bool name) {
    if (!object.isObject() || position == 0) return Value();
    ScriptObject* o = object.object;
    if (o->kind() == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        if (position <= a->elements.size())
            return name ? newString(std::to_string(position - 1)) : a->elements[position - 1];
        // Positions past the elements are shifted so that they address dynamic entries from 1.
        position -= uint32_t(a->elements.size());
    }
    const NameId key = o->dynamicNameAt(position - 1);
    // A removed or absent dynamic entry yields undefined for both its name and its value.
    if (key == kAnyName) return Value();
    return name ? newString(names_.text(key)) : o->dynamicValueAt(position - 1);
}

}  // namespace swf::avm2
