/*
 * Converts between numbers, strings and booleans under the SWF version rules, and transcodes text
 * between UTF-8, UTF-16, Windows-1252 and single bytes. scanDecimal is shared by the whole-string
 * parser and the prefix parser. The whole-string parser rejects any text left after the number,
 * while the prefix parser ignores it. Number printing works from a 15-significant-digit snprintf
 * rendering that is then re-laid out in plain or exponent form. No function keeps state, so calls
 * may come in any order.
 */
#include "swf/avm1/Conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace swf::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Windows-1252 bytes 0x80..0x9F; undefined positions map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns 0..35 for digits and letters of either case, and 99 for anything else. 99 is not below
// any radix up to 36, so callers reject it with one test against the radix. Example: 'f' is 15,
// 'G' is 16, '#' is 99.
int digitValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Each byte becomes the char16_t of its unsigned value. In this file it only receives the ASCII
// output of snprintf and to_string.
std::u16string widen(const char* s) {
    std::u16string out;
    while (*s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s++)));
    return out;
}

// Parses a decimal number at s[i..]; returns the end index, or i when none.
size_t scanDecimal(std::u16string_view s, size_t i, double& out) {
    // Collects just the matched sign, digits, point and exponent, so strtod never sees the
    // trailing text that follows the number.
    std::string ascii;
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ascii.push_back(static_cast<char>(s[i++]));
    bool digits = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ascii.push_back(static_cast<char>(s[i++])); digits = true; }
    if (i < s.size() && s[i] == '.') {
        ascii.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') { ascii.push_back(static_cast<char>(s[i++])); digits = true; }
    }
    // A lone sign or point such as "-", "." or "+." has no digits, so start is returned to signal
    // no match.
    if (!digits) return start;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(static_cast<char>(s[j++]));
        bool expDigits = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') { exp.push_back(static_cast<char>(s[j++])); expDigits = true; }
        // The exponent is taken only when it has digits. In "5e" or "5e+" the end index stops at
        // the 'e', so stringToNumber rejects "5e" while parseFloatPrefix reads 5.
        if (expDigits) { ascii += exp; i = j; }
    }
    out = std::strtod(ascii.c_str(), nullptr);
    return i;
}

}  // namespace

bool isWhiteSpace(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0xA0;
}

std::u16string numberToString(double d) {
    if (std::isnan(d)) return u"NaN";
    if (std::isinf(d)) return d > 0 ? u"Infinity" : u"-Infinity";
    if (d == 0) return u"0";
    // Integers that fit print exactly without going through the exponent form.
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) {
        char buf[32];
        // With no fraction, %.0f prints the integer digit for digit. Below 1e15 that is at most 15
        // digits, e.g. 123456789012345.
        std::snprintf(buf, sizeof buf, "%.0f", d);
        return widen(buf);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", d);  // d.dddddddddddddde[+-]xx: 15 significant digits
    std::string s(buf);
    size_t ePos = s.find('e');
    // Example: 0.000123 prints as "1.23000000000000e-04". That gives exponent -4, and digits "123"
    // once the point and trailing zeros are stripped; the sign is removed here and re-added
    // through out.
    int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string mantissa = s.substr(0, ePos);
    bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa) if (c != '.') digits.push_back(c);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    // For 0.000123, exponent -4 is not below -4, so it takes the next branch and prints "0.000123"
    // (three zeros after "0."). 1.5e-7 has exponent -7 and prints "1.5e-7".
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) { out += '.'; out += digits.substr(1); }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        size_t intLen = static_cast<size_t>(exponent) + 1;
        // When rounding to 15 digits drops the whole fraction, no point is printed. Example:
        // 123456789012345.6 gives digits "123456789012346" with intLen 15, and zeros pad the
        // result if trailing zeros were stripped.
        if (digits.size() <= intLen) {
            out += digits;
            out.append(intLen - digits.size(), '0');
        } else {
            // Example: 123.456 has exponent 2 and intLen 3, so it prints "123", ".", "456".
            out += digits.substr(0, intLen);
            out += '.';
            out += digits.substr(intLen);
        }
    }
    return widen(out.c_str());
}

std::u16string numberToString(double d, int radix) {
    if (radix < 2 || radix > 36 || radix == 10) return numberToString(d);
    if (std::isnan(d)) return u"NaN";
    if (std::isinf(d)) return d > 0 ? u"Infinity" : u"-Infinity";
    // The player prints the integer part of the number as a 32-bit integer.
    int32_t i = toInt32(d);
    bool negative = i < 0;
    // Taking the magnitude in uint32_t keeps -2147483648 representable as 2147483648, where
    // negating an int32_t would overflow. Example: 255.9 in radix 16 prints "ff".
    uint32_t u = negative ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
    std::u16string out;
    // Digits come out least significant first and are inserted at the front. The do-while prints
    // "0" for zero.
    do {
        out.insert(out.begin(), static_cast<char16_t>("0123456789abcdefghijklmnopqrstuvwxyz"[u % radix]));
        u /= static_cast<uint32_t>(radix);
    } while (u);
    if (negative) out.insert(out.begin(), u'-');
    return out;
}

