// LoadVars: name=value pairs loaded from a local file, decoded and encoded.

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/LoadRequests.h"

namespace swf::avm1 {

namespace {

// Every part between '&' is one pair. A pair without '=' becomes a name with an empty value, while
// an empty pair or one with an empty name is skipped. "a=1&b&=x" sets a to "1" and b to "".
void decodeInto(Vm& vm, Value target, std::u16string_view text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t amp = text.find(u'&', start);
        if (amp == std::u16string_view::npos) amp = text.size();
        std::u16string_view pair = text.substr(start, amp - start);
        start = amp + 1;
        size_t eq = pair.find(u'=');
        if (eq == 0 || pair.empty()) continue;
        std::u16string name(pair.substr(0, eq == std::u16string_view::npos ? pair.size() : eq));
        std::u16string value(eq == std::u16string_view::npos ? std::u16string_view() : pair.substr(eq + 1));
        // Unlike loadVariablesInto, '+' becomes a space in names as well as in values.
        for (char16_t& c : name) if (c == '+') c = ' ';
        for (char16_t& c : value) if (c == '+') c = ' ';
        vm.setMember(target, vm.atom(unescapeText(name)), Value::string(vm.newString(unescapeText(value))));
    }
}

Value decode(Vm& vm, Value self, std::span<const Value> args) {
    // A missing argument or a receiver that is not an object makes decode do nothing.
    if (self.isObject() && !args.empty()) decodeInto(vm, self, vm.toText(args[0]));
    return Value();
}

Value loadVarsToString(Vm& vm, Value self, std::span<const Value>) {
    if (!self.isObject()) return Value();
    std::vector<String*> names;
    vm.enumerate(self, names);
    std::u16string out;
    for (String* n : names) {
        // Pairs are joined with '&', in the order that enumerate returns the names. Both names and
        // values are escaped with escapeText.
        if (!out.empty()) out += u'&';
        out += escapeText(n->text);
        out += u'=';
        out += escapeText(vm.toText(vm.getMember(self, vm.key(n))));
        // The length is checked after each pair, so a very large object stops at the VM's string
        // limit instead of growing without bound.
        vm.checkString(out.size());
    }
    return Value::string(vm.newString(std::move(out)));
}

// The default onData: decode what arrived and tell onLoad.
Value onData(Vm& vm, Value self, std::span<const Value> args) {
    Value data = arg(args, 0);
    // Undefined data, which is what a failed load delivers, sets `loaded` to false and calls
    // onLoad(false) without decoding anything.
    bool ok = !data.isUndefined();
    if (ok) decodeInto(vm, self, vm.toText(data));
    vm.setMember(self, vm.atom("loaded"), Value::boolean(ok));
    Value a[1] = {Value::boolean(ok)};
    vm.callMethod(self, vm.atom("onLoad"), a);
    return Value();
}


}  // namespace

void registerLoadVarsClass(Vm& vm) {
    Object* p = vm.newObject();
    // The constructor does nothing itself; it only links new instances to this prototype.
    FunctionObject* ctor = vm.newNative(returnUndefined, p);
    vm.defineNative(p, "decode", decode);
    vm.defineNative(p, "toString", loadVarsToString);
    vm.defineNative(p, "onData", onData);
    defineLoadRequestMethods(vm, p);
    vm.define(vm.global, "LoadVars", Value::object(ctor));
}

}  // namespace swf::avm1
