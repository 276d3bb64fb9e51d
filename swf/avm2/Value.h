#pragma once
// A script value: a kind word and a payload word. Strings and objects live on
// the machine's heap (see Heap.h) and are reached by pointer.

#include <cmath>
#include <cstdint>

namespace swf::avm2 {

class StringCell;
class ScriptObject;

enum class ValueKind : uint8_t { Undefined, Null, Boolean, Int, UInt, Number, String, Object };

struct Value {
    ValueKind kind = ValueKind::Undefined;
    union {
        bool boolean;
        int32_t i;
        uint32_t u;
        double number;
        StringCell* string;
        ScriptObject* object;
    };

    Value() : number(0) {}
    static Value undefined() { return Value(); }
    static Value null() {
        Value v;
        v.kind = ValueKind::Null;
        return v;
    }
    static Value fromBool(bool b) {
        Value v;
        v.kind = ValueKind::Boolean;
        v.boolean = b;
        return v;
    }
    static Value fromInt(int32_t x) {
        Value v;
        v.kind = ValueKind::Int;
        v.i = x;
        return v;
    }
    static Value fromUInt(uint32_t x) {
        Value v;
        v.kind = ValueKind::UInt;
        v.u = x;
        return v;
    }
    static Value fromNumber(double d) {
        Value v;
        v.kind = ValueKind::Number;
        v.number = d;
        return v;
    }
    // A number kept as int when it is one exactly (not -0), as results of
    // arithmetic are, so later integer operations take the fast path.
    static Value fromNumberNarrowed(double d) {
        if (d >= -2147483648.0 && d <= 2147483647.0) {
            const int32_t i = static_cast<int32_t>(d);
            if (static_cast<double>(i) == d && !(i == 0 && std::signbit(d))) return fromInt(i);
        }
        return fromNumber(d);
    }
    static Value fromString(StringCell* s) {
        Value v;
        v.kind = ValueKind::String;
        v.string = s;
        return v;
    }
    static Value fromObject(ScriptObject* o) {
        Value v;
        v.kind = ValueKind::Object;
        v.object = o;
        return v;
    }

    bool isUndefined() const { return kind == ValueKind::Undefined; }
    bool isNull() const { return kind == ValueKind::Null; }
    bool isNullish() const { return kind == ValueKind::Undefined || kind == ValueKind::Null; }
    bool isNumeric() const { return kind == ValueKind::Int || kind == ValueKind::UInt || kind == ValueKind::Number; }
    bool isString() const { return kind == ValueKind::String; }
    bool isObject() const { return kind == ValueKind::Object; }
};

}  // namespace swf::avm2