double stringToNumber(std::u16string_view s, int version) {
    size_t b = 0, e = s.size();
    while (b < e && isWhiteSpace(s[b])) ++b;
    while (e > b && isWhiteSpace(s[e - 1])) --e;
    std::u16string_view t = s.substr(b, e - b);
    // White space here includes U+00A0.
    if (t.empty()) return version < 7 ? 0.0 : kNaN;
    // The hex form takes no sign and no fraction. "0x" alone (size 2) falls through to the decimal
    // scan, stops at 'x' and gives NaN. Example: " 0x1F " is 31, "0x1G" is NaN.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        double v = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            int dv = digitValue(t[i]);
            if (dv >= 16) return kNaN;
            v = v * 16 + dv;
        }
        return v;
    }
    double v = 0;
    size_t end = scanDecimal(t, 0, v);
    // end 0 means no digits; an end short of the size means trailing text, e.g. "12px" stops at 2
    // and gives NaN.
    if (end == 0 || end != t.size()) return kNaN;
    return v;
}

double stringToNumberSwf4(std::u16string_view s) {
    double v = stringToNumber(s, 4);
    // Example: "abc" and "" both become 0.
    return std::isnan(v) ? 0.0 : v;
}

bool numberToBoolean(double d) { return !std::isnan(d) && d != 0; }

bool stringToBoolean(std::u16string_view s, int version) {
    // From version 7, "0" is true. Below it, "0" and "abc" (NaN) are false and " 1 " is true.
    if (version >= 7) return !s.empty();
    return numberToBoolean(stringToNumber(s, version));
}

// Only leading white space is skipped, and parsing stops where scanDecimal stops. So "3.5kg" is
// 3.5 and "kg" is NaN; there is no hex form.
double parseFloatPrefix(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && isWhiteSpace(s[i])) ++i;
    double v = 0;
    size_t end = scanDecimal(s, i, v);
    return end == i ? kNaN : v;
}

double parseIntPrefix(std::u16string_view s, int radix) {
    size_t i = 0;
    while (i < s.size() && isWhiteSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (radix == 0) {
        radix = 10;
        // Example: with radix 0, "0x1A" is 26 and "017" is 15. A lone "0" has no following
        // character and stays decimal.
        if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) { radix = 16; i += 2; }
        else if (i + 1 < s.size() && s[i] == '0') radix = 8;  // leading zero reads as octal
    } else if (radix == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
    }
    // Checked after the prefix step, so an explicit radix outside 2..36 gives NaN.
    if (radix < 2 || radix > 36) return kNaN;
    double v = 0;
    bool any = false;
    for (; i < s.size(); ++i) {
        int dv = digitValue(s[i]);
        // Digits accumulate in a double up to the first character not below the radix, so "12abc"
        // in radix 10 is 12.
        if (dv >= radix) break;
        v = v * radix + dv;
        any = true;
    }
    if (!any) return kNaN;
    return negative ? -v : v;
}

int32_t toInt32(double d) {
    // Truncates, wraps modulo 2^32, then reads the bits as signed. Example: 4294967295.7 becomes
    // -1, and -1.5 truncates to -1, adds 2^32 and stays -1.
    if (!std::isfinite(d)) return 0;
    double t = std::fmod(std::trunc(d), 4294967296.0);
    if (t < 0) t += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(t));
}

// Same wrapping, read unsigned: -1 becomes 4294967295.
uint32_t toUint32(double d) { return static_cast<uint32_t>(toInt32(d)); }

double toInteger(double d) {
    if (std::isnan(d)) return 0;
    return std::trunc(d);
}

std::u16string fromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        // The lead byte's high bits pick the sequence length. A stray continuation byte or a byte
        // from 0xF8 up sets len 0 and becomes one U+FFFD.
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) { len = 2; cp = c & 0x1F; }
        else if ((c >> 4) == 14) { len = 3; cp = c & 0x0F; }
        else if ((c >> 3) == 30) { len = 4; cp = c & 0x07; }
        else len = 0;
        if (len > 1) {
            bool ok = i + len <= s.size();
            for (size_t k = 1; ok && k < len; ++k) {
                auto cc = static_cast<unsigned char>(s[i + k]);
                if ((cc >> 6) != 2) ok = false;
                else cp = (cp << 6) | (cc & 0x3F);
            }
            // A truncated sequence or a bad continuation byte consumes only the lead byte, so the
            // bytes after it are decoded again on their own.
            if (!ok) { cp = 0xFFFD; len = 1; }
        } else if (len == 0) {
            len = 1;
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            // Four-byte leads can encode values up to 0x1FFFFF; anything above 0x10FFFF becomes
            // U+FFFD.
            out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // Only a high surrogate followed by a low one is combined; an unpaired surrogate is
        // written as a three-byte sequence. Example: U+D83D U+DE00 gives 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string fromAscii(std::string_view s) {
    std::u16string out(s.size(), u'\0');
    // Bytes above 0x7F keep their value (U+0080..U+00FF), unlike decodeText below version 6.
    for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char16_t>(static_cast<unsigned char>(s[i]));
    return out;
}

std::u16string decodeText(std::string_view bytes, int version) {
    if (version >= 6) return fromUtf8(bytes);
    std::u16string out(bytes.size(), u'\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // One char16_t per byte; only 0x80..0x9F go through the table.
        out[i] = (c >= 0x80 && c < 0xA0) ? kCp1252High[c - 0x80] : static_cast<char16_t>(c);
    }
    return out;
}

}  // namespace swf::avm1
