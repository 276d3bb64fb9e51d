#pragma once
// The conversion rules between primitive values, by SWF version, in one place.
// Objects are converted to primitives by the VM first (valueOf / toString).

#include <cstdint>
#include <string>
#include <string_view>

namespace swf::avm1 {

// Numbers print with 15 significant digits; exponent form below 1e-4 and from 1e15
// ("1e+21", "1.5e-7"); NaN, Infinity, -Infinity; -0 prints as 0.
std::u16string numberToString(double d);
std::u16string numberToString(double d, int radix);  // Number.toString(radix), 2..36

// A whole string as a number (leading and trailing white space allowed, 0x hex);
// NaN when not a number. The empty string is 0 below SWF 7.
double stringToNumber(std::u16string_view s, int version);
// The SWF 4 arithmetic actions read strings that are not numbers as 0.
double stringToNumberSwf4(std::u16string_view s);
// Below SWF 7 a string is true when it is a non-zero number; from 7 when non-empty.
bool stringToBoolean(std::u16string_view s, int version);
bool numberToBoolean(double d);

double parseFloatPrefix(std::u16string_view s);
double parseIntPrefix(std::u16string_view s, int radix);  // radix 0: automatic

int32_t toInt32(double d);
uint32_t toUint32(double d);
double toInteger(double d);  // truncation towards zero; NaN becomes 0

// Byte code strings: UTF-8 from SWF 6, Windows-1252 before.
std::u16string decodeText(std::string_view bytes, int version);
std::u16string fromUtf8(std::string_view s);
std::string toUtf8(std::u16string_view s);
std::u16string fromAscii(std::string_view s);

bool isWhiteSpace(char16_t c);

}  // namespace swf::avm1
