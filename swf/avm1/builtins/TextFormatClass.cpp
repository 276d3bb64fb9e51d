// TextFormat: a bag of text attributes (null when unset) and getTextExtent.

#include <algorithm>
#include <cmath>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

// Constructor arguments come in this order; the remaining fields start null too.
constexpr const char* kArgumentOrder[] = {"font", "size", "color", "bold", "italic", "underline", "url",
                                          "target", "align", "leftMargin", "rightMargin", "indent", "leading"};
constexpr const char* kOtherFields[] = {"blockIndent", "bullet", "tabStops", "kerning", "letterSpacing"};

Value formatCtor(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject()) return Value();
    Object* o = self.asObject();
    for (size_t i = 0; i < std::size(kArgumentOrder); ++i) {
        Value v = i < args.size() ? args[i] : Value::null();
        vm.define(o, kArgumentOrder[i], v.isUndefined() ? Value::null() : v, 0);
    }
    for (const char* name : kOtherFields) vm.define(o, name, Value::null(), 0);
    return Value();
}

// Sizes of `text` in this format: from the host's fonts, else estimated from the size.
Value getTextExtent(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject() || args.empty()) return Value();
    HostFields format;
    for (const char* name : kArgumentOrder) {
        Value v = vm.getMember(self, vm.atom(name));
        if (!v.isNullish()) format.emplace_back(name, vm.toHostValue(v));
    }
    std::optional<double> wrap;
    if (args.size() > 1 && !args[1].isNullish()) wrap = vm.toNumber(args[1]);
    Value sizeV = vm.getMember(self, vm.atom("size"));
    double size = sizeV.isNullish() ? 12 : vm.toNumber(sizeV);
    if (!std::isfinite(size) || size <= 0) size = 12;
    std::u16string text = vm.toText(args[0]);
    HostPoint extent;
    // The fonts are those of the movie whose code asks.
    if (auto measured = vm.host().measureText(format, vm.toUtf8(args[0]), wrap, vm.codeMovie().get())) {
        extent = *measured;
    } else {
        // An average glyph is about half an em wide; lines are about 1.15 em apart.
        double width = 0.5 * size * static_cast<double>(text.size());
        double lines = 1;
        if (wrap && *wrap > 0 && width > *wrap) lines = std::ceil(width / *wrap), width = *wrap;
        extent = {width, lines * std::round(size * 1.15)};
    }
    Object* o = vm.newObject();
    vm.define(o, "ascent", Value::number(std::round(size * 0.9)), 0);
    vm.define(o, "descent", Value::number(std::round(size * 0.25)), 0);
    vm.define(o, "width", Value::number(extent.x), 0);
    vm.define(o, "height", Value::number(extent.y), 0);
    vm.define(o, "textFieldWidth", Value::number(extent.x + 4), 0);  // the field's 2-pixel gutters
    vm.define(o, "textFieldHeight", Value::number(extent.y + 4), 0);
    return Value::object(o);
}

}  // namespace

void registerTextFormatClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(formatCtor, p);
    vm.defineNative(p, "getTextExtent", getTextExtent);
    vm.define(vm.global, "TextFormat", Value::object(ctor));
}

}  // namespace swf::avm1
