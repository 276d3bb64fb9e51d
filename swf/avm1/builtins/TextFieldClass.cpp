// TextField: properties go through the host (see DisplayHost::getFieldProperty);
// the methods here are the ones that are not properties.

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Gives the handle of the clip behind `self`, or a default handle when `self` is not a clip; each
// method below checks `valid()` on the result, so calling one on anything but a field does nothing
// and returns undefined.
ClipHandle fieldOf(Value self) {
    ClipObject* c = asClip(self);
    return c ? c->handle : ClipHandle{};
}

// Reads only the listed names, in the array's order, and keeps those whose value is neither null
// nor undefined, converted for the host; a non-object format gives an empty list. For example,
// {size: 12, bold: null} yields the single entry ("size", 12).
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

Value setTextFormat(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    if (!h.valid() || args.empty()) return Value();
    // The format is always the last argument. With one argument the range stays -1..-1 for the
    // whole field. With two, (3, fmt) gives 3..4, one character. With three, the first two are
    // begin and end.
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
    // The pair -2,-2 is what both setNewTextFormat and getNewTextFormat hand the host; the -1 pair
    // is what setTextFormat and getTextFormat pass when given no range.
    if (h.valid()) vm.host().setTextFormat(h, -2, -2, formatFields(vm, arg(args, 0)));
    return Value();
}

// A TextFormat object holding `fields`; a field the host leaves undefined
// (mixed over the range) is null, tab stops come as "a,b,c" and become an array.
Value formatObject(Vm& vm, const HostFields& fields) {
    // Built through whatever the global TextFormat is when this runs; if that yields no object,
    // the result is undefined.
    Value format = vm.construct(vm.getMember(Value::object(vm.global), vm.atom("TextFormat")), {});
    if (!format.isObject()) return Value();
    // Kept rooted because the loop allocates arrays and atoms while `format` is held only by this
    // local.
    Vm::TempRoot keep(vm, format);
    for (const auto& [name, v] : fields) {
        // A monostate means the host found the field mixed over the range, so the script sees
        // null.
        Value value = std::holds_alternative<std::monostate>(v) ? Value::null() : vm.fromHostValue(v);
        if (name == "tabStops" && std::holds_alternative<std::string>(v)) {
            ArrayObject* stops = vm.newArray();
            value = Value::object(stops);
            const std::string& list = std::get<std::string>(v);
            // Splits on commas: "10,20,30" gives [10,20,30]. find returns npos on the last piece,
            // which min clamps to the end, and `i = comma + 1` then passes the size and ends the
            // loop. An empty string gives an empty array, a trailing comma adds nothing, and an
            // empty or non-numeric piece becomes 0 through strtod.
            for (size_t i = 0; i < list.size();) {
                const size_t comma = std::min(list.find(',', i), list.size());
                stops->items.push_back(Value::number(std::strtod(list.substr(i, comma - i).c_str(), nullptr)));
                i = comma + 1;
            }
        }
        vm.setMember(format, vm.atom(name), value);
    }
    return format;
}

Value getTextFormat(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    if (!h.valid()) return Value();
    int begin = args.size() >= 1 ? vm.toInt32(args[0]) : -1;
    // Same shapes as setTextFormat: no arguments asks about the whole field, (5) asks about 5..6,
    // and (2, 8) asks about 2..8.
    int end = args.size() >= 2 ? vm.toInt32(args[1]) : (args.size() == 1 ? begin + 1 : -1);
    return formatObject(vm, vm.host().getTextFormat(h, begin, end));
}

Value getNewTextFormat(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = fieldOf(self);
    if (!h.valid()) return Value();
    return formatObject(vm, vm.host().getTextFormat(h, -2, -2));
}

// replaceText(begin, end, text): the text between takes the format around it.
Value replaceText(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    // All three arguments are required; with fewer, the field is left unchanged.
    if (!h.valid() || args.size() < 3) return Value();
    vm.host().replaceText(h, vm.toInt32(args[0]), vm.toInt32(args[1]), vm.toUtf8(args[2]));
    return Value();
}

// replaceSel(text): only the focused field has a selection; the caret ends after the new text.
Value replaceSel(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = fieldOf(self);
    // Only the field the host reports as focused has a selection to replace.
    if (!h.valid() || args.empty() || !(vm.host().focus() == h)) return Value();
    const DisplayHost::FieldSelection sel = vm.host().selection();
    // A negative begin means the focused field has no selection, so nothing is replaced.
    if (sel.begin < 0) return Value();
    const std::u16string text = vm.toText(args[0]);
    vm.host().replaceText(h, sel.begin, sel.end, vm.toUtf8(args[0]));
    // The caret counts UTF-16 units of the new text, while the host receives it as UTF-8. A
    // selection 2..5 replaced by "ab" puts the caret at 4.
    const int caret = sel.begin + int(text.size());
    vm.host().setSelection(caret, caret);
    return Value();
}

Value removeTextField(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = fieldOf(self);
    if (h.valid()) vm.host().remove(h);
    return Value();
}

}  // namespace

// The constructor does nothing and returns undefined. The depth and geometry methods are copied
// from movieClipProto as they stand when this runs, so MovieClip's prototype must already hold
// them.
void registerTextFieldClass(Vm& vm) {
    Object* p = vm.textFieldProto;
    FunctionObject* ctor = vm.newNative([](Vm&, Value, std::span<const Value>) { return Value(); }, p);
    vm.defineNative(p, "setTextFormat", setTextFormat);
    vm.defineNative(p, "setNewTextFormat", setNewTextFormat);
    vm.defineNative(p, "getTextFormat", getTextFormat);
    vm.defineNative(p, "getNewTextFormat", getNewTextFormat);
    vm.defineNative(p, "replaceText", replaceText);
    vm.defineNative(p, "replaceSel", replaceSel);
    vm.defineNative(p, "removeTextField", removeTextField);
    for (const char* name : {"getDepth", "swapDepths", "getBounds", "hitTest", "localToGlobal", "globalToLocal"})
        vm.define(p, name, vm.getMember(Value::object(vm.movieClipProto), vm.atom(name)));
    vm.define(vm.global, "TextField", Value::object(ctor));
}

}  // namespace swf::avm1
