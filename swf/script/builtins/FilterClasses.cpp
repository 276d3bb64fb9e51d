// BlurFilter, DropShadowFilter, GlowFilter, BevelFilter and ColorMatrixFilter:
// plain objects whose properties scripts read and write, constructed from the
// arguments in the order the player takes them. A clip's `filters` property
// turns them into display list filters and back (copies both ways).

#include "swf/script/builtins/FilterClasses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/script/builtins/Builtins.h"
#include "swf/script/builtins/ClassHelpers.h"

namespace swf::script {
namespace {

enum class FilterClass : uint8_t { Blur, DropShadow, Glow, Bevel, ColorMatrix };

struct FilterPart final : NativePart {
    explicit FilterPart(FilterClass k) : kind(k) {}
    FilterClass kind;
};

struct Field {
    const char* name;
    double fallback;  // NaN: a string or boolean field, see below
};

// Constructor arguments in order, with their defaults.
constexpr Field kBlur[] = {{"blurX", 4}, {"blurY", 4}, {"quality", 1}};
constexpr Field kDropShadow[] = {{"distance", 4}, {"angle", 45},  {"color", 0},    {"alpha", 1},
                                 {"blurX", 4},    {"blurY", 4},   {"strength", 1}, {"quality", 1},
                                 {"inner", -1},   {"knockout", -1}, {"hideObject", -1}};
constexpr Field kGlow[] = {{"color", 0xFF0000}, {"alpha", 1},   {"blurX", 6},  {"blurY", 6},
                           {"strength", 2},     {"quality", 1}, {"inner", -1}, {"knockout", -1}};
constexpr Field kBevel[] = {{"distance", 4}, {"angle", 45},      {"highlightColor", 0xFFFFFF}, {"highlightAlpha", 1},
                            {"shadowColor", 0}, {"shadowAlpha", 1}, {"blurX", 4}, {"blurY", 4},
                            {"strength", 1}, {"quality", 1},     {"type", -2},                {"knockout", -1}};
// -1: a boolean defaulting to false; -2: the bevel's type, "inner" by default.

std::span<const Field> fieldsOf(FilterClass k) {
    switch (k) {
    case FilterClass::Blur: return kBlur;
    case FilterClass::DropShadow: return kDropShadow;
    case FilterClass::Glow: return kGlow;
    case FilterClass::Bevel: return kBevel;
    case FilterClass::ColorMatrix: break;
    }
    return {};
}

const char* classNameOf(FilterClass k) {
    switch (k) {
    case FilterClass::Blur: return "BlurFilter";
    case FilterClass::DropShadow: return "DropShadowFilter";
    case FilterClass::Glow: return "GlowFilter";
    case FilterClass::Bevel: return "BevelFilter";
    case FilterClass::ColorMatrix: return "ColorMatrixFilter";
    }
    return "";
}

Value defaultOf(Vm& vm, const Field& f) {
    if (f.fallback == -1) return Value::boolean(false);
    if (f.fallback == -2) return vm.str("inner");
    return Value::number(f.fallback);
}

Value identityMatrix(Vm& vm) {
    ArrayObject* a = vm.newArray();
    for (int i = 0; i < 20; ++i) a->items.push_back(Value::number(i % 6 == 0 ? 1 : 0));
    return Value::object(a);
}

void construct(Vm& vm, Value self, std::span<const Value> args, FilterClass kind) {
    if (!self.isObject()) return;
    attachPart<FilterPart>(self, kind);
    Object* o = self.asObject();
    if (kind == FilterClass::ColorMatrix) {
        Value m = arg(args, 0);
        vm.define(o, "matrix", m.isObject() ? m : identityMatrix(vm), 0);
        return;
    }
    const auto fields = fieldsOf(kind);
    for (size_t i = 0; i < fields.size(); ++i) {
        Value v = arg(args, i);
        vm.define(o, fields[i].name, v.isUndefined() ? defaultOf(vm, fields[i]) : v, 0);
    }
}

template <FilterClass K>
Value ctor(Vm& vm, Value self, std::span<const Value> args) {
    construct(vm, self, args, K);
    return Value();
}

// clone(): a new instance with the same properties.
Value cloneFilter(Vm& vm, Value self, std::span<const Value>) {
    if (auto f = filterFromObject(vm, self)) return objectFromFilter(vm, *f);
    return Value();
}

Object* classPrototype(Vm& vm, FilterClass k) {
    Value cls = vm.getMember(Value::object(vm.global), vm.atom(classNameOf(k)));
    Value proto = vm.getMember(cls, vm.atom("prototype"));
    return proto.isObject() ? proto.asObject() : nullptr;
}

double number(Vm& vm, Value o, const char* name, double fallback, double lo, double hi) {
    const double v = vm.toNumber(vm.getMember(o, vm.atom(name)));
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

Rgba color(Vm& vm, Value o, const char* rgbName, const char* alphaName) {
    const auto rgb = uint32_t(vm.toInt32(vm.getMember(o, vm.atom(rgbName))));
    const double a = number(vm, o, alphaName, 1, 0, 1);
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(a * 255))};
}

uint8_t passes(Vm& vm, Value o) { return uint8_t(number(vm, o, "quality", 1, 0, kMaxFilterPasses)); }
bool flag(Vm& vm, Value o, const char* name) { return vm.toBoolean(vm.getMember(o, vm.atom(name))); }
double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }
uint32_t rgbOf(Rgba c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

}  // namespace

