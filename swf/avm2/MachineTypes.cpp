// Types and conversions: the class of a value, the `is` and `as` rules,
// coercion to declared types, and the conversions and comparisons of values.

#include <algorithm>
#include <cmath>

#include "swf/avm2/Conversions.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/MachineFrame.h"

namespace swf::avm2 {

// ---------------------------------------------------------------- types

ClassObject* Machine::classOf(const Value& v) const {
    // Primitives map straight to a built-in class; undefined and null have none, and the nullptr
    // they return is what isOfType and className treat as "no class".
    switch (v.kind) {
        case ValueKind::Undefined:
        case ValueKind::Null: return nullptr;
        case ValueKind::Boolean: return booleanClass_;
        case ValueKind::Int: return intClass_;
        // A uint that fits in 31 bits reports int, so 5u is of class int and 0x80000000u of class
        // uint, matching the int rule in isOfType.
        case ValueKind::UInt: return v.u <= 0x7FFFFFFFu ? intClass_ : uintClass_;
        case ValueKind::Number: return numberClass_;
        case ValueKind::String: return stringClass_;
        case ValueKind::Object: break;
    }
    // Only object values reach this point: classes, functions and namespaces get fixed classes,
    // and every other object gets the owner of its traits.
    const ScriptObject* o = v.object;
    switch (o->kind()) {
        case ObjectKind::Class: return classClass_;
        case ObjectKind::Function:
        case ObjectKind::NativeFunction: return functionClass_;
        case ObjectKind::Namespace: return namespaceClass_;
        default: break;
    }
    // Traits without an owner class count as Object.
    return o->traits()->owner ? o->traits()->owner : objectClass_;
}

// Prints "uri::name", or the bare name for the public namespace or an empty URI; a null class
// prints "null", as coercion error messages need.
std::string Machine::className(const ClassObject* c) const {
    if (!c) return "null";
    const NamespaceEntry& ns = names_.nsEntry(c->ns);
    if (c->ns == kPublicNamespace || ns.uri == kEmptyName) return names_.text(c->name);
    return names_.text(ns.uri) + "::" + names_.text(c->name);
}

// A null type (any) accepts every value, null and undefined included; any other type rejects null
// and undefined. Primitive built-in types are tested by value, Class, Function and Namespace by
// object kind, and the rest by walking the base chain or the interface list.
bool Machine::isOfType(const Value& v, const ClassObject* type) const {
    if (!type) return true;  // the any type
    if (v.isNullish()) return false;
    switch (type->builtin) {
        case BuiltinType::Object:
            // Only Object itself accepts every non-null value; a class whose nearest built-in base
            // is Object falls through to the class walk.
            if (type == objectClass_) return true;
            break;
        case BuiltinType::Number: return v.isNumeric();
        case BuiltinType::Int:
            // A number is an int when its value is one, whatever its representation.
            if (v.kind == ValueKind::Int) return true;
            if (v.kind == ValueKind::UInt) return v.u <= 0x7FFFFFFFu;
            if (v.kind == ValueKind::Number)
                return v.number == std::trunc(v.number) && v.number >= -2147483648.0 && v.number <= 2147483647.0;
            return false;
        case BuiltinType::UInt:
            // A negative int is never a uint: -1 fails and 0 passes.
            if (v.kind == ValueKind::Int) return v.i >= 0;
            if (v.kind == ValueKind::UInt) return true;
            if (v.kind == ValueKind::Number)
                return v.number == std::trunc(v.number) && v.number >= 0 && v.number <= 4294967295.0;
            return false;
        case BuiltinType::String: return v.isString();
        case BuiltinType::Boolean: return v.kind == ValueKind::Boolean;
        default: break;
    }
    if (type == classClass_) return v.isObject() && v.object->kind() == ObjectKind::Class;
    // Script and native functions both count as Function.
    if (type == functionClass_) return v.isObject() && v.object->isCallable();
    if (type == namespaceClass_) return v.isObject() && v.object->kind() == ObjectKind::Namespace;
    // For a uint value, classOf chooses int or uint by magnitude before the subclass check.
    const ClassObject* c = classOf(v);
    if (!c) return false;
    // The interface list already holds inherited interfaces, so one scan answers the question.
    if (type->isInterface) return c->implements(type);
    return c->isSubclassOf(type);
}

// Converts v in place to the declared type and returns false when the conversion aborted or a
// coercion failed. Converting an object can run a script-defined toString, which is why the
// numeric and string cases check aborted_.
bool Machine::coerceTo(const ClassObject* type, Value& v) {
    if (!type) return true;
    switch (type->builtin) {
        // uint goes through toInt32 and then reinterprets the bits, so -1 becomes 4294967295.
        case BuiltinType::Int: v = Value::fromInt(toInt32(v)); return !aborted_;
        case BuiltinType::UInt: v = Value::fromUInt(toUInt32(v)); return !aborted_;
        case BuiltinType::Number:
            // An Int, UInt or Number keeps its representation; only non-numeric values are
            // converted.
            if (!v.isNumeric()) v = Value::fromNumber(toNumber(v));
            return !aborted_;
        // The result is true without checking aborted_.
        case BuiltinType::Boolean: v = Value::fromBool(toBoolean(v)); return true;
        case BuiltinType::String:
            // null and undefined become null, not the words.
            if (v.isNullish()) v = Value::null();
            else if (!v.isString()) v = newString(toString(v));
            return !aborted_;
        default: break;
    }
    // For class types, undefined becomes null, and null passes any class.
    if (v.isNullish()) {
        v = Value::null();
        return true;
    }
    // A value that is neither accepted by Object nor of the type raises TypeError #1034, for
    // example "cannot convert String to Foo."
    if (type == objectClass_ || isOfType(v, type)) return true;
    throwError("TypeError", "Error #1034: Type Coercion failed: cannot convert " + classNameOf(v) + " to " +
                                className(type) + ".");
    return false;
}

// Works like coerceTo but is driven by the slot's precomputed SlotType. For a Class slot, the
// class is resolved on the first store and cached in slot.typeClass, which is why the slot is
// taken non-const.
bool Machine::coerceToSlotType(SlotInfo& slot, Value& v) {
    switch (slot.type) {
        case SlotType::Any: return true;
        case SlotType::Int:
            // Unlike coerceTo, the value is converted only when its representation differs, so a
            // UInt stored in an Int slot is converted to Int here.
            if (v.kind != ValueKind::Int) v = Value::fromInt(toInt32(v));
            return !aborted_;
        case SlotType::UInt:
            if (v.kind != ValueKind::UInt) v = Value::fromUInt(toUInt32(v));
            return !aborted_;
        case SlotType::Number:
            if (!v.isNumeric()) v = Value::fromNumber(toNumber(v));
            return !aborted_;
        case SlotType::Boolean: v = Value::fromBool(toBoolean(v)); return true;
        case SlotType::String:
            if (v.isNullish()) v = Value::null();
            else if (!v.isString()) v = newString(toString(v));
            return !aborted_;
        case SlotType::Object:
            // Object slots accept any value but hold undefined as null.
            if (v.isUndefined()) v = Value::null();
            return true;
        case SlotType::Class: break;
    }
    if (v.isNullish()) {
        v = Value::null();
        return true;
    }
    // typeFile points at the file tables the type name belongs to; if the lookup finds no class,
    // typeClass stays null and resolution is retried on the next store.
    if (!slot.typeClass && slot.typeFile) {
        auto* tables = static_cast<FileTables*>(const_cast<void*>(slot.typeFile));
        slot.typeClass = resolveClass(*tables, slot.typeName, tables->domain);
        // Resolving the class can throw or abort, and the store then fails.
        if (throwing_ || aborted_) return false;
    }
    // A type no class answers to (not yet defined) lets values pass.
    if (!slot.typeClass) return true;
    return coerceTo(slot.typeClass, v);
}

// Decides whether an exception handler whose type is typeName catches the thrown value; type name
// 0 catches everything.
bool Machine::catches(FileTables& tables, uint32_t typeName, const Value& thrown) {
    if (typeName == 0) return true;
    const ClassObject* type = resolveClass(tables, typeName, tables.domain);
    if (!type) {
        // A handler type no class answers to catches nothing; `*` and Object catch all.
        const std::string& name = names_.text(tables.multinames[typeName].name);
        return name == "*";
    }
    // The Object check runs before isOfType, so a thrown null or undefined is caught only by
    // untyped, `*` or Object handlers.
    return type == objectClass_ || isOfType(thrown, type);
}

// ---------------------------------------------------------------- conversions

Value Machine::toPrimitive(const Value& v) {
    // Primitives pass through unchanged; any object becomes its string form, so arithmetic and
    // comparison on objects work on their text.
    if (!v.isObject()) return v;
    return newString(toString(v));
}

std::string Machine::toString(const Value& v) {
    if (!v.isObject()) return primitiveToString(v);
    ScriptObject* o = v.object;
    switch (o->kind()) {
        case ObjectKind::Array: {
            // An array inside itself prints as empty there, as does one nested too deep.
            constexpr size_t kMaxNesting = 64;
            // joining_ holds the arrays currently being printed and serves both as a cycle check
            // and as a depth limit of 64; an array a printed with a[1] = a gives "x," for [x, a].
            if (joining_.size() >= kMaxNesting || std::find(joining_.begin(), joining_.end(), o) != joining_.end())
                return "";
            joining_.push_back(o);
            auto* a = static_cast<ArrayObject*>(o);
            std::string out;
            // Printing stops early on abort or once the text passes stringFits; null and undefined
            // elements print as empty, so [1, null, 2] gives "1,,2".
            for (size_t i = 0; i < a->elements.size() && !aborted_; ++i) {
                if (i) out += ',';
                if (!a->elements[i].isNullish()) out += toString(a->elements[i]);
                if (!stringFits(out.size())) break;
            }
            // The array is popped right after its loop, so a later sibling that holds the same
            // array still prints it in full.
            joining_.pop_back();
            return out;
        }
        case ObjectKind::Error:
        case ObjectKind::Plain: {
            // A toString the script defined (a method of its class, or a
            // dynamic property) decides; the built-in forms otherwise.
            Value method;
            // Only a script Function counts as a user-defined toString; a native one falls through
            // to the built-in forms below. A call that fails, or returns an object, yields "".
            if (getPropertyNow(v, "toString", method) && method.isObject() && method.object->kind() == ObjectKind::Function) {
                Value text;
                if (callNow(method, v, nullptr, 0, text)) return text.isObject() ? "" : toString(text);
                return "";
            }
            if (o->kind() == ObjectKind::Error) {
                Value name, message;
                getPropertyNow(v, "name", name);
                getPropertyNow(v, "message", message);
                const std::string m = toString(message);
                // An Error prints "name: message", or just the name when the message is empty.
                return m.empty() ? toString(name) : toString(name) + ": " + m;
            }
            const ClassObject* c = classOf(v);
            // Only the local class name is used, without its namespace.
            return "[object " + (c ? names_.text(c->name) : std::string("Object")) + "]";
        }
        case ObjectKind::Function:
        case ObjectKind::NativeFunction: return "function Function() {}";
        case ObjectKind::Class: return "[class " + names_.text(static_cast<ClassObject*>(o)->name) + "]";
        case ObjectKind::Namespace: return names_.text(names_.nsEntry(static_cast<NamespaceObject*>(o)->ns).uri);
    }
    return "";
}

double Machine::toNumber(const Value& v) {
    if (!v.isObject()) return primitiveToNumber(v);
    // Objects convert through their string form, using the same toString as printing.
    return stringToNumber(toString(v));
}

int32_t Machine::toInt32(const Value& v) {
    // An Int returns directly, without a round trip through double.
    if (v.kind == ValueKind::Int) return v.i;
    return doubleToInt32(toNumber(v));
}

// The cast keeps the int32 bits, so toInt32 giving -1 yields 4294967295.
uint32_t Machine::toUInt32(const Value& v) { return static_cast<uint32_t>(toInt32(v)); }

Value Machine::add(const Value& a, const Value& b) {
    // The sum is taken in 64 bits so two ints cannot overflow: 2147483647 + 1 is 2147483648,
    // exactly as a double.
    if (a.kind == ValueKind::Int && b.kind == ValueKind::Int)
        return Value::fromNumberNarrowed(double(int64_t(a.i) + int64_t(b.i)));
    const Value pa = toPrimitive(a), pb = toPrimitive(b);
    // Objects have already become strings in toPrimitive, so [1] + 1 concatenates to "11".
    if (pa.isString() || pb.isString()) {
        std::string s = toString(pa);
        const std::string right = toString(pb);
        // A result over the string size limit returns a default Value, and no text is joined.
        if (!stringFits(s.size() + right.size())) return Value();
        s += right;
        return newString(std::move(s));
    }
    return Value::fromNumberNarrowed(primitiveToNumber(pa) + primitiveToNumber(pb));
}

bool Machine::strictEquals(const Value& a, const Value& b) {
    // Numbers compare by value across Int, UInt and Number, so int 1 === 1.0; NaN never equals
    // itself.
    if (a.isNumeric() && b.isNumeric()) return primitiveToNumber(a) == primitiveToNumber(b);
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case ValueKind::Undefined:
        case ValueKind::Null: return true;
        case ValueKind::Boolean: return a.boolean == b.boolean;
        // Strings compare by text, not by the identity of their objects.
        case ValueKind::String: return a.string->text == b.string->text;
        case ValueKind::Object: return a.object == b.object;
        default: return false;
    }
}

