#pragma once
// The AS3 conversions of primitive values, as ECMAScript defines them for the
// types the two languages share: numbers print in the shortest form that reads
// back exactly, strings parse as numeric literals with white space around,
// int and uint wrap modulo 2^32. Objects are turned into primitives by the
// machine first.

#include <cstdint>
#include <string>
#include <string_view>

#include "swf/avm2/Value.h"

namespace swf::avm2 {

std::string numberToString(double d);
double stringToNumber(std::string_view s);
int32_t doubleToInt32(double d);
inline uint32_t doubleToUInt32(double d) { return static_cast<uint32_t>(doubleToInt32(d)); }

// Of a primitive value (an object gives NaN, true, or an empty string: the
// machine converts objects before it asks).
double primitiveToNumber(const Value& v);
bool toBoolean(const Value& v);
std::string primitiveToString(const Value& v);
inline int32_t primitiveToInt32(const Value& v) {
    return v.kind == ValueKind::Int ? v.i : v.kind == ValueKind::UInt ? int32_t(v.u) : doubleToInt32(primitiveToNumber(v));
}
inline uint32_t primitiveToUInt32(const Value& v) { return static_cast<uint32_t>(primitiveToInt32(v)); }

}  // namespace swf::avm2
