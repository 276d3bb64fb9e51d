// Global functions: trace, escape, parseInt, ASSetPropFlags, intervals...

#include <cmath>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Past this many pending timers, setInterval and setTimeout return undefined and add nothing.
constexpr size_t kMaxTimers = 10000;

Value trace(Vm& vm, Value, std::span<const Value> args) {
    Value v = arg(args, 0);
    // An undefined value prints as "undefined" rather than through the general string conversion.
    vm.host().trace(v.isUndefined() ? std::string("undefined") : vm.toUtf8(v));
    return Value();
}

Value escape(Vm& vm, Value, std::span<const Value> args) {
    return Value::string(vm.newString(escapeText(vm.toText(arg(args, 0)))));
}

Value unescape(Vm& vm, Value, std::span<const Value> args) {
    return Value::string(vm.newString(unescapeText(vm.toText(arg(args, 0)))));
}

Value parseIntFn(Vm& vm, Value, std::span<const Value> args) {
    // A missing radix is passed as 0, which leaves the choice of base to parseIntPrefix.
    int radix = args.size() > 1 ? static_cast<int>(vm.toNumber(args[1])) : 0;
    return Value::number(parseIntPrefix(vm.toText(arg(args, 0)), radix));
}

Value parseFloatFn(Vm& vm, Value, std::span<const Value> args) {
    return Value::number(parseFloatPrefix(vm.toText(arg(args, 0))));
}

Value isNaNFn(Vm& vm, Value, std::span<const Value> args) {
    return Value::boolean(std::isnan(vm.toNumber(arg(args, 0))));
}

Value isFiniteFn(Vm& vm, Value, std::span<const Value> args) {
    return Value::boolean(std::isfinite(vm.toNumber(arg(args, 0))));
}

Value getTimer(Vm& vm, Value, std::span<const Value>) { return Value::number(std::floor(vm.host().timerMs())); }

Value getVersion(Vm& vm, Value, std::span<const Value>) { return vm.str("LNX 10,0,0,0"); }

// ASSetPropFlags(object, names, set, clear): names is an array, a comma list or null (all).
Value setPropFlags(Vm& vm, Value, std::span<const Value> args) {
    Object* o = thisObject(arg(args, 0));
    if (!o) return Value();
    // Only the script-settable bits of `set` and `clear` are taken, so a script cannot change the
    // other flags.
    auto set = static_cast<uint32_t>(vm.toInt32(arg(args, 2))) & kScriptSettableFlags;
    auto clear = static_cast<uint32_t>(vm.toInt32(arg(args, 3))) & kScriptSettableFlags;
    std::vector<String*> names;
    Value list = arg(args, 1);
    bool all = list.isNull() || list.isUndefined();
    if (ArrayObject* a = asArray(list)) {
        for (const Value& v : a->items) names.push_back(vm.key(vm.toString(v)));
    } else if (!all) {
        std::u16string text = vm.toText(list);
        size_t start = 0;
        // The loop runs up to and including the end, so the last name is added even without a
        // trailing comma. "a,b," yields "a", "b" and an empty name, and empty text yields one
        // empty name.
        while (start <= text.size()) {
            size_t comma = text.find(u',', start);
            if (comma == std::u16string::npos) comma = text.size();
            names.push_back(vm.atom(std::u16string_view(text).substr(start, comma - start)));
            start = comma + 1;
        }
    }
    for (Property& p : o->props.entries()) {
        // Entries without a key are skipped.
        if (!p.key) continue;
        bool chosen = all;
        for (String* n : names) if (n == p.key) chosen = true;
        if (!chosen) continue;
        uint32_t keep = p.flags & IsAccessor;
        // Clear is applied before set, so a bit in both ends up set. The accessor bit is carried
        // over unchanged, whatever `set` and `clear` hold.
        p.flags = (((p.flags & ~clear) | set) & kScriptSettableFlags) | keep;
    }
    return Value();
}

Value addTimer(Vm& vm, std::span<const Value> args, bool repeat) {
    if (vm.timers.size() >= kMaxTimers) return Value();
    Timer t;
    size_t next = 0;
    // There are two forms: (function, interval, args...) or (object, methodName, interval,
    // args...). `next` is the index of the interval. For example, setInterval(o, "tick", 50, x)
    // stores the method "tick", an interval of 50, and the argument x.
    if (asFunction(arg(args, 0))) {
        t.function = args[0];
        next = 1;
    } else if (args.size() >= 2 && args[0].isObject()) {
        t.object = args[0];
        t.method = vm.key(vm.toString(args[1]));
        next = 2;
    } else {
        return Value();
    }
    t.intervalMs = std::max(0.0, argNumber(vm, args, next, 0));
    if (std::isnan(t.intervalMs)) t.intervalMs = 0;
    // At most 63 extra arguments are kept for the callback; any after those are dropped.
    for (size_t i = next + 1; i < args.size() && i < next + 64; ++i) t.args.push_back(args[i]);
    // The first run is due one interval after now. An interval of 0 makes it due immediately.
    t.dueMs = vm.host().timerMs() + t.intervalMs;
    t.repeat = repeat;
    t.id = vm.nextTimerId++;
    vm.timers.push_back(std::move(t));
    return Value::number(vm.timers.back().id);
}