std::optional<Filter> filterFromObject(Vm& vm, Value v) {
    const FilterPart* part = partOf<FilterPart>(v);
    if (!part) return std::nullopt;
    auto blur = [&](const char* name, double fallback) { return number(vm, v, name, fallback, 0, 255); };
    switch (part->kind) {
    case FilterClass::Blur: return BlurFilter{blur("blurX", 4), blur("blurY", 4), passes(vm, v)};
    case FilterClass::DropShadow: {
        DropShadowFilter f;
        f.color = color(vm, v, "color", "alpha");
        f.blurX = blur("blurX", 4);
        f.blurY = blur("blurY", 4);
        f.angle = radians(number(vm, v, "angle", 45, -1e6, 1e6));
        f.distance = number(vm, v, "distance", 4, -32768, 32768);
        f.strength = float(number(vm, v, "strength", 1, 0, 255));
        f.flags = {flag(vm, v, "inner"), flag(vm, v, "knockout"), !flag(vm, v, "hideObject"), false};
        f.passes = passes(vm, v);
        return f;
    }
    case FilterClass::Glow: {
        GlowFilter f;
        f.color = color(vm, v, "color", "alpha");
        f.blurX = blur("blurX", 6);
        f.blurY = blur("blurY", 6);
        f.strength = float(number(vm, v, "strength", 2, 0, 255));
        f.flags = {flag(vm, v, "inner"), flag(vm, v, "knockout"), true, false};
        f.passes = passes(vm, v);
        return f;
    }
    case FilterClass::Bevel: {
        BevelFilter f;
        f.highlightColor = color(vm, v, "highlightColor", "highlightAlpha");
        f.shadowColor = color(vm, v, "shadowColor", "shadowAlpha");
        f.blurX = blur("blurX", 4);
        f.blurY = blur("blurY", 4);
        f.angle = radians(number(vm, v, "angle", 45, -1e6, 1e6));
        f.distance = number(vm, v, "distance", 4, -32768, 32768);
        f.strength = float(number(vm, v, "strength", 1, 0, 255));
        const std::u16string type = vm.toText(vm.getMember(v, vm.atom("type")));
        f.flags = {type == u"inner", flag(vm, v, "knockout"), true, type == u"full"};
        f.passes = passes(vm, v);
        return f;
    }
    case FilterClass::ColorMatrix: {
        ColorMatrixFilter f;
        Value m = vm.getMember(v, vm.atom("matrix"));
        if (!m.isObject() || m.asObject()->kind != ObjectKind::Array) return f;
        const auto& items = static_cast<ArrayObject*>(m.asObject())->items;
        for (size_t i = 0; i < 20 && i < items.size(); ++i) {
            const double x = vm.toNumber(items[i]);
            f.matrix[i] = std::isfinite(x) ? float(std::clamp(x, -1e6, 1e6)) : 0;
        }
        return f;
    }
    }
    return std::nullopt;
}

