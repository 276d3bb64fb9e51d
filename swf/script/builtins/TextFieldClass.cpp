// TextField: properties go through the host (see DisplayHost::getFieldProperty);
// the methods here are the ones that are not properties.

#include "swf/script/builtins/Builtins.h"

namespace swf::script {

namespace {

// A self that is not a clip gives a default handle, and each caller checks valid() before calling
// the host.
ClipHandle fieldOf(Value self) {
    ClipObject* c = asClip(self);
    return c ? c->handle : ClipHandle{};
}

// Only names whose value is neither null nor undefined are sent, so the host receives just the
// fields the script set. A format that is not an object gives an empty list.
HostFields formatFields(Vm& vm, Value format) {
    HostFields out;
    static const char* const names[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target",
                                        "align", "leftMargin", "rightMargin", "indent", "leading", "bullet",
                                        "tabStops", "blockIndent", "letterSpacing", "kerning"};
    if (!format.isObject()) return out;
    for (const char* n : names) {
        Value v = vm.getMember(format, vm.atom(n));
        if (!v.isNullish()) out.emplace_back(n, vm.toHostValue(v));
    }
    return out;
}

// The format is always the last argument. With one argument both ends stay -1. With two, the range
// is one character, so setTextFormat(3, fmt) sends 3..4. With three, the first two are the ends.
Value setTextFormat(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    if (!h.valid() || args.empty()) return Value();
    int begin = -1, end = -1;
    Value format = args.back();
    if (args.size() >= 2) begin = vm.toInt32(args[0]);
    if (args.size() >= 3) end = vm.toInt32(args[1]);
    else if (args.size() == 2) end = begin + 1;
    vm.host().setTextFormat(h, begin, end, formatFields(vm, format));
    return Value();
}

Value setNewTextFormat(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    // The host receives -2 for both ends here, not the -1, -1 that setTextFormat sends when given
    // only a format.
    if (h.valid()) vm.host().setTextFormat(h, -2, -2, formatFields(vm, arg(args, 0)));
    return Value();
}

Value getTextFormat(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    if (!h.valid()) return Value();
    int begin = args.size() >= 1 ? vm.toInt32(args[0]) : -1;
    // This uses the same range rules as setTextFormat: getTextFormat(5) asks for 5..6, and no
    // arguments asks for -1..-1.
    int end = args.size() >= 2 ? vm.toInt32(args[1]) : (args.size() == 1 ? begin + 1 : -1);
    Object* o = vm.newObject();
    // The root keeps `o` alive while define and fromHostValue allocate.
    Vm::TempRoot keep(vm, Value::object(o));
    for (const auto& [name, v] : vm.host().getTextFormat(h, begin, end)) vm.define(o, name, vm.fromHostValue(v), 0);
    return Value::object(o);
}

Value removeTextField(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = fieldOf(self);
    if (h.valid()) vm.host().remove(h);
    return Value();
}

}  // namespace

void registerTextFieldClass(Vm& vm) {
    Object* p = vm.textFieldProto;
    FunctionObject* ctor = vm.newNative([](Vm&, Value, std::span<const Value>) { return Value(); }, p);
    vm.defineNative(p, "setTextFormat", setTextFormat);
    vm.defineNative(p, "setNewTextFormat", setNewTextFormat);
    vm.defineNative(p, "getTextFormat", getTextFormat);
    // getNewTextFormat reads with getTextFormat's range rules, so it never sends the -2 pair.
    vm.defineNative(p, "getNewTextFormat", getTextFormat);
    vm.defineNative(p, "removeTextField", removeTextField);
    // This copies whatever values movieClipProto holds when the function runs, so these methods
    // must already be defined there.
    for (const char* name : {"getDepth", "swapDepths", "getBounds", "hitTest", "localToGlobal", "globalToLocal"})
        vm.define(p, name, vm.getMember(Value::object(vm.movieClipProto), vm.atom(name)));
    vm.define(vm.global, "TextField", Value::object(ctor));
}

}  // namespace swf::script
