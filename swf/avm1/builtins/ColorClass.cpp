// Color: reads and sets a clip's colour transform through the host.

#include <cmath>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

// The native state attached to a Color instance; trace marks target so the collector keeps the
// clip object or path string alive while the Color lives.
struct ColorPart final : NativePart {
    void trace(Tracer& t) override { t.mark(target); }
    Value target;  // the clip, or the path it was given as
};

// The clip a Color acts on, resolved each time (a path may name a clip made later).
ClipHandle targetOf(Vm& vm, Value self) {
    // A self with no ColorPart yields an invalid handle, so every method below returns undefined
    // for it.
    ColorPart* p = partOf<ColorPart>(self);
    if (!p) return {};
    if (ClipObject* c = asClip(p->target)) return c->handle;
    // A null or undefined target gives no clip instead of being turned into path text.
    if (p->target.isNullish()) return {};
    ClipObject* c = clipAtPath(vm, vm.toText(p->target));
    return c ? c->handle : ClipHandle{};
}

Value colorCtor(Vm& vm, Value self, std::span<const Value> args) {
    // When self does not inherit from Color, no part is attached, and the methods later called on
    // it return undefined.
    if (!inheritsFrom(vm, self, "Color")) return Value();
    // A missing argument stores undefined, which targetOf treats as no clip.
    attachPart<ColorPart>(self)->target = arg(args, 0);
    return Value();
}

Value setRGB(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = targetOf(vm, self);
    if (!h.valid() || args.empty()) return Value();
    // Negative numbers wrap through the unsigned cast, and only the low 24 bits are used: 0xFF8000
    // gives rb 255, gb 128, bb 0.
    auto rgb = static_cast<uint32_t>(vm.toInt32(args[0]));
    HostColorTransform t = vm.host().colorTransform(h);
    // With zero multipliers, the colour is made of the offsets alone. The alpha multiplier and
    // offset keep their current values.
    t.ra = t.ga = t.ba = 0;
    t.rb = (rgb >> 16) & 255;
    t.gb = (rgb >> 8) & 255;
    t.bb = rgb & 255;
    vm.host().setColorTransform(h, t);
    return Value();
}

Value getRGB(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = targetOf(vm, self);
    if (!h.valid()) return Value();
    HostColorTransform t = vm.host().colorTransform(h);
    // Each offset is truncated toward zero and masked to 8 bits, so an offset of 255.7 reads as
    // 255 and -1 reads as 255.
    auto c = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(v)) & 255; };
    return Value::number((c(t.rb) << 16) | (c(t.gb) << 8) | c(t.bb));
}

// Pairs each script-visible name with its member, so setTransform and getTransform walk one shared
// list.
struct FieldRef { const char* name; double HostColorTransform::*field; };
constexpr FieldRef kFields[] = {
    {"ra", &HostColorTransform::ra}, {"rb", &HostColorTransform::rb}, {"ga", &HostColorTransform::ga},
    {"gb", &HostColorTransform::gb}, {"ba", &HostColorTransform::ba}, {"bb", &HostColorTransform::bb},
    {"aa", &HostColorTransform::aa}, {"ab", &HostColorTransform::ab},
};

Value setTransform(Vm& vm, Value self, std::span<const Value> args) {
    ClipHandle h = targetOf(vm, self);
    Value given = arg(args, 0);
    if (!h.valid() || !given.isObject()) return Value();
    HostColorTransform t = vm.host().colorTransform(h);
    for (const FieldRef& f : kFields) {
        Object* o = given.asObject();
        String* k = vm.atom(f.name);
        if (!vm.findInChain(o, k, nullptr)) continue;  // absent fields keep their value
        double v = vm.toNumber(vm.getMember(given, k));
        // NaN (for example from non-numeric text) and infinities are skipped, so those fields keep
        // the host's current value.
        if (std::isfinite(v)) t.*f.field = v;
    }
    vm.host().setColorTransform(h, t);
    return Value();
}

Value getTransform(Vm& vm, Value self, std::span<const Value>) {
    ClipHandle h = targetOf(vm, self);
    if (!h.valid()) return Value();
    HostColorTransform t = vm.host().colorTransform(h);
    Object* o = vm.newObject();
    // The result is a new plain object. Changing it leaves the clip as it is until it is passed
    // back to setTransform.
    for (const FieldRef& f : kFields) vm.define(o, f.name, Value::number(t.*f.field), 0);
    return Value::object(o);
}

}  // namespace

void registerColorClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(colorCtor, p);
    vm.defineNative(p, "setRGB", setRGB);
    vm.defineNative(p, "getRGB", getRGB);
    vm.defineNative(p, "setTransform", setTransform);
    vm.defineNative(p, "getTransform", getTransform);
    vm.define(vm.global, "Color", Value::object(ctor));
}

}  // namespace swf::avm1
