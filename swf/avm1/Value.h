#pragma once
// A script value: undefined, null, boolean, number, string or object, in 16
// bytes (a type word and a payload word). Strings and objects are cells owned
// by the VM's heap, so a Value is trivially copyable and numbers never allocate.

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace swf::avm1 {

struct String;
struct Object;

enum class ValueType : uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
public:
    constexpr Value() : tag_(static_cast<uint64_t>(ValueType::Undefined)), number_(0) {}

    static constexpr Value undefined() { return Value(); }
    static constexpr Value null() { Value v; v.tag_ = static_cast<uint64_t>(ValueType::Null); return v; }
    static constexpr Value boolean(bool b) {
        Value v;
        v.tag_ = static_cast<uint64_t>(ValueType::Boolean);
        v.bits_ = b;
        return v;
    }
    static constexpr Value number(double d) {
        Value v;
        v.tag_ = static_cast<uint64_t>(ValueType::Number);
        v.number_ = d;
        return v;
    }
    static Value string(String* s) {
        Value v;
        v.tag_ = static_cast<uint64_t>(ValueType::String);
        v.string_ = s;
        return v;
    }
    static Value object(Object* o) {
        if (!o) return null();
        Value v; v.tag_ = static_cast<uint64_t>(ValueType::Object); v.object_ = o; return v;
    }

    ValueType type() const { return static_cast<ValueType>(tag_); }
    bool isUndefined() const { return tag_ == static_cast<uint64_t>(ValueType::Undefined); }
    bool isNull() const { return tag_ == static_cast<uint64_t>(ValueType::Null); }
    bool isNullish() const { return tag_ <= static_cast<uint64_t>(ValueType::Null); }
    bool isBoolean() const { return tag_ == static_cast<uint64_t>(ValueType::Boolean); }
    bool isNumber() const { return tag_ == static_cast<uint64_t>(ValueType::Number); }
    bool isString() const { return tag_ == static_cast<uint64_t>(ValueType::String); }
    bool isObject() const { return tag_ == static_cast<uint64_t>(ValueType::Object); }

    bool asBoolean() const { return bits_ != 0; }
    double asNumber() const { return number_; }
    String* asString() const { return string_; }
    Object* asObject() const { return object_; }

    // Copies the type and the payload as two word moves. Hot interpreter paths use
    // it for values written a moment ago, word by word: one 16-byte load of two
    // 8-byte stores cannot be served from the store buffer and waits for the cache.
    static void copy(Value& to, const Value& from) {
        uint64_t tag = from.tag_, payload;
        std::memcpy(&payload, &from.bits_, sizeof payload);
#if defined(__GNUC__)
        __asm__("" : "+r"(tag));  // keeps the compiler from fusing the two moves into one wide one
#endif
        to.tag_ = tag;
        std::memcpy(&to.bits_, &payload, sizeof payload);
    }

private:
    // The type fills a whole word, so every field is stored and loaded 8 bytes at a time.
    uint64_t tag_;
    union {
        uint64_t bits_;  // a boolean
        double number_;
        String* string_;
        Object* object_;
    };
};

static_assert(sizeof(Value) <= 16);
static_assert(sizeof(double) >= sizeof(String*));
static_assert(std::is_trivially_copyable_v<Value>);

}  // namespace swf::avm1
