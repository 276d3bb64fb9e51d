// String: methods on UTF-16 code units.

#include <algorithm>
#include <cmath>

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// For a String wrapper object, the primitive it holds is read directly instead of being converted
// with toText.
std::u16string text(Vm& vm, Value self) {
    if (self.isObject() && self.asObject()->kind == ObjectKind::String)
        return static_cast<PrimitiveObject*>(self.asObject())->value.asString()->text;
    return vm.toText(self);
}

Value make(Vm& vm, std::u16string s) { return Value::string(vm.newString(std::move(s))); }

// String(x) called as a function answers a primitive; with no arguments it answers the empty
// string.
Value stringCall(Vm& vm, Value, std::span<const Value> args) {
    return args.empty() ? make(vm, u"") : Value::string(vm.toString(args[0]));
}

// new String(x) converts x the same way and then wraps the primitive in an object.
Value stringConstruct(Vm& vm, Value, std::span<const Value> args) {
    return Value::object(vm.toObject(stringCall(vm, Value(), args)));
}

Value stringProtoToString(Vm& vm, Value self, std::span<const Value>) { return make(vm, text(vm, self)); }

Value charAt(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    double i = std::trunc(argNumber(vm, args, 0, 0));
    // The negated range test also rejects NaN, so on "abcd" both charAt(-1) and charAt(NaN) give
    // "", while charAt(2.9) gives "c".
    if (!(i >= 0 && i < static_cast<double>(s.size()))) return make(vm, u"");
    return make(vm, s.substr(static_cast<size_t>(i), 1));
}

Value charCodeAt(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    double i = std::trunc(argNumber(vm, args, 0, 0));
    // An out-of-range or NaN index answers NaN, not an empty value.
    if (!(i >= 0 && i < static_cast<double>(s.size()))) return Value::number(std::nan(""));
    return Value::number(s[static_cast<size_t>(i)]);
}

Value concat(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    for (const Value& v : args) {
        s += vm.toText(v);
        // The size is checked after each argument, so a runaway concat stops as soon as it passes
        // the string limit.
        vm.checkString(s.size());
    }
    return make(vm, std::move(s));
}

Value indexOf(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self), needle = vm.toText(arg(args, 0));
    // Negative starts count as 0. A start past the end answers -1 even for an empty needle:
    // "abc".indexOf("", 4) is -1, while "abc".indexOf("", 3) is 3.
    double from = std::max(0.0, std::trunc(argNumber(vm, args, 1, 0)));
    if (from > static_cast<double>(s.size())) return Value::number(-1);
    size_t r = s.find(needle, static_cast<size_t>(from));
    return Value::number(r == std::u16string::npos ? -1 : static_cast<double>(r));
}

Value lastIndexOf(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self), needle = vm.toText(arg(args, 0));
    // With no second argument the search starts from the end, so the last occurrence anywhere is
    // found.
    double from = argNumber(vm, args, 1, static_cast<double>(s.size()));
    if (from < 0) return Value::number(-1);
    size_t r = s.rfind(needle, static_cast<size_t>(std::min(from, static_cast<double>(s.size()))));
    return Value::number(r == std::u16string::npos ? -1 : static_cast<double>(r));
}

// Shared by slice, substring and substr. With length 5: -2 becomes 3 when counted from the end and
// 0 otherwise, 9 becomes 5, and NaN becomes 0.
size_t clampIndex(double d, size_t len, bool negativeFromEnd) {
    if (std::isnan(d)) return 0;
    d = std::trunc(d);
    if (d < 0) d = negativeFromEnd ? std::max(0.0, static_cast<double>(len) + d) : 0;
    return static_cast<size_t>(std::min(d, static_cast<double>(len)));
}

Value slice(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    size_t b = clampIndex(argNumber(vm, args, 0, 0), s.size(), true);
    size_t e = clampIndex(argNumber(vm, args, 1, static_cast<double>(s.size())), s.size(), true);
    // An end at or before the start gives "", so slice(3, 1) is empty.
    return make(vm, e > b ? s.substr(b, e - b) : std::u16string());
}

Value substring(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    size_t b = clampIndex(argNumber(vm, args, 0, 0), s.size(), false);
    size_t e = clampIndex(argNumber(vm, args, 1, static_cast<double>(s.size())), s.size(), false);
    // substring swaps reversed bounds, so substring(4, 1) equals substring(1, 4).
    if (b > e) std::swap(b, e);
    return make(vm, s.substr(b, e - b));
}

