/*
 * The VM's core: it builds the built-in prototypes and the pinned names, makes strings and objects
 * on a collected heap, and reads, writes, deletes and enumerates properties through prototype
 * chains and the display host's clips. It also converts and compares values the script way and
 * enforces limits on stack depth, string length, live cells, heap bytes and running time by
 * throwing ScriptAbort through fail. Identifier strings are interned as atoms; each atom points to
 * the first atom made under its case-folded key, and its hash comes from that atom's address, so
 * every spelling of a name lands in the same hash slots. Allocation only counts cells and never
 * collects; collection runs at safe points, marking builtins, stack, registers, extra roots,
 * timers and live frames, then sweeping and dropping dead atoms and clip wrappers from their maps.
 */
#include "swf/avm1/Vm.h"

#include <cmath>
#include <cstdlib>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Identifiers are case-insensitive below SWF 7: every spelling of a name
// meets the others under its folded key.
std::u16string foldKey(std::u16string_view text) {
    std::u16string k(text);
    for (char16_t& c : k) {
        // ASCII A-Z and Latin-1 0xC0-0xDE move up by 32 to their lower-case forms, e.g. 'A' to
        // 'a'; 0xD7 is skipped because it is the multiplication sign, which has no case.
        // Everything else stays as is.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
    }
    return k;
}

// Xor-shift and multiply spread the pointer's bits so that nearby addresses give distant 32-bit
// hashes; only the low 32 bits of the result are kept.
uint32_t mixHash(const void* p) {
    auto x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

// Names lookupScope treats apart; `folded` is the atom key (lower case below SWF 7).
bool ordinaryName(std::u16string_view text, std::u16string_view folded) {
    // A name holding a path separator, such as "_root.a" or "/a:b", is never ordinary.
    for (char16_t c : text) if (c == '/' || c == ':' || c == '.') return false;
    // The ASCII letters are lowered again so the reserved names below match however the key is
    // spelled.
    std::u16string lower(folded);
    for (char16_t& c : lower) if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    if (lower == u"this" || lower == u"_global" || lower == u"arguments" || lower == u"super" || lower == u"_root")
        return false;
    // Any "_level" name, such as "_level0", is also treated apart.
    return !lower.starts_with(u"_level");
}

// The array index a string names when it is the canonical decimal form of a value from 0 to
// INT32_MAX, else -1: "7" gives 7, while "07", "", "-1" and "2147483648" give -1.
int32_t canonicalIndex(std::u16string_view s) {
    if (s.empty() || s.size() > 10) return -1;
    if (s.size() > 1 && s[0] == '0') return -1;
    int64_t v = 0;
    for (char16_t c : s) {
        if (c < '0' || c > '9') return -1;
        // With at most 10 digits, v stays below 10^10 and cannot overflow int64.
        v = v * 10 + (c - '0');
    }
    return v > INT32_MAX ? -1 : static_cast<int32_t>(v);
}

}  // namespace

std::u16string Vm::fromAsciiView(std::string_view s) { return fromAscii(s); }

// Order matters: names are pinned before anything uses them, objectProto is made first with no
// prototype so the others can chain to it, and registerBuiltins runs only once every prototype
// exists.
Vm::Vm(int swfVersion, DisplayHost& host, Limits limits)
    : version_(swfVersion), baseVersion_(swfVersion), host_(host), limits_(limits) {
    stack_.reset(new Value[limits_.maxStack]);
    // The register area holds twice as many values as the stack.
    regCapacity_ = static_cast<uint32_t>(limits_.maxStack * 2);
    regArea_.reset(new Value[regCapacity_]);
    initNames();
    objectProto = newObject(nullptr);
    functionProto = newObject(objectProto);
    global = newObject(objectProto);
    arrayProto = newObject(objectProto);
    stringProto = newObject(objectProto);
    numberProto = newObject(objectProto);
    booleanProto = newObject(objectProto);
    movieClipProto = newObject(objectProto);
    buttonProto = newObject(objectProto);
    textFieldProto = newObject(objectProto);
    errorProto = newObject(objectProto);
    registerBuiltins(*this);
    scriptStart_ = std::chrono::steady_clock::now();
    gcStress_ = gcStressFromEnvironment();
    // The first threshold is measured from the heap as it stands after the builtins.
    scheduleNextCollection();
}

Vm::~Vm() = default;

