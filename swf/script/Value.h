/*
 * Holds a script value as a one-byte type tag beside a union of bool, double and two pointers. The
 * static_asserts keep it at most 16 bytes and trivially copyable. Factory functions set the tag
 * and the matching member, and the type tests read only the tag.
 */
#pragma once
// A script value: undefined, null, boolean, number, string or object, in 16
// bytes. Strings and objects are cells owned by the VM's heap, so a Value is
// trivially copyable and numbers never allocate.

#include <cstdint>
#include <type_traits>

namespace swf::script {

struct String;
struct Object;

enum class ValueType : uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
public:
    // Zeroing number_ gives the union payload a defined value in a default Value.
    constexpr Value() : type_(ValueType::Undefined), number_(0) {}

    static constexpr Value undefined() { return Value(); }
    static constexpr Value null() { Value v; v.type_ = ValueType::Null; return v; }
    static constexpr Value boolean(bool b) { Value v; v.type_ = ValueType::Boolean; v.bool_ = b; return v; }
    static constexpr Value number(double d) { Value v; v.type_ = ValueType::Number; v.number_ = d; return v; }
    static Value string(String* s) { Value v; v.type_ = ValueType::String; v.string_ = s; return v; }
    static Value object(Object* o) {
        // A null pointer becomes the null value, so an Object-typed value never holds a null
        // pointer.
        if (!o) return null();
        Value v; v.type_ = ValueType::Object; v.object_ = o; return v;
    }

    ValueType type() const { return type_; }
    bool isUndefined() const { return type_ == ValueType::Undefined; }
    bool isNull() const { return type_ == ValueType::Null; }
    // Relies on Undefined and Null coming first in ValueType.
    bool isNullish() const { return type_ <= ValueType::Null; }
    bool isBoolean() const { return type_ == ValueType::Boolean; }
    bool isNumber() const { return type_ == ValueType::Number; }
    bool isString() const { return type_ == ValueType::String; }
    bool isObject() const { return type_ == ValueType::Object; }

    // The accessors do not check the tag, so test the type first.
    bool asBoolean() const { return bool_; }
    double asNumber() const { return number_; }
    String* asString() const { return string_; }
    Object* asObject() const { return object_; }

private:
    ValueType type_;
    union {
        bool bool_;
        double number_;
        String* string_;
        Object* object_;
    };
};

static_assert(sizeof(Value) <= 16);
static_assert(std::is_trivially_copyable_v<Value>);

}  // namespace swf::script
