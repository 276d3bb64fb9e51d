// The built-in classes: Object, Class, Function, Array, String, Number, int,
// uint, Boolean, Namespace, the error classes and a stub of the typed vector.
// Their fixed methods live in the AS3 language namespace (a lookup whose
// namespace set includes it finds them); the same functions are on the
// prototypes, where public lookups find them.

#include <cmath>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/MachineFrame.h"

namespace swf::avm2 {

namespace {

// Reading past the end of the arguments gives undefined, so a native called with too few arguments
// sees undefined in the missing ones. For example, Object() with no arguments reads undefined here
// and makes a new object.
Value builtinArgument(std::span<const Value> args, size_t i) { return i < args.size() ? args[i] : Value(); }

// The error classes made at start, each a subclass of Error.
constexpr const char* kBuiltinErrorClasses[] = {
    "TypeError", "ReferenceError", "ArgumentError", "RangeError", "VerifyError", "EvalError", "SecurityError",
    "SyntaxError", "URIError", "UninitializedError", "DefinitionError", "StackOverflowError",
};

}  // namespace

// Statics are sealed and get their own traits. Instance traits extend the base's, and the
// prototype chains to the base's prototype (or the root prototype when there is no base). The
// class is recorded in builtinClasses_ and published as a public property of the global object.
// objectPrototype_, global_ and prototypeGetter_ must already exist, which is why installGlobals
// makes them first.
ClassObject* Machine::builtinClass(const std::string& name, ClassObject* base, BuiltinType type, ObjectKind instances,
                                   bool sealed) {
    Traits* statics = newTraits(nullptr);
    statics->sealed = true;
    auto* c = new ClassObject(statics, objectPrototype_);
    if (!heap_.adopt(c, sizeof(ClassObject))) abort("script heap limit reached");
    c->name = intern(name);
    c->ns = kPublicNamespace;
    c->base = base;
    c->builtin = type;
    c->instanceKind = instances;
    // The base's native initialiser is inherited as it stands at this moment. The error subclasses
    // get Error's because that is assigned before they are made, while Vector copies Array's
    // explicitly later.
    if (base) c->nativeInit = base->nativeInit;
    c->instanceTraits = newTraits(base ? base->instanceTraits : nullptr);
    c->instanceTraits->sealed = sealed;
    c->instanceTraits->owner = c;
    c->prototype = newObject();
    c->prototype->setProto(base ? base->prototype : objectPrototype_);
    // `prototype` is an accessor on the statics rather than a stored value. The shared getter
    // reads the class's prototype field at each access, so reassigning that field later (as
    // Object's is below) is still seen.
    statics->bind(namePrototype_, kPublicNamespace, Binding{BindingKind::Accessor, 0, statics->addMethod(prototypeGetter_)});
    builtinClasses_.push_back(c);
    // The class becomes a dynamic property of the global object; Vector removes this entry again
    // and binds itself elsewhere.
    setOwn(global_, c->name, Value::fromObject(c));
    return c;
}

// The same function object is bound twice. It is a fixed method under the AS3 language namespace
// in `traits`, and, when a prototype is given, a public own property of that prototype.
void Machine::addMethod(Traits* traits, ScriptObject* prototype, const std::string& name, NativeCode code) {
    const Value f = Value::fromObject(newNative(name, std::move(code)));
    traits->bind(intern(name), kLanguageNamespace, Binding{BindingKind::Method, 0, traits->addMethod(f)});
    if (prototype) setOwn(prototype, name, f);
}

// This searches only the built-in classes flagged as errors. A name matching none of them yields
// Error itself.
ClassObject* Machine::errorClass(const std::string& name) {
    const NameId id = names_.find(name);
    for (ClassObject* c : builtinClasses_)
        if (c->name == id && c->builtin == BuiltinType::Error) return c;
    return errorClass_;
}

void Machine::installGlobals() {
    // Plain objects and the root of every prototype chain.
    objectTraits_ = newTraits(nullptr);
    // The root prototype has no prototype of its own; every chain ends here.
    objectPrototype_ = new ScriptObject(ObjectKind::Plain, objectTraits_, nullptr);
    if (!heap_.adopt(objectPrototype_, sizeof(ScriptObject))) abort("script heap limit reached");
    // The global object has traits of its own: scripts' traits are added as files load.
    global_ = new ScriptObject(ObjectKind::Plain, newTraits(nullptr), objectPrototype_);
    if (!heap_.adopt(global_, sizeof(ScriptObject))) abort("script heap limit reached");
    // This getter is made before Function exists, so its prototype is fixed up once Function is
    // made. Class receivers with no prototype give null; any other receiver gives undefined.
    prototypeGetter_ = Value::fromObject(newNative("prototype", [](Machine&, const Value& receiver, std::span<const Value>) {
        if (receiver.isObject() && receiver.object->kind() == ObjectKind::Class) {
            ScriptObject* p = static_cast<ClassObject*>(receiver.object)->prototype;
            return p ? Value::fromObject(p) : Value::null();
        }
        return Value();
    }));

    objectClass_ = builtinClass("Object", nullptr, BuiltinType::Object, ObjectKind::Plain, false);
    // builtinClass gave Object fresh traits and a fresh prototype. These are replaced by the root
    // ones, so plain objects and Object instances share the traits and prototype every chain ends
    // at.
    objectClass_->instanceTraits = objectTraits_;
    objectTraits_->owner = objectClass_;
    objectClass_->prototype = objectPrototype_;
    // Calling Object(v) returns v unchanged unless it is null or undefined, in which case it makes
    // a new plain object. Primitives are not wrapped.
    objectClass_->callAsFunction = [](Machine& m, const Value&, std::span<const Value> args) {
        const Value v = builtinArgument(args, 0);
        return v.isNullish() ? Value::fromObject(m.newObject()) : v;
    };
    // Only public names count. The method is true for a fixed trait or a dynamic property of that
    // name. Arrays also accept an element index below their length, read as a number from the key.
    addMethod(objectTraits_, objectPrototype_, "hasOwnProperty", [](Machine& m, const Value& self, std::span<const Value> args) {
        if (!self.isObject()) return Value::fromBool(false);
        const NsId ns = kPublicNamespace;
        const std::string key = m.toString(builtinArgument(args, 0));
        const Multiname name{m.names_.find(key), std::span<const NsId>(&ns, 1)};
        ScriptObject* o = self.object;
        if (o->traits()->find(name) || o->findDynamic(name.name)) return Value::fromBool(true);
        if (o->kind() == ObjectKind::Array) {
            // Example: with three elements, "2" gives 2 < 3, so true; "1.5" fails the floor check;
            // a key converting to NaN fails every comparison.
            const Value index = Value::fromNumber(stringToNumber(key));
            const double d = index.number;
            return Value::fromBool(d >= 0 && d == std::floor(d) && d < double(static_cast<ArrayObject*>(o)->elements.size()));
        }
        return Value::fromBool(false);
    });
    setOwn(objectPrototype_, "toString", Value::fromObject(newNative("toString", [](Machine& m, const Value& self, std::span<const Value>) {
        // Error objects use their own string conversion. Everything else reads "[object Name]"
        // from its class, e.g. "[object Array]", or "[object Object]" when no class is found.
        const ClassObject* c = m.classOf(self);
        return m.newString(self.isObject() && self.object->kind() == ObjectKind::Error ? m.toString(self)
                                                                                       : "[object " + (c ? m.names_.text(c->name) : std::string("Object")) + "]");
    })));

    classClass_ = builtinClass("Class", objectClass_, BuiltinType::Class, ObjectKind::Plain, true);
    functionClass_ = builtinClass("Function", objectClass_, BuiltinType::Function, ObjectKind::Plain, false);
    // Natives made before Function existed take its traits now.
    prototypeGetter_.object->setProto(functionClass_->prototype);

    // Array instances are made as array objects because of ObjectKind::Array, which
    // constructInstance checks.
    arrayClass_ = builtinClass("Array", objectClass_, BuiltinType::Array, ObjectKind::Array, false);
    arrayClass_->nativeInit = [](Machine& m, const Value& self, std::span<const Value> args) {
        if (!self.isObject() || self.object->kind() != ObjectKind::Array) return Value();
        auto* a = static_cast<ArrayObject*>(self.object);
        // A single numeric argument gives a length, not an element. new Array(3) holds three
        // undefined values; new Array("3") holds the one string; new Array(2.5) or new Array(-1)
        // throws RangeError 1005. The length is also capped by the heap's cell limit, and the heap
        // is charged before the vector grows.
        if (args.size() == 1 && args[0].isNumeric()) {
            const double n = primitiveToNumber(args[0]);
            if (n < 0 || n != std::floor(n) || n > 4294967295.0 || n > double(m.limits_.heap.maxCells)) {
                m.throwError("RangeError", "Error #1005: Array index is not a positive integer (" + numberToString(n) + ").");
                return Value();
            }
            m.charge(size_t(n) * sizeof(Value));
            a->elements.resize(size_t(n));
        } else {
            a->elements.assign(args.begin(), args.end());
            m.charge(args.size() * sizeof(Value));
        }
        return Value();
    };
    // Calling Array(...) without new does the same as new Array(...): it makes an array and runs
    // the native initialiser on it.
    arrayClass_->callAsFunction = [](Machine& m, const Value&, std::span<const Value> args) {
        ArrayObject* a = m.newArray();
        m.arrayClass_->nativeInit(m, Value::fromObject(a), args);
        return Value::fromObject(a);
    };
    // All arguments are appended in order, and the new length is returned as a uint. Called on a
    // non-array, it returns undefined and does nothing.
    addMethod(arrayClass_->instanceTraits, arrayClass_->prototype, "push", [](Machine& m, const Value& self, std::span<const Value> args) {
        if (!self.isObject() || self.object->kind() != ObjectKind::Array) return Value();
        auto* a = static_cast<ArrayObject*>(self.object);
        a->elements.insert(a->elements.end(), args.begin(), args.end());
        m.charge(args.size() * sizeof(Value));
        return Value::fromUInt(uint32_t(a->elements.size()));
    });
    addMethod(arrayClass_->instanceTraits, arrayClass_->prototype, "pop", [](Machine&, const Value& self, std::span<const Value>) {
        if (!self.isObject() || self.object->kind() != ObjectKind::Array) return Value();
        auto* a = static_cast<ArrayObject*>(self.object);
        // Popping an empty array gives undefined and leaves it empty.
        if (a->elements.empty()) return Value();
        const Value last = a->elements.back();
        a->elements.pop_back();
        return last;
    });
    addMethod(arrayClass_->instanceTraits, arrayClass_->prototype, "join", [](Machine& m, const Value& self, std::span<const Value> args) {
        if (!self.isObject() || self.object->kind() != ObjectKind::Array) return Value();
        auto* a = static_cast<ArrayObject*>(self.object);
        // A missing or undefined separator means ","; null separators convert through toString
        // like any other value.
        const std::string separator = args.empty() || args[0].isUndefined() ? "," : m.toString(args[0]);
        std::string out;
        for (size_t i = 0; i < a->elements.size() && !m.aborted_; ++i) {
            if (i) out += separator;
            // Null and undefined elements add nothing between separators, so [1, null, 3] joined
            // with "-" gives "1--3". The loop stops early once the machine aborts, and returns
            // undefined when the string outgrows the string limit.
            if (!a->elements[i].isNullish()) out += m.toString(a->elements[i]);
            if (!m.stringFits(out.size())) return Value();
        }
        return m.newString(std::move(out));
    });

    // The primitive types: calling or constructing one converts.
    auto convertingClass = [&](const std::string& name, BuiltinType type, NativeCode convert) {
        // These classes are sealed and final. The same conversion serves both call and construct,
        // so new String(x) yields a primitive just as String(x) does. callAsFunction copies
        // `convert` before nativeConstruct moves from it; swapping the two lines would leave one
        // empty.
        ClassObject* c = builtinClass(name, objectClass_, type, ObjectKind::Plain, true);
        c->isFinal = true;
        c->callAsFunction = convert;
        c->nativeConstruct = std::move(convert);
        return c;
    };
    stringClass_ = convertingClass("String", BuiltinType::String, [](Machine& m, const Value&, std::span<const Value> args) {
        // A string argument is returned as is; with no argument the result is the empty string.
        return args.empty() ? m.newString("") : args[0].isString() ? args[0] : m.newString(m.toString(args[0]));
    });
    numberClass_ = convertingClass("Number", BuiltinType::Number, [](Machine& m, const Value&, std::span<const Value> args) {
        return Value::fromNumber(args.empty() ? 0.0 : m.toNumber(args[0]));
    });
    intClass_ = convertingClass("int", BuiltinType::Int, [](Machine& m, const Value&, std::span<const Value> args) {
        return Value::fromInt(args.empty() ? 0 : m.toInt32(args[0]));
    });
    uintClass_ = convertingClass("uint", BuiltinType::UInt, [](Machine& m, const Value&, std::span<const Value> args) {
        return Value::fromUInt(args.empty() ? 0 : m.toUInt32(args[0]));
    });
    booleanClass_ = convertingClass("Boolean", BuiltinType::Boolean, [](Machine&, const Value&, std::span<const Value> args) {
        return Value::fromBool(!args.empty() && toBoolean(args[0]));
    });
    namespaceClass_ = convertingClass("Namespace", BuiltinType::Namespace, [](Machine& m, const Value&, std::span<const Value> args) {
        // The last argument is the URI, so both Namespace(uri) and Namespace(prefix, uri) take
        // their URI from it. The namespace made is always of the public kind.
        const NameId uri = m.intern(args.empty() ? std::string() : m.toString(args.back()));
        auto* ns = new NamespaceObject(m.namespaceClass_->instanceTraits, m.namespaceClass_->prototype,
                                       m.names_.ns(NsClass::Public, uri));
        if (!m.heap_.adopt(ns, sizeof(NamespaceObject))) m.abort("script heap limit reached");
        return Value::fromObject(ns);
    });

    // Error: message and name are public variables of each error; a
    // numbered message ("Error #1009: ...") gives the errorID.
    errorClass_ = builtinClass("Error", objectClass_, BuiltinType::Error, ObjectKind::Error, false);
    Traits* errorTraits = errorClass_->instanceTraits;
    // Each slot is appended and bound under the public namespace. The native initialiser writes
    // slots 0, 1 and 2 by position, so these three calls must keep the order message, name,
    // errorID.
    auto errorSlot = [&](NameId name, SlotType type, const Value& initial) {
        SlotInfo s;
        s.name = name;
        s.type = type;
        s.initial = initial;
        errorTraits->bind(name, kPublicNamespace, Binding{BindingKind::Slot, errorTraits->addSlot(s, Binding::kNone)});
    };
    errorSlot(nameMessage_, SlotType::String, newString(""));
    errorSlot(nameName_, SlotType::String, newString("Error"));
    errorSlot(nameErrorId_, SlotType::Int, Value::fromInt(0));
    errorClass_->nativeInit = [](Machine& m, const Value& self, std::span<const Value> args) {
        // Objects without the three error slots are left untouched.
        if (!self.isObject() || self.object->kind() != ObjectKind::Error || self.object->slots.size() < 3) return Value();
        ScriptObject* e = self.object;
        const std::string message = args.empty() || args[0].isUndefined() ? std::string() : m.toString(args[0]);
        int32_t id = 0;
        // An explicit second argument sets the id. Otherwise up to five digits after "Error #" are
        // read: "Error #1009: x" gives 1009, and "Error #" followed by no digit gives 0.
        if (args.size() >= 2) id = m.toInt32(args[1]);
        else if (message.rfind("Error #", 0) == 0)
            for (size_t i = 7; i < message.size() && i < 12 && message[i] >= '0' && message[i] <= '9'; ++i)
                id = id * 10 + (message[i] - '0');
        e->slots[0] = m.newString(message);
        // The name of the nearest built-in error class.
        for (const ClassObject* c = e->traits()->owner; c; c = c->base)
            if (c->builtin == BuiltinType::Error && std::find(m.builtinClasses_.begin(), m.builtinClasses_.end(), c) != m.builtinClasses_.end()) {
                e->slots[1] = m.newString(m.names_.text(c->name));
                break;
            }
        e->slots[2] = Value::fromInt(id);
        return Value();
    };
    // Calling Error(...) without new constructs an instance, the same as new Error(...).
    errorClass_->callAsFunction = [](Machine& m, const Value&, std::span<const Value> args) {
        Value made;
        m.constructInstance(m.errorClass_, args.data(), uint32_t(args.size()), made);
        return made;
    };
    for (const char* name : kBuiltinErrorClasses) {
        ClassObject* c = builtinClass(name, errorClass_, BuiltinType::Error, ObjectKind::Error, false);
        // Each lambda captures its own class, so RangeError(...) called as a function constructs a
        // RangeError, not an Error.
        c->callAsFunction = [c](Machine& m, const Value&, std::span<const Value> args) {
            Value made;
            m.constructInstance(c, args.data(), uint32_t(args.size()), made);
            return made;
        };
    }

    // The typed vector, a stub: Vector.<T> makes arrays.
    vectorClass_ = builtinClass("Vector", objectClass_, BuiltinType::Vector, ObjectKind::Array, false);
    // builtinClass published Vector publicly. That entry is removed and the class is bound as a
    // constant slot in the __AS3__.vec namespace instead.
    global_->removeDynamic(vectorClass_->name);
    vectorClass_->ns = names_.ns(NsClass::Public, intern("__AS3__.vec"));
    // Vector shares Array's instance traits, prototype and initialiser, so push, pop and join and
    // the length rules apply to vectors too.
    vectorClass_->instanceTraits = arrayClass_->instanceTraits;
    vectorClass_->prototype = arrayClass_->prototype;
    vectorClass_->nativeInit = arrayClass_->nativeInit;
    {
        SlotInfo s;
        s.name = vectorClass_->name;
        s.ns = vectorClass_->ns;
        s.initial = Value::fromObject(vectorClass_);
        Traits* g = global_->traits();
        g->bind(s.name, s.ns, Binding{BindingKind::Const, g->addSlot(s, Binding::kNone)});
        // The global object's slot storage is grown to cover the slot just bound.
        global_->growSlots();
    }

    // trace: its arguments as strings, separated by spaces, as one line.
    setOwn(global_, "trace", Value::fromObject(newNative("trace", [](Machine& m, const Value&, std::span<const Value> args) {
        std::string line;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += ' ';
            line += m.toString(args[i]);
        }
        // With no trace sink set, the line is built and then dropped.
        if (m.trace_) m.trace_(line);
        return Value();
    })));
    // These are plain dynamic properties of the global object, not constants.
    setOwn(global_, "NaN", Value::fromNumber(NAN));
    setOwn(global_, "Infinity", Value::fromNumber(INFINITY));
    setOwn(global_, "undefined", Value());
}

}  // namespace swf::avm2