Value substr(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    size_t b = clampIndex(argNumber(vm, args, 0, 0), s.size(), true);
    // By default the length is everything after the start. A zero, negative or NaN length gives
    // "". On "abcdef", substr(-3, 2) starts at 3 and gives "de".
    double n = argNumber(vm, args, 1, static_cast<double>(s.size() - b));
    if (!(n > 0)) return make(vm, u"");
    return make(vm, s.substr(b, static_cast<size_t>(std::min(n, static_cast<double>(s.size() - b)))));
}

Value split(Vm& vm, Value self, std::span<const Value> args) {
    std::u16string s = text(vm, self);
    ArrayObject* out = vm.newArray();
    Vm::TempRoot keep(vm, Value::object(out));
    // The default limit is 2^32 - 1, which in practice means no limit.
    double limit = argNumber(vm, args, 1, 4294967295.0);
    if (args.empty() || args[0].isUndefined()) {
        // With no separator, the result is a one-element array holding the whole string.
        out->items.push_back(make(vm, s));
        return Value::object(out);
    }
    std::u16string sep = vm.toText(args[0]);
    auto add = [&](std::u16string part) {
        // The limit is checked before each push, so limit 0 gives an empty array and
        // "a,b,c".split(",", 2) gives ["a","b"].
        if (static_cast<double>(out->items.size()) >= limit) return false;
        // Apart from the caller's limit, the script is stopped once the array passes the VM's
        // array length limit.
        if (out->items.size() >= vm.limits().maxArrayLength) vm.fail("Script stopped: an array grew past its length limit");
        out->items.push_back(make(vm, std::move(part)));
        return true;
    };
    if (sep.empty()) {
        // An empty separator splits into single UTF-16 code units, so a surrogate pair becomes two
        // elements.
        for (char16_t c : s) if (!add(std::u16string(1, c))) break;
        return Value::object(out);
    }
    size_t start = 0;
    while (true) {
        size_t at = s.find(sep, start);
        // The piece after the last separator is always added, subject to the limit, so "a,b,"
        // gives ["a","b",""].
        if (at == std::u16string::npos) { add(s.substr(start)); break; }
        if (!add(s.substr(start, at - start))) break;
        start = at + sep.size();
    }
    return Value::object(out);
}

Value toUpperCase(Vm& vm, Value self, std::span<const Value>) {
    std::u16string s = text(vm, self);
    for (char16_t& c : s) {
        // Changes only ASCII a–z and Latin-1 0xE0–0xFE, each moved down by 32. 0xF7 is skipped,
        // since it is not a letter; 0xFF is left alone, because its capital is not 32 away. Every
        // other character stays as it is.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
    }
    return make(vm, std::move(s));
}

Value toLowerCase(Vm& vm, Value self, std::span<const Value>) {
    std::u16string s = text(vm, self);
    for (char16_t& c : s) {
        // The mirror of toUpperCase over A–Z and 0xC0–0xDE, skipping 0xD7.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = static_cast<char16_t>(c + 32);
    }
    return make(vm, std::move(s));
}

Value fromCharCode(Vm& vm, Value, std::span<const Value> args) {
    std::u16string s;
    // Each argument becomes one code unit taken from its low 16 bits, so fromCharCode(65.9, 65601)
    // gives "AA".
    for (const Value& v : args) s.push_back(static_cast<char16_t>(vm.toInt32(v) & 0xFFFF));
    return make(vm, std::move(s));
}

}  // namespace

void registerStringClass(Vm& vm) {
    // The methods go on the VM's existing stringProto, where primitive strings find them too.
    Object* p = vm.stringProto;
    FunctionObject* ctor = vm.newNative(stringCall, p);
    // The separate constructor makes new String(x) return a wrapper object while String(x) returns
    // a primitive.
    ctor->constructor = stringConstruct;
    vm.defineNative(p, "toString", stringProtoToString);
    vm.defineNative(p, "valueOf", stringProtoToString);
    vm.defineNative(p, "charAt", charAt);
    vm.defineNative(p, "charCodeAt", charCodeAt);
    vm.defineNative(p, "concat", concat);
    vm.defineNative(p, "indexOf", indexOf);
    vm.defineNative(p, "lastIndexOf", lastIndexOf);
    vm.defineNative(p, "slice", slice);
    vm.defineNative(p, "substring", substring);
    vm.defineNative(p, "substr", substr);
    vm.defineNative(p, "split", split);
    vm.defineNative(p, "toUpperCase", toUpperCase);
    vm.defineNative(p, "toLowerCase", toLowerCase);
    vm.defineNative(ctor, "fromCharCode", fromCharCode);
    vm.define(vm.global, "String", Value::object(ctor));
}

}  // namespace swf::avm1
