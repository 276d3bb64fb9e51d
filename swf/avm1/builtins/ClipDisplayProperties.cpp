// MovieClip properties of SWF 8: filters, blendMode, cacheAsBitmap,
// opaqueBackground and scrollRect, as accessors on MovieClip.prototype that
// talk to the display list through the host.

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/FilterClasses.h"

namespace swf::avm1 {
namespace {

// Blend mode names by their number in the file (0 and 1 are both normal).
constexpr std::array<const char*, 15> kBlendNames = {"normal",     "normal", "layer",    "multiply", "screen",
                                                     "lighten",    "darken", "difference", "add",    "subtract",
                                                     "invert",     "alpha",  "erase",    "overlay",  "hardlight"};

// Anything that is not a clip gives an empty handle, and each accessor checks valid() before
// asking the host.
ClipHandle clipOf(Value self) {
    ClipObject* c = asClip(self);
    return c ? c->handle : ClipHandle{};
}

// Each read builds a new array of filter objects, so changing it does not affect the clip until it
// is assigned back. An invalid clip gives an empty array; the rooting covers the allocations in
// objectFromFilter.
Value getFilters(Vm& vm, Value self, std::span<const Value>) {
    const ClipHandle h = clipOf(self);
    ArrayObject* a = vm.newArray();
    Value out = Value::object(a);
    Vm::TempRoot keep(vm, out);
    if (h.valid())
        for (const Filter& f : vm.host().filters(h)) a->items.push_back(objectFromFilter(vm, f));
    return out;
}

// A value that is not an array clears the clip's filters, and items that filterFromObject rejects
// are left out.
Value setFilters(Vm& vm, Value self, std::span<const Value> args) {
    const ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    std::vector<Filter> filters;
    Value v = arg(args, 0);
    if (v.isObject() && v.asObject()->kind == ObjectKind::Array)
        for (Value item : static_cast<ArrayObject*>(v.asObject())->items)
            if (auto f = filterFromObject(vm, item)) filters.push_back(std::move(*f));
    vm.host().setFilters(h, std::move(filters));
    return Value();
}

Value getBlendMode(Vm& vm, Value self, std::span<const Value>) {
    const ClipHandle h = clipOf(self);
    // A mode number past the table reads as "normal".
    const auto mode = size_t(h.valid() ? vm.host().blendMode(h) : BlendMode::Normal);
    return vm.str(mode < kBlendNames.size() ? kBlendNames[mode] : "normal");
}

// Names are matched case-sensitively from index 1, so "normal" sets mode 1 and "multiply" sets 3.
// Numbers must be whole and in 1..14, so 2.5 is ignored.
Value setBlendMode(Vm& vm, Value self, std::span<const Value> args) {
    const ClipHandle h = clipOf(self);
    if (!h.valid() || args.empty()) return Value();
    int mode = -1;
    if (args[0].isString()) {
        const std::u16string name = vm.toText(args[0]);
        for (size_t i = 1; i < kBlendNames.size(); ++i)
            if (std::equal(name.begin(), name.end(), kBlendNames[i], kBlendNames[i] + std::strlen(kBlendNames[i])))
                mode = int(i);
    } else {
        const double n = vm.toNumber(args[0]);
        if (n >= 1 && n <= 14 && n == std::floor(n)) mode = int(n);
    }
    if (mode < 0) return Value();  // unknown names change nothing
    // Mode 1 is stored as Normal.
    vm.host().setBlendMode(h, mode <= 1 ? BlendMode::Normal : BlendMode(mode));
    return Value();
}

Value getCacheAsBitmap(Vm& vm, Value self, std::span<const Value>) {
    const ClipHandle h = clipOf(self);
    return Value::boolean(h.valid() && vm.host().cacheAsBitmap(h));
}

Value setCacheAsBitmap(Vm& vm, Value self, std::span<const Value> args) {
    const ClipHandle h = clipOf(self);
    if (h.valid()) vm.host().setCacheAsBitmap(h, vm.toBoolean(arg(args, 0)));
    return Value();
}

Value getOpaqueBackground(Vm& vm, Value self, std::span<const Value>) {
    const ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    const auto rgb = vm.host().opaqueBackground(h);
    // Null means the clip has no opaque background.
    return rgb ? Value::number(*rgb) : Value::null();
}

// Null or undefined removes the background. Any other value is converted to int32 and only its low
// 24 bits are kept, so 0x1FF0000 becomes 0xFF0000.
Value setOpaqueBackground(Vm& vm, Value self, std::span<const Value> args) {
    const ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    Value v = arg(args, 0);
    if (v.isNullish()) vm.host().setOpaqueBackground(h, std::nullopt);
    else vm.host().setOpaqueBackground(h, uint32_t(vm.toInt32(v)) & 0xFFFFFF);
    return Value();
}

// Without a valid clip or a scroll rectangle, this gives undefined. Otherwise a new plain object
// is built whose width and height are derived from the rectangle's bounds.
Value getScrollRect(Vm& vm, Value self, std::span<const Value>) {
    const ClipHandle h = clipOf(self);
    const auto r = h.valid() ? vm.host().scrollRect(h) : std::nullopt;
    if (!r) return Value();
    Object* o = vm.newObject();
    vm.define(o, "x", Value::number(r->xMin), 0);
    vm.define(o, "y", Value::number(r->yMin), 0);
    vm.define(o, "width", Value::number(r->xMax - r->xMin), 0);
    vm.define(o, "height", Value::number(r->yMax - r->yMin), 0);
    return Value::object(o);
}

// A non-object clears the rectangle. A NaN or infinite field becomes 0, every field is clamped to
// ±1e7, and a negative width or height becomes 0. For example, {x:10,y:5,width:-3,height:20} gives
// bounds (10,5)–(10,25).
Value setScrollRect(Vm& vm, Value self, std::span<const Value> args) {
    const ClipHandle h = clipOf(self);
    if (!h.valid()) return Value();
    Value v = arg(args, 0);
    if (!v.isObject()) {
        vm.host().setScrollRect(h, std::nullopt);
        return Value();
    }
    auto field = [&](const char* name) {
        const double d = vm.toNumber(vm.getMember(v, vm.atom(name)));
        return std::isfinite(d) ? std::clamp(d, -1e7, 1e7) : 0.0;
    };
    const double x = field("x"), y = field("y"), w = std::max(0.0, field("width")), hh = std::max(0.0, field("height"));
    vm.host().setScrollRect(h, HostRect{x, y, x + w, y + hh});
    return Value();
}

}  // namespace

// This does nothing when MovieClip.prototype does not exist yet, which is why it must run after
// the MovieClip class.
void registerClipDisplayProperties(Vm& vm) {
    Object* p = vm.movieClipProto;
    if (!p) return;
    defineAccessor(vm, p, "filters", getFilters, setFilters);
    defineAccessor(vm, p, "blendMode", getBlendMode, setBlendMode);
    defineAccessor(vm, p, "cacheAsBitmap", getCacheAsBitmap, setCacheAsBitmap);
    defineAccessor(vm, p, "opaqueBackground", getOpaqueBackground, setOpaqueBackground);
    defineAccessor(vm, p, "scrollRect", getScrollRect, setScrollRect);
}

}  // namespace swf::avm1