void Vm::initNames() {
    // Each name is pinned because names_ is not among the roots collectNow marks.
    auto n = [&](const char* s) { return pinnedAtom(fromAscii(s)); };
    names_.length = n("length");
    names_.prototype = n("prototype");
    names_.constructor = n("constructor");
    names_.proto = n("__proto__");
    names_.constructor2 = n("__constructor__");
    names_.thisName = n("this");
    names_.arguments = n("arguments");
    names_.callee = n("callee");
    names_.caller = n("caller");
    names_.superName = n("super");
    names_.global = n("_global");
    names_.root = n("_root");
    names_.parent = n("_parent");
    names_.toString = n("toString");
    names_.valueOf = n("valueOf");
    names_.empty = n("");
    names_.resolve = n("__resolve");
    names_.levelPrefix = n("_level");
    names_.lockroot = n("_lockroot");
    // The order of this table sets which name each clip property index gets.
    static const char* const props[kClipPropertyCount] = {
        "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible",
        "_width", "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url",
        "_highquality", "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};
    for (int i = 0; i < kClipPropertyCount; ++i) names_.clipProperty[i] = n(props[i]);
}

// ---------------------------------------------------------------- strings

void Vm::checkString(size_t length) {
    if (length > limits_.maxStringLength)
        fail("Script stopped: a string grew past " + std::to_string(limits_.maxStringLength) + " characters");
}

// Unlike atom, this always makes a new cell, even for text already interned.
String* Vm::newString(std::u16string text) {
    checkString(text.size());
    String* s = heap_.make<String>(std::move(text));
    trackCell();
    // noteBytes(0) adds nothing; it only re-checks the byte limit and stops the script once the
    // heap is past it.
    if (heap_.bytes() > limits_.maxHeapBytes) noteBytes(0);
    return s;
}

String* Vm::atom(std::u16string_view text) {
    std::u16string exact(text);
    // Lookup is by exact spelling, so "Foo" and "foo" are two atoms that share one folded atom.
    auto it = atoms_.find(exact);
    if (it != atoms_.end()) return it->second;
    checkString(text.size());
    String* s = heap_.make<String>(exact);
    s->atom = true;
    // The index is worked out once here so array accesses need not parse the key.
    s->arrayIndex = canonicalIndex(text);
    std::u16string k = foldKey(text);
    s->ordinaryName = ordinaryName(text, k);
    // try_emplace keeps the atom first made under a folded key. A later spelling points its cache
    // at that atom and flags it with caseVariants: after "Foo" then "foo", both map to "Foo".
    auto [first, added] = foldedAtoms_.try_emplace(std::move(k), s);
    s->atomCache = first->second;
    if (!added) s->folded()->caseVariants = true;
    s->hash = mixHash(s->folded());  // every spelling lands in the same slots
    atoms_.emplace(std::move(exact), s);
    trackCell();
    return s;
}

String* Vm::pinnedAtom(std::u16string_view text) {
    String* s = atom(text);
    s->pinned = true;
    s->folded()->pinned = true;  // pinned cells are not traced: keep what they point to
    return s;
}

// Returns a pinned string with this exact text, tied through atomCache to its pinned atom so name
// lookups can use the atom.
String* Vm::pinnedLiteral(std::u16string text) {
    String* a = pinnedAtom(text);
    if (a->text == text) return a;  // the atom spells it the same way: use it as the literal too
    String* s = newString(std::move(text));
    s->pinned = true;
    s->atomCache = a;
    return s;
}

// Cached by ASCII text, so each toString or typeOf result for the same constant reuses one pinned
// cell instead of allocating.
String* Vm::constant(std::string_view ascii) {
    auto it = constants_.find(std::string(ascii));
    if (it != constants_.end()) return it->second;
    String* s = pinnedLiteral(fromAscii(ascii));
    constants_.emplace(std::string(ascii), s);
    return s;
}

// ---------------------------------------------------------------- objects

// Allocation never collects: the caller may hold values nothing roots yet (the
// operands it popped, the cell it just made). Past a hard limit the script stops;
// safe points collect early enough that only live data gets there.
void Vm::trackCell() {
    // Counts toward the next collection; this count does not trigger one by itself.
    ++allocatedSinceGc_;
    if (heap_.cellCount() > limits_.maxObjects)
        fail("Script stopped: more than " + std::to_string(limits_.maxObjects) + " live objects");
}

// Charges memory that heap cells do not account for themselves, such as array growth, and stops
// the script past maxHeapBytes.
void Vm::noteBytes(size_t n) {
    heap_.addBytes(n);
    if (heap_.bytes() > limits_.maxHeapBytes) fail("Script stopped: script memory exhausted");
}

Object* Vm::newObject(Object* proto) {
    Object* o = heap_.make<Object>(proto);
    trackCell();
    return o;
}

ArrayObject* Vm::newArray() {
    ArrayObject* a = heap_.make<ArrayObject>(arrayProto);
    trackCell();
    return a;
}

Accessor* Vm::newAccessor(Value getter, Value setter) {
    Accessor* a = heap_.make<Accessor>(getter, setter);
    trackCell();
    return a;
}

// When a prototype object is given, the function gets it as a fixed, hidden prototype, and the
// object gets the function as its constructor unless it already has an own one.
FunctionObject* Vm::newNative(NativeFn fn, Object* prototypeObject) {
    FunctionObject* f = heap_.make<FunctionObject>(functionProto);
    trackCell();
    f->native = fn;
    if (prototypeObject) {
        f->props.add(names_.prototype, Value::object(prototypeObject), DontEnum | DontDelete);
        if (!findOwn(prototypeObject, names_.constructor))
            prototypeObject->props.add(names_.constructor, Value::object(f), DontEnum);
    }
    return f;
}

// The function captures its scope chain now: for a function made inside with(o) within a function
// g, the chain is o, g's activation, then g's own chain.
FunctionObject* Vm::newFunction(const FunctionCode& code, std::shared_ptr<const Code> owner, CallFrame& frame) {
    FunctionObject* f = heap_.make<FunctionObject>(functionProto);
    trackCell();
    f->code = &code;
    f->owner = std::move(owner);
    f->pool = frame.pool;
    f->definedOn = frame.target;
    // Scope chain, innermost first: with objects, the activation, then the enclosing chain.
    for (auto it = frame.withs.rbegin(); it != frame.withs.rend(); ++it) f->scope.push_back(*it);
    if (frame.isFunction) {
        // Called first so frame.locals is set before it goes on the chain.
        activation(frame);
        captureActivation(frame);
        f->scope.push_back(frame.locals);
        if (frame.scope) f->scope.insert(f->scope.end(), frame.scope->begin(), frame.scope->end());
    } else if (frame.target) {
        f->scope.push_back(frame.target);
    }
    // Each function gets a fresh prototype object that links back to it as constructor; both links
    // are hidden from enumeration.
    Object* proto = newObject(objectProto);
    proto->props.add(names_.constructor, Value::object(f), DontEnum);
    f->props.add(names_.prototype, Value::object(proto), DontEnum);
    return f;
}

// Tries the exact spelling first, then the folded atom, so a class registered under another case
// is still found.
Value Vm::registeredClass(std::string_view exportName) {
    String* k = atom(fromUtf8(exportName));
    auto it = registeredClasses.find(k);
    if (it == registeredClasses.end()) it = registeredClasses.find(k->folded());
    return it == registeredClasses.end() ? Value() : it->second;
}

// Replaces the value and flags of an existing own property, ReadOnly or not; otherwise it adds
// one.
void Vm::define(Object* o, std::string_view name, Value v, uint32_t flags) {
    String* k = atom(name);
    if (Property* p = findOwn(o, k)) {
        p->value = v;
        p->flags = flags;
    } else {
        o->props.add(k, v, flags);
    }
}

void Vm::defineNative(Object* o, std::string_view name, NativeFn fn, uint32_t flags) {
    define(o, name, Value::object(newNative(fn)), flags);
}

// Walks at most 256 prototypes. It returns the object holding the key and writes the property
// through prop; a key deeper than that is reported as missing.
Object* Vm::findInChain(Object* o, String* key, Property** prop) {
    for (int guard = 0; o && guard < 256; o = o->proto, ++guard) {
        if (Property* p = findOwn(o, key)) {
            if (prop) *prop = p;
            return o;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- properties

Value Vm::getMember(Value obj, String* key) {
    if (!obj.isObject()) {
        // Strings are not boxed: length is read directly, other members come from stringProto's
        // chain, and a getter runs with the primitive string as this.
        if (obj.isString()) {
            if (sameName(key, names_.length)) return Value::number(static_cast<double>(obj.asString()->length()));
            Property* p = nullptr;
            Object* holder = findInChain(stringProto, key, &p);
            if (!holder) return Value();
            if (p->flags & IsAccessor) return call(static_cast<Accessor*>(p->value.asObject())->getter, obj, {});
            return p->value;
        }
        // Undefined and null have no members.
        if (obj.isNullish()) return Value();
        // Numbers and booleans get a fresh wrapper on each read.
        Object* o = toObject(obj);
        if (!o) return Value();
        obj = Value::object(o);
    }
    Object* o = obj.asObject();
    // __proto__ is answered before anything else, for every kind of object.
    if (sameName(key, names_.proto)) return Value::object(o->proto);
    switch (o->kind) {
    case ObjectKind::Array: {
        auto* a = static_cast<ArrayObject*>(o);
        // An index within items is read from items; one past the end, such as a[5] on three items,
        // falls through to the ordinary properties.
        if (key->arrayIndex >= 0) {
            auto i = static_cast<size_t>(key->arrayIndex);
            if (i < a->items.size()) return a->items[i];
        } else if (sameName(key, names_.length)) {
            return Value::number(static_cast<double>(a->items.size()));
        }
        break;
    }
    case ObjectKind::String:
        if (sameName(key, names_.length))
            return Value::number(static_cast<double>(static_cast<PrimitiveObject*>(o)->value.asString()->length()));
        break;
    case ObjectKind::Clip: {
        bool found = false;
        // Built-in clip properties come from getClipMember before the prototype chain is looked
        // at.
        Value v = getClipMember(static_cast<ClipObject*>(o), key, found);
        if (found) return v;
        break;
    }
    default: break;
    }
    Property* p = nullptr;
    Object* holder = findInChain(o, key, &p);
    if (!holder) {
        // A missing name on a clip may name a child clip; the last argument is true from SWF 7.
        if (o->kind == ObjectKind::Clip) {
            auto* clip = static_cast<ClipObject*>(o);
            ClipHandle child = host_.childByName(clip->handle, toUtf8(Value::string(key)), version_ >= 7);
            if (child.valid()) return Value::object(clipObject(child));
        }
        if (o == global) {
            // Names missing on global may name a built-in package.
            if (Object* package = builtinPackageNamed(key)) return Value::object(package);
        }
        // __resolve: the catch-all for missing properties (not for itself).
        if (!sameName(key, names_.resolve) && version_ >= 6) {
            Property* r = nullptr;
            // __resolve is used only when it is a function; it is called with obj as this and the
            // missing name as its only argument.
            if (findInChain(o, names_.resolve, &r) && asFunction(r->value)) {
                Value a[1] = {Value::string(key)};
                return call(r->value, obj, a);
            }
        }
        return Value();
    }
    if (p->flags & IsAccessor) {
        Value getter = static_cast<Accessor*>(p->value.asObject())->getter;
        return call(getter, obj, {});
    }
    return p->value;
}

void Vm::setMember(Value obj, String* key, Value v) {
    if (!obj.isObject()) return;  // setting on a primitive changes nothing
    Object* o = obj.asObject();
    if (sameName(key, names_.proto)) {
        // A value that is neither an object nor null leaves the prototype as it is, but the cycle
        // check below still runs.
        if (v.isObject() || v.isNull()) o->proto = v.isObject() ? v.asObject() : nullptr;
        // Refuse cycles: they would make every lookup walk forever.
        for (Object* p = o->proto; p; p = p->proto) {
            // e.g. setting a.__proto__ = b when b.__proto__ is a makes a's prototype null.
            if (p == o) { o->proto = nullptr; break; }
        }
        return;
    }
    // Clip properties that setClipMember handles stop here, before watches and plain properties.
    if (o->kind == ObjectKind::Clip && setClipMember(static_cast<ClipObject*>(o), key, v)) return;
    if (o->watches) {
        // Only the first watch on this name runs. It gets the name, the old value (undefined for
        // an accessor), the new value and its user data, and its return value is what gets stored.
        for (const Watch& w : *o->watches) {
            if (!sameName(w.name, key)) continue;
            Property* cur = findOwn(o, key);
            Value old = cur && !(cur->flags & IsAccessor) ? cur->value : Value();
            Value a[4] = {Value::string(key), old, v, w.userData};
            Value cb = w.callback;
            v = call(cb, obj, a);
            break;
        }
    }
    if (o->kind == ObjectKind::Array) {
        auto* arr = static_cast<ArrayObject*>(o);
        // Writing past the end grows items and fills the gap with undefined: a[9] = x on an empty
        // array gives ten items. Only capacity growth is charged as heap bytes.
        if (key->arrayIndex >= 0) {
            auto i = static_cast<size_t>(key->arrayIndex);
            if (i >= limits_.maxArrayLength) fail("Script stopped: an array grew past its length limit");
            if (i >= arr->items.size()) {
                size_t before = arr->items.capacity();
                arr->items.resize(i + 1);
                noteBytes((arr->items.capacity() - before) * sizeof(Value));
            }
            arr->items[i] = v;
            return;
        }
        if (sameName(key, names_.length)) {
            double n = toNumber(v);
            // Only a non-negative whole number changes the length; it truncates or extends items,
            // and anything else is ignored.
            if (n >= 0 && n == std::floor(n)) {
                if (n > static_cast<double>(limits_.maxArrayLength))
                    fail("Script stopped: an array grew past its length limit");
                size_t before = arr->items.capacity();
                arr->items.resize(static_cast<size_t>(n));
                if (arr->items.capacity() > before) noteBytes((arr->items.capacity() - before) * sizeof(Value));
            }
            return;
        }
    }
    if (Property* p = findOwn(o, key)) {
        if (p->flags & IsAccessor) {
            Value setter = static_cast<Accessor*>(p->value.asObject())->setter;
            Value a[1] = {v};
            // A setter that is not a function makes the write a silent no-op.
            if (asFunction(setter)) call(setter, obj, a);
            return;
        }
        // Writes to a ReadOnly own property are dropped without an error.
        if (p->flags & ReadOnly) return;
        p->value = v;
        return;
    }
    // A setter or a read-only property further up the chain.
    Property* inherited = nullptr;
    if (o->proto && findInChain(o->proto, key, &inherited)) {
        if (inherited->flags & IsAccessor) {
            Value setter = static_cast<Accessor*>(inherited->value.asObject())->setter;
            Value a[1] = {v};
            // An inherited setter runs with obj as this instead of an own property being added.
            if (asFunction(setter)) call(setter, obj, a);
            return;
        }
    }
    o->props.add(key, v, 0);
    // Memory for properties is charged in batches: each 64th property charges 64 Property sizes at
    // once.
    if (o->props.size() % 64 == 0) noteBytes(64 * sizeof(Property));
}

bool Vm::deleteMember(Value obj, String* key) {
    if (!obj.isObject()) return false;
    Object* o = obj.asObject();
    if (o->kind == ObjectKind::Array && key->arrayIndex >= 0) {
        auto* a = static_cast<ArrayObject*>(o);
        auto i = static_cast<size_t>(key->arrayIndex);
        // Deleting an element sets it to undefined but keeps the array's length.
        if (i < a->items.size()) { a->items[i] = Value(); return true; }
    }
    Property* p = findOwn(o, key);
    // A missing or DontDelete property gives false.
    if (!p || (p->flags & DontDelete)) return false;
    return o->props.remove(p->key);
}

// Follows getMember's lookup order for existence only: no getter, watch or __resolve is called.
bool Vm::hasProperty(Object* o, String* key) {
    if (sameName(key, names_.proto)) return true;
    if (o->kind == ObjectKind::Clip) {
        bool found = false;
        getClipMember(static_cast<ClipObject*>(o), key, found);
        if (found) return true;
    }
    if (o->kind == ObjectKind::Array) {
        auto* a = static_cast<ArrayObject*>(o);
        if (sameName(key, names_.length)) return true;
        if (key->arrayIndex >= 0 && static_cast<size_t>(key->arrayIndex) < a->items.size()) return true;
    }
    if (findInChain(o, key, nullptr)) return true;
    if (o->kind == ObjectKind::Clip) {
        auto* clip = static_cast<ClipObject*>(o);
        return host_.childByName(clip->handle, toUtf8(Value::string(key)), version_ >= 7).valid();
    }
    return false;
}

// Output order: named clip children, last child first; then, for each object up the chain, array
// indices from the highest down and properties in reverse insertion order. seen keeps each name
// once, so a shadowed name appears only at its nearest holder.
void Vm::enumerate(Value obj, std::vector<String*>& out) {
    Object* o = obj.isObject() ? obj.asObject() : nullptr;
    if (!o) return;
    std::vector<String*> seen;
    auto add = [&](String* k) {
        for (String* s : seen) if (s == k) return false;
        seen.push_back(k);
        return true;
    };
    if (o->kind == ObjectKind::Clip) {
        auto kids = host_.children(static_cast<ClipObject*>(o)->handle);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            std::string n = host_.name(*it);
            if (!n.empty()) add(atom(fromUtf8(n)));
        }
    }
    int guard = 0;
    for (Object* p = o; p && guard < 256; p = p->proto, ++guard) {
        if (p->kind == ObjectKind::Array) {
            auto* a = static_cast<ArrayObject*>(p);
            for (size_t i = a->items.size(); i-- > 0;) add(atom(numberToString(static_cast<double>(i))));
        }
        const auto& entries = p->props.entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (!it->key) continue;
            // A property hidden in this SWF version is skipped entirely and does not shadow
            // inherited ones.
            if (!visibleInVersion(it->flags, version_)) continue;
            if (it->flags & DontEnum) {
                // A hidden property still shadows inherited ones of the same name.
                if (add(it->key)) seen.back() = nullptr;
                continue;
            }
            add(it->key);
        }
    }
    for (String* s : seen) if (s) out.push_back(s);
}

// ---------------------------------------------------------------- conversions

Object* Vm::toObject(Value v) {
    switch (v.type()) {
    case ValueType::Object: return v.asObject();
    case ValueType::String: {
        auto* o = heap_.make<PrimitiveObject>(stringProto, ObjectKind::String, v);
        trackCell();
        return o;
    }
    case ValueType::Number: {
        auto* o = heap_.make<PrimitiveObject>(numberProto, ObjectKind::Number, v);
        trackCell();
        return o;
    }
    case ValueType::Boolean: {
        auto* o = heap_.make<PrimitiveObject>(booleanProto, ObjectKind::Boolean, v);
        trackCell();
        return o;
    }
    default: return nullptr;
    }
}

// Clips convert to their target path. Otherwise valueOf and toString are tried in that order, or
// reversed when preferString is set, and the first result that is not an object wins.
Value Vm::toPrimitive(Value v, bool preferString) {
    if (!v.isObject()) return v;
    Object* o = v.asObject();
    if (o->kind == ObjectKind::Clip) return Value::string(targetPath(o));
    if (o->kind == ObjectKind::Accessor) return str("[type Object]");
    String* order[2] = {names_.valueOf, names_.toString};
    if (preferString) std::swap(order[0], order[1]);
    bool anyMethod = false;
    for (String* name : order) {
        Property* p = nullptr;
        if (!findInChain(o, name, &p)) continue;
        // A method reached through an accessor is fetched by running its getter.
        Value fn = p->flags & IsAccessor ? getMember(v, name) : p->value;
        if (!asFunction(fn)) continue;
        anyMethod = true;
        Value r = call(fn, v, {});
        if (!r.isObject()) return r;
    }
    // With no method found, the text is "[type Object]" or "[type Function]"; when the methods
    // only gave back objects, a non-function becomes "[object Object]".
    if (!anyMethod) return str(o->kind == ObjectKind::Function ? "[type Function]" : "[type Object]");
    return str(o->kind == ObjectKind::Function ? "[type Function]" : "[object Object]");
}

double Vm::toNumber(Value v) {
    switch (v.type()) {
    // Undefined counts as 0 below SWF 7 and as NaN from SWF 7.
    case ValueType::Undefined: return version_ < 7 ? 0.0 : std::nan("");
    case ValueType::Null: return version_ < 7 ? 0.0 : 0.0;
    // true becomes 1, false 0.
    case ValueType::Boolean: return v.asBoolean() ? 1 : 0;
    case ValueType::Number: return v.asNumber();
    case ValueType::String: return stringToNumber(v.asString()->text, version_);
    case ValueType::Object: {
        Value p = toPrimitive(v, false);
        if (p.isObject()) return std::nan("");
        return toNumber(p);
    }
    }
    return 0;
}

int32_t Vm::toInt32(Value v) { return swf::avm1::toInt32(toNumber(v)); }

String* Vm::toString(Value v) {
    switch (v.type()) {
    // Undefined prints as an empty string below SWF 7 and as "undefined" from SWF 7.
    case ValueType::Undefined: return constant(version_ < 7 ? "" : "undefined");
    case ValueType::Null: return constant("null");
    case ValueType::Boolean: return constant(v.asBoolean() ? "true" : "false");
    // Numbers allocate new text on each call; every other case shares a pinned constant or the
    // string itself.
    case ValueType::Number: return newString(numberToString(v.asNumber()));
    case ValueType::String: return v.asString();
    case ValueType::Object: {
        Value p = toPrimitive(v, true);
        if (p.isObject()) return constant("[object Object]");
        return toString(p);
    }
    }
    return constant("");
}

std::string Vm::toUtf8(Value v) { return swf::avm1::toUtf8(toString(v)->text); }

bool Vm::toBoolean(Value v) {
    switch (v.type()) {
    case ValueType::Undefined:
    case ValueType::Null: return false;
    case ValueType::Boolean: return v.asBoolean();
    case ValueType::Number: return numberToBoolean(v.asNumber());
    case ValueType::String: return stringToBoolean(v.asString()->text, version_);
    case ValueType::Object: return true;
    }
    return false;
}

// Clips report "movieclip", except text fields and video, which report "object".
String* Vm::typeOf(Value v) {
    switch (v.type()) {
    case ValueType::Undefined: return constant("undefined");
    case ValueType::Null: return constant("null");
    case ValueType::Boolean: return constant("boolean");
    case ValueType::Number: return constant("number");
    case ValueType::String: return constant("string");
    case ValueType::Object: {
        Object* o = v.asObject();
        if (o->kind == ObjectKind::Function) return constant("function");
        if (o->kind == ObjectKind::Clip) {
            auto* c = static_cast<ClipObject*>(o);
            const ClipKind k = host_.kind(c->handle);
            return constant(k == ClipKind::TextField || k == ClipKind::Video ? "object" : "movieclip");
        }
        return constant("object");
    }
    }
    return constant("undefined");
}

bool Vm::strictEquals(Value a, Value b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case ValueType::Undefined:
    case ValueType::Null: return true;
    case ValueType::Boolean: return a.asBoolean() == b.asBoolean();
    case ValueType::Number: return a.asNumber() == b.asNumber();
    // Strings match by cell or by identical text; numbers compare as doubles, so NaN never equals
    // itself.
    case ValueType::String: return a.asString() == b.asString() || a.asString()->text == b.asString()->text;
    case ValueType::Object: return a.asObject() == b.asObject();
    }
    return false;
}

// Loose equality, converting step by step for at most four rounds. e.g. true == "1": round one
// turns true into 1, round two compares 1 with toNumber("1") and gives true. Null and undefined
// equal each other and nothing else.
bool Vm::equals(Value a, Value b) {
    for (int round = 0; round < 4; ++round) {
        if (a.type() == b.type()) return strictEquals(a, b);
        if (a.isNullish() && b.isNullish()) return true;
        if (a.isNullish() || b.isNullish()) return false;
        if (a.isNumber() && b.isString()) return a.asNumber() == toNumber(b);
        if (a.isString() && b.isNumber()) return toNumber(a) == b.asNumber();
        if (a.isBoolean()) { a = Value::number(a.asBoolean() ? 1 : 0); continue; }
        if (b.isBoolean()) { b = Value::number(b.asBoolean() ? 1 : 0); continue; }
        // An object that stays an object after conversion is never loosely equal to a primitive.
        if (a.isObject() && !b.isObject()) { a = toPrimitive(a); if (a.isObject()) return false; continue; }
        if (b.isObject() && !a.isObject()) { b = toPrimitive(b); if (b.isObject()) return false; continue; }
        return false;
    }
    return false;
}

Value Vm::less(Value a, Value b) {
    Value pa = toPrimitive(a), pb = toPrimitive(b);
    // Two strings compare by UTF-16 code units, so "B" < "a" because 0x42 < 0x61.
    if (pa.isString() && pb.isString()) return Value::boolean(pa.asString()->text < pb.asString()->text);
    double x = toNumber(pa), y = toNumber(pb);
    // Either side NaN gives undefined rather than false.
    if (std::isnan(x) || std::isnan(y)) return Value();
    return Value::boolean(x < y);
}

Value Vm::add(Value a, Value b) {
    // Two numbers skip conversion altogether.
    if (a.isNumber() && b.isNumber()) return Value::number(a.asNumber() + b.asNumber());
    Value pa = toPrimitive(a), pb = toPrimitive(b);
    if (pa.isString() || pb.isString()) {
        String* sa = toString(pa);
        String* sb = toString(pb);
        // An empty operand returns the other string as it is, with no allocation.
        if (sa->text.empty()) return Value::string(sb);
        if (sb->text.empty()) return Value::string(sa);
        // The limit is checked before the joined text is built, so an oversized string is never
        // made.
        checkString(sa->length() + sb->length());
        return Value::string(newString(sa->text + sb->text));
    }
    return Value::number(toNumber(pa) + toNumber(pb));
}

// Walks obj's prototypes (not obj itself), at most 256 of them. Besides a direct match with ctor's
// prototype, an __implements__ array on any prototype matches when it lists ctor itself or an
// interface whose prototype is ctor's prototype.
bool Vm::instanceOf(Value obj, Value ctor) {
    if (!obj.isObject() || !asFunction(ctor)) return false;
    Value protoV = getMember(ctor, names_.prototype);
    if (!protoV.isObject()) return false;
    Object* target = protoV.asObject();
    String* implementsKey = atom("__implements__");
    int guard = 0;
    for (Object* p = obj.asObject()->proto; p && guard < 256; p = p->proto, ++guard) {
        if (p == target) return true;
        if (Property* list = p->props.find(implementsKey)) {
            if (ArrayObject* a = asArray(list->value)) {
                for (const Value& iface : a->items) {
                    if (iface.isObject() && iface.asObject() == ctor.asObject()) return true;
                    Value ip = getMember(iface, names_.prototype);
                    if (ip.isObject() && ip.asObject() == target) return true;
                }
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- failure, time, memory

void Vm::fail(std::string message) { throw ScriptAbort{std::move(message)}; }

void Vm::throwValue(Value v) { throw ScriptThrow{v}; }

// Restarts the time budget that checkTime measures against.
void Vm::beginScriptTime() { scriptStart_ = std::chrono::steady_clock::now(); }

void Vm::checkTime() {
    if (std::chrono::steady_clock::now() - scriptStart_ > limits_.maxScriptTime) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limits_.maxScriptTime).count();
        // The seconds are cut to five characters: 15000 ms gives to_string(15.0) = "15.000000" and
        // then "15.00".
        fail("Script stopped: it ran longer than " + std::to_string(ms / 1000.0).substr(0, 5) + " s");
    }
}

// Xorshift64 step with shifts 13, 7 and 17; the top 53 bits divided by 2^53 give a value in [0,
// 1).
double Vm::random() {
    randomState_ ^= randomState_ << 13;
    randomState_ ^= randomState_ >> 7;
    randomState_ ^= randomState_ << 17;
    return static_cast<double>(randomState_ >> 11) * (1.0 / 9007199254740992.0);
}

bool Vm::gcStressFromEnvironment() {
    // Read once per process; only the exact value "1" turns stress mode on.
    static const bool on = [] {
        const char* v = std::getenv("QUORVI_GC_STRESS");
        return v && std::string_view(v) == "1";
    }();
    return on;
}

void Vm::setGcStress(bool on) {
    gcStress_ = on;
    scheduleNextCollection();
}

void Vm::maybeCollect() {
    // Never collects while an unsafe region is open, when unrooted values may be held.
    if (unsafeDepth_ == 0 && collectionDue()) collectNow();
}

void Vm::collectIfDue() {
    // Collects only between scripts, when no frame is on the stack.
    if (frames_.empty()) maybeCollect();
}

void Vm::collectGarbage() {
    if (frames_.empty() && unsafeDepth_ == 0) collectNow();
    else gcThreshold_ = 0;  // asked while a script runs: its next safe point collects
}

void Vm::scheduleNextCollection() {
    // Stress mode sets both thresholds to zero, so a collection is due at every safe point.
    if (gcStress_) {
        gcThreshold_ = 0;
        gcBytesThreshold_ = 0;
        return;
    }
    const size_t cells = heap_.cellCount(), bytes = heap_.bytes();
    // Due once the heap has about doubled, or half of what is left below a hard limit
    // has been allocated: garbage made near a limit is collected before it counts against it.
    const size_t cellRoom = limits_.maxObjects > cells ? limits_.maxObjects - cells : 0;
    const size_t byteRoom = limits_.maxHeapBytes > bytes ? limits_.maxHeapBytes - bytes : 0;
    // e.g. 10,000 cells under a 1,000,000 limit: room 990,000, so the threshold is min(max(65,536,
    // 10,000), 495,000) = 65,536.
    gcThreshold_ = std::min(std::max<size_t>(1u << 16, cells), cellRoom / 2);
    // e.g. 4 MiB used under a 64 MiB limit: room 60 MiB, so the bytes threshold is 4 + min(16, 30)
    // = 20 MiB.
    gcBytesThreshold_ = bytes + std::min(std::max<size_t>(16u << 20, bytes), byteRoom / 2);
}

void Vm::collectNow() {
    // In stress mode the collector's own time is not charged to the script's time
    // budget: a script stressed so is stopped by the same limits as otherwise.
    const auto started = gcStress_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    Tracer t;
    Object* builtins[] = {global, objectProto, functionProto, arrayProto, stringProto, numberProto,
                          booleanProto, movieClipProto, buttonProto, textFieldProto, errorProto,
                          builtinPackage};
    for (Object* o : builtins) t.markPtr(o);
    for (auto& [name, ctor] : registeredClasses) { t.markPtr(name); t.mark(ctor); }
    // A clip's wrapper is a root only while the host still reports its clip alive.
    for (auto& [id, clip] : clips_) if (host_.alive(clip->handle)) t.markPtr(clip);
    for (uint32_t i = 0; i < sp_; ++i) t.mark(stack_[i]);
    for (uint32_t i = 0; i < regTop_; ++i) t.mark(regArea_[i]);
    for (const Value& v : globalRegs_) t.mark(v);
    for (const Value& v : tempRoots_) t.mark(v);
    for (const Value& v : extraRoots) t.mark(v);
    for (const auto& [ticket, loader] : movieLoaders) t.mark(loader);
    for (const Timer& timer : timers) {
        t.mark(timer.function);
        t.mark(timer.object);
        t.markPtr(timer.method);
        for (const Value& v : timer.args) t.mark(v);
    }
    for (CallFrame* f : frames_) {
        // Arguments are copied to the register area, which is traced above; the frame's
        // own view of them is traced too, whatever storage it points to.
        for (uint32_t i = 0; i < f->argc; ++i) t.mark(f->args[i]);
        if (f->scope) for (Object* o : *f->scope) t.markPtr(o);
        t.mark(f->thisValue);
        t.mark(f->caller);
        t.mark(f->result);
        t.markPtr(f->callee);
        t.markPtr(f->argumentsObject);
        t.markPtr(f->locals);
        for (Object* w : f->withs) t.markPtr(w);
        t.markPtr(f->target);
        t.markPtr(f->originalTarget);
        t.markPtr(f->home);
    }
    t.drain();
    // Runs on each dead cell. Dead atoms leave the exact-spelling map, and an atom that is its own
    // folded atom also frees its folded key for the next spelling.
    heap_.sweep([&](GcCell* c) {
        if (c->isString) {
            auto* s = static_cast<String*>(c);
            if (s->atom) {
                atoms_.erase(s->text);
                if (s->folded() == s) foldedAtoms_.erase(foldKey(s->text));
            }
        } else if (static_cast<Object*>(c)->kind == ObjectKind::Clip) {
            auto* clip = static_cast<ClipObject*>(c);
            auto it = clips_.find(clip->handle.id);
            // The entry is erased only if it still points to this wrapper and not to a newer one
            // for the same id.
            if (it != clips_.end() && it->second == clip) clips_.erase(it);
        }
    });
    // Activations still in the pool were marked through their frames but are not swept.
    for (CallFrame* f : frames_) if (f->locals) f->locals->marked = false;
    allocatedSinceGc_ = 0;
    scheduleNextCollection();
    if (gcStress_) scriptStart_ += std::chrono::steady_clock::now() - started;
}

void Vm::pushValue(Value v) {
    // The bound is checked before the write, so sp_ never passes maxStack.
    if (sp_ >= limits_.maxStack) fail("Script stopped: the value stack overflowed");
    stack_[sp_++] = v;
}


}  // namespace swf::avm1