Value objectFromFilter(Vm& vm, const Filter& filter) {
    auto make = [&](FilterClass k, std::initializer_list<Value> args) {
        Object* proto = classPrototype(vm, k);
        Value self = Value::object(proto ? vm.newObject(proto) : vm.newObject());
        Vm::TempRoot keep(vm, self);
        construct(vm, self, std::span<const Value>(args.begin(), args.size()), k);
        return self;
    };
    auto num = [](double d) { return Value::number(d); };
    auto boolean = [](bool b) { return Value::boolean(b); };
    auto alpha = [](Rgba c) { return Value::number(c.a / 255.0); };
    if (const auto* f = std::get_if<BlurFilter>(&filter))
        return make(FilterClass::Blur, {num(f->blurX), num(f->blurY), num(f->passes)});
    if (const auto* f = std::get_if<DropShadowFilter>(&filter))
        return make(FilterClass::DropShadow,
                    {num(f->distance), num(degrees(f->angle)), num(rgbOf(f->color)), alpha(f->color), num(f->blurX),
                     num(f->blurY), num(f->strength), num(f->passes), boolean(f->flags.inner),
                     boolean(f->flags.knockout), boolean(!f->flags.compositeSource)});
    if (const auto* f = std::get_if<GlowFilter>(&filter))
        return make(FilterClass::Glow, {num(rgbOf(f->color)), alpha(f->color), num(f->blurX), num(f->blurY),
                                        num(f->strength), num(f->passes), boolean(f->flags.inner),
                                        boolean(f->flags.knockout)});
    if (const auto* f = std::get_if<BevelFilter>(&filter)) {
        const char* type = f->flags.onTop ? "full" : f->flags.inner ? "inner" : "outer";
        return make(FilterClass::Bevel,
                    {num(f->distance), num(degrees(f->angle)), num(rgbOf(f->highlightColor)),
                     alpha(f->highlightColor), num(rgbOf(f->shadowColor)), alpha(f->shadowColor), num(f->blurX),
                     num(f->blurY), num(f->strength), num(f->passes), vm.str(type), boolean(f->flags.knockout)});
    }
    if (const auto* f = std::get_if<ColorMatrixFilter>(&filter)) {
        ArrayObject* a = vm.newArray();
        Value m = Value::object(a);
        Vm::TempRoot keep(vm, m);
        for (float x : f->matrix) a->items.push_back(Value::number(x));
        return make(FilterClass::ColorMatrix, {m});
    }
    return Value::object(vm.newObject());  // gradient and convolution filters: no class of ours
}

void registerFilterClasses(Vm& vm) {
    auto add = [&](FilterClass k, NativeFn fn) {
        Object* p = vm.newObject();
        vm.defineNative(p, "clone", cloneFilter);
        vm.define(vm.global, classNameOf(k), Value::object(vm.newNative(fn, p)));
    };
    add(FilterClass::Blur, ctor<FilterClass::Blur>);
    add(FilterClass::DropShadow, ctor<FilterClass::DropShadow>);
    add(FilterClass::Glow, ctor<FilterClass::Glow>);
    add(FilterClass::Bevel, ctor<FilterClass::Bevel>);
    add(FilterClass::ColorMatrix, ctor<FilterClass::ColorMatrix>);
}

}  // namespace swf::script