bool Machine::looseEquals(const Value& a, const Value& b) {
    if (a.isNumeric() && b.isNumeric()) return primitiveToNumber(a) == primitiveToNumber(b);
    // null == undefined is true; either one against anything else is false.
    if (a.isNullish() && b.isNullish()) return true;
    if (a.isNullish() || b.isNullish()) return false;
    if (a.kind == b.kind) {
        switch (a.kind) {
            case ValueKind::Boolean: return a.boolean == b.boolean;
            case ValueKind::String: return a.string->text == b.string->text;
            case ValueKind::Object: return a.object == b.object;
            default: return false;
        }
    }
    if (a.isObject() || b.isObject()) {
        // Two distinct objects are never equal even when their strings match; an object against a
        // primitive compares its string form, so [1] == "1" is true.
        if (a.isObject() && b.isObject()) return false;
        return looseEquals(toPrimitive(a), toPrimitive(b));
    }
    // Mixed primitives are compared as numbers.
    return primitiveToNumber(a) == primitiveToNumber(b);  // string, boolean and number mixed
}

// Returns nullopt when either side is NaN, which lets callers make both a < b and a >= b false.
std::optional<bool> Machine::lessThan(const Value& a, const Value& b) {
    if (a.kind == ValueKind::Int && b.kind == ValueKind::Int) return a.i < b.i;
    const Value pa = toPrimitive(a), pb = toPrimitive(b);
    // UTF-8 byte order is code point order (UTF-16 unit order differs only
    // for characters above U+FFFF against U+E000..U+FFFF).
    if (pa.isString() && pb.isString()) return pa.string->text < pb.string->text;
    const double x = primitiveToNumber(pa), y = primitiveToNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    return x < y;
}

std::string Machine::typeOf(const Value& v) {
    switch (v.kind) {
        case ValueKind::Undefined: return "undefined";
        // typeof null is "object".
        case ValueKind::Null: return "object";
        case ValueKind::Boolean: return "boolean";
        case ValueKind::Int:
        case ValueKind::UInt:
        case ValueKind::Number: return "number";
        case ValueKind::String: return "string";
        // Script and native functions report "function"; every other object reports "object".
        case ValueKind::Object: return v.object->isCallable() ? "function" : "object";
    }
    return "undefined";
}

std::string Machine::takeFailure() {
    // An abort returns its message and leaves the throw state untouched.
    if (aborted_) return abortMessage_;
    const Value thrown = pendingThrow_;
    // The pending throw is cleared before toString runs, since that conversion can call into
    // script.
    throwing_ = false;
    pendingThrow_ = Value();
    const std::string text = toString(thrown);
    if (hostDepth_ > 1) throwValue(thrown);  // a nested run: the error goes on to the code that called in
    else if (diagnostics_) diagnostics_(text);
    return "uncaught " + text;
}

}  // namespace swf::avm2