Value setInterval(Vm& vm, Value, std::span<const Value> args) { return addTimer(vm, args, true); }
Value setTimeout(Vm& vm, Value, std::span<const Value> args) { return addTimer(vm, args, false); }

Value clearInterval(Vm& vm, Value, std::span<const Value> args) {
    double id = vm.toNumber(arg(args, 0));
    // The id is compared as a number, so clearInterval also removes timers made by setTimeout. An
    // id that matches no timer removes nothing.
    std::erase_if(vm.timers, [&](const Timer& t) { return t.id == id; });
    return Value();
}

int hexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The text is encoded as UTF-8 first. ASCII letters and digits are kept, and every other byte
// becomes %XX in upper-case hex. A space becomes %20, and é becomes the two escapes %C3%A9.
std::u16string escapeText(std::u16string_view s) {
    std::string utf8 = toUtf8(s);
    std::u16string out;
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : utf8) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(static_cast<char16_t>(hex[c >> 4]));
            out.push_back(static_cast<char16_t>(hex[c & 15]));
        }
    }
    return out;
}

std::u16string unescapeText(std::u16string_view s) {
    std::string bytes;
    for (size_t i = 0; i < s.size(); ++i) {
        // A % needs two hex digits after it. Otherwise it and the characters after it are kept as
        // they are.
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
            i += 2;
        } else {
            // Unescaped characters are put back as UTF-8, so they and the decoded %XX bytes form
            // one byte string. That string is decoded as a whole, which lets a multi-byte escape
            // such as %C3%A9 become one character.
            bytes += toUtf8(s.substr(i, 1));
        }
    }
    return fromUtf8(bytes);
}

void loadVariablesInto(Vm& vm, Value target, std::string_view url) {
    auto text = vm.host().readLocalFile(url);
    if (!text) return;  // unreachable: nothing arrives
    std::u16string all = fromUtf8(*text);
    size_t start = 0;
    while (start < all.size()) {
        size_t amp = all.find(u'&', start);
        if (amp == std::u16string::npos) amp = all.size();
        std::u16string pair = all.substr(start, amp - start);
        start = amp + 1;
        size_t eq = pair.find(u'=');
        // A pair without '=' or with an empty name is skipped.
        if (eq == std::u16string::npos || eq == 0) continue;
        std::u16string name = pair.substr(0, eq), value = pair.substr(eq + 1);
        // Only the value has '+' turned into a space before unescaping; the name keeps its '+'.
        for (char16_t& c : value) if (c == '+') c = ' ';
        vm.setMember(target, vm.atom(unescapeText(name)), Value::string(vm.newString(unescapeText(value))));
    }
}

void registerGlobalFunctions(Vm& vm) {
    Object* g = vm.global;
    vm.defineNative(g, "trace", trace);
    vm.defineNative(g, "escape", escape);
    vm.defineNative(g, "unescape", unescape);
    vm.defineNative(g, "parseInt", parseIntFn);
    vm.defineNative(g, "parseFloat", parseFloatFn);
    vm.defineNative(g, "isNaN", isNaNFn);
    vm.defineNative(g, "isFinite", isFiniteFn);
    vm.defineNative(g, "getTimer", getTimer);
    vm.defineNative(g, "getVersion", getVersion);
    vm.defineNative(g, "ASSetPropFlags", setPropFlags);
    vm.defineNative(g, "setInterval", setInterval);
    vm.defineNative(g, "setTimeout", setTimeout);
    vm.defineNative(g, "clearInterval", clearInterval);
    // clearTimeout and clearInterval share one function, since timeouts and intervals are in the
    // same list.
    vm.defineNative(g, "clearTimeout", clearInterval);
    // NaN and Infinity are defined with default flags, as ordinary globals.
    vm.define(g, "NaN", Value::number(std::nan("")));
    vm.define(g, "Infinity", Value::number(INFINITY));
    vm.define(g, "$version", vm.str("LNX 10,0,0,0"));
}

}  // namespace swf::avm1
