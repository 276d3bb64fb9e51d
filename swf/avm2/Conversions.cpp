/*
 * Implements the ECMAScript-style conversions between the machine's primitive Values and numbers,
 * booleans and strings. numberToString formats a double from the shortest round-trip digits given
 * by std::to_chars. stringToNumber accepts only hex or decimal literals surrounded by white space.
 * doubleToInt32 wraps modulo 2^32. The primitive* functions switch on ValueKind and reach a
 * string's text through its StringCell.
 */
#include "swf/avm2/Conversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "swf/avm2/Heap.h"

namespace swf::avm2 {

std::string numberToString(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // This test is also true for -0, which prints as "0".
    if (d == 0) return "0";
    // The shortest digits that read back as d, and the decimal exponent.
    char buf[64];
    // Scientific form with no precision gives the shortest digits that read back exactly. Example:
    // 123.45 gives "1.2345e+02".
    const auto result = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<size_t>(result.ptr - buf));
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    // Example: "1.2345e+02" gives digits "12345" and exponent 2, so k = 5 and n = 3.
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;  // the decimal point sits after n digits
    std::string out = d < 0 ? "-" : "";
    // Integers up to 21 digits print whole. Example: 100 gives digits "1" and n = 3, so the output
    // is "1" followed by two zeros.
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<size_t>(n));
        out += '.';
        out += digits.substr(static_cast<size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-n), '0');
        out += digits;
    } else {
        out += digits[0];
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

double stringToNumber(std::string_view s) {
    size_t begin = 0, end = s.size();
    while (begin < end && isSpace(s[begin])) ++begin;
    while (end > begin && isSpace(s[end - 1])) --end;
    s = s.substr(begin, end - begin);
    // A string that is empty or only white space converts to 0, not NaN.
    if (s.empty()) return 0;
    // Hex is tested before any sign is removed, so "-0x10" goes on as decimal and fails at the 'x'
    // with NaN. "0x" alone is too short to count as hex and also gives NaN.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double value = 0;
        for (char c : s.substr(2)) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else return std::numeric_limits<double>::quiet_NaN();
            // Accumulates in a double, so very long hex strings lose precision instead of
            // wrapping.
            value = value * 16 + digit;
        }
        return value;
    }
    std::string_view body = s;
    bool negative = false;
    if (body[0] == '+' || body[0] == '-') {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    // Only the exact word "Infinity" after an optional sign is accepted; "inf" gives NaN.
    if (body == "Infinity") return negative ? -INFINITY : INFINITY;
    // Only a decimal literal: digits, an optional point and fraction, an optional exponent.
    size_t i = 0;
    bool digits = false;
    while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, digits = true;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i, digits = true;
    }
    // A lone point or sign has no digit and is NaN, while ".5" and "5." are accepted.
    if (!digits) return std::numeric_limits<double>::quiet_NaN();
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
        const size_t expStart = i;
        while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
        // An 'e' with no digits after it, as in "1e" or "1e+", makes the string NaN.
        if (i == expStart) return std::numeric_limits<double>::quiet_NaN();
    }
    if (i != body.size()) return std::numeric_limits<double>::quiet_NaN();
    // The text is already checked, and the sign was removed from it, so "-0" gives -0 through the
    // negation.
    const double value = std::strtod(std::string(body).c_str(), nullptr);
    return negative ? -value : value;
}

int32_t doubleToInt32(double d) {
    if (!std::isfinite(d)) return 0;
    // Within the int32 range the cast truncates toward zero: -2.7 gives -2.
    if (d >= -2147483648.0 && d <= 2147483647.0) return static_cast<int32_t>(d);
    // Modulo 2^32 of the integer part, then into the signed range.
    const double m = std::fmod(std::trunc(d), 4294967296.0);
    // fmod keeps the sign of d, so negative remainders move up by 2^32. Example: -3e9 gives
    // 1294967296, and 3e9 gives 3000000000 as a uint32, which is -1294967296 as an int32.
    const double wrapped = m < 0 ? m + 4294967296.0 : m;
    return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

double primitiveToNumber(const Value& v) {
    switch (v.kind) {
        case ValueKind::Undefined: return std::numeric_limits<double>::quiet_NaN();
        // null counts as 0 and undefined as NaN.
        case ValueKind::Null: return 0;
        case ValueKind::Boolean: return v.boolean ? 1 : 0;
        case ValueKind::Int: return v.i;
        case ValueKind::UInt: return v.u;
        case ValueKind::Number: return v.number;
        case ValueKind::String: return stringToNumber(v.string->text);
        case ValueKind::Object: return std::numeric_limits<double>::quiet_NaN();
    }
    return 0;
}

bool toBoolean(const Value& v) {
    switch (v.kind) {
        case ValueKind::Undefined:
        case ValueKind::Null: return false;
        case ValueKind::Boolean: return v.boolean;
        case ValueKind::Int: return v.i != 0;
        case ValueKind::UInt: return v.u != 0;
        // NaN and both zeros are false.
        case ValueKind::Number: return v.number != 0 && !std::isnan(v.number);
        case ValueKind::String: return !v.string->text.empty();
        case ValueKind::Object: return true;
    }
    return false;
}

std::string primitiveToString(const Value& v) {
    switch (v.kind) {
        case ValueKind::Undefined: return "undefined";
        case ValueKind::Null: return "null";
        case ValueKind::Boolean: return v.boolean ? "true" : "false";
        case ValueKind::Int: return std::to_string(v.i);
        case ValueKind::UInt: return std::to_string(v.u);
        case ValueKind::Number: return numberToString(v.number);
        case ValueKind::String: return v.string->text;
        case ValueKind::Object: return "";
    }
    return "";
}

}  // namespace swf::avm2
