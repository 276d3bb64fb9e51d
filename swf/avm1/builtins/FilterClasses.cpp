// The filter classes: BitmapFilter, the common prototype, and BlurFilter,
// DropShadowFilter, GlowFilter, BevelFilter, ColorMatrixFilter,
// GradientGlowFilter, GradientBevelFilter and ConvolutionFilter: objects whose
// properties scripts read and write, constructed from the arguments in the
// format's order. Numbers and flags are plain properties, clamped when the filter
// is drawn; the lists of the gradient classes and the convolution matrix are
// stored natively (FilterPart.h). A clip's `filters` property turns the
// instances into display list filters and back (copies both ways).
// DisplacementMapFilter is absent: it draws from a BitmapData, which this
// machine does not have.

#include "swf/avm1/builtins/FilterClasses.h"

#include "swf/core/FilterFields.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/FilterPart.h"

namespace swf::avm1 {
namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }
uint32_t rgbOf(Rgba c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
const char* typeName(const ShadowFlags& flags) { return flags.onTop ? "full" : flags.inner ? "inner" : "outer"; }

Value identityMatrix(Vm& vm) {
    ArrayObject* a = vm.newArray();
    for (int i = 0; i < 20; ++i) a->items.push_back(Value::number(i % 6 == 0 ? 1 : 0));
    return Value::object(a);
}

// Gives a new instance its properties from the constructor's arguments, in the
// description's order; a missing argument gives the field's default.
struct ArgumentDefiner {
    Vm& vm;
    Object* o;
    Value self;
    std::span<const Value> args;
    size_t next = 0;

    Value take() { return arg(args, next++); }
    void define(const char* name, Value fallback) {
        const Value v = take();
        vm.define(o, name, v.isUndefined() ? fallback : v, 0);
    }
    void number(const char* name, const auto&, double fallback, FilterRange) { define(name, Value::number(fallback)); }
    void angle(const char* name, const auto&, double fallbackDegrees) { define(name, Value::number(fallbackDegrees)); }
    void rgb(const char* name, const auto&, uint32_t fallback) { define(name, Value::number(fallback)); }
    void alpha(const char* name, const auto&, double fallback) { define(name, Value::number(fallback)); }
    void quality(const char* name, const auto&) { define(name, Value::number(1)); }
    void flag(const char* name, const auto&, bool fallback) { define(name, Value::boolean(fallback)); }
    void hideObject(const char* name, const auto&) { define(name, Value::boolean(false)); }
    void bevelType(const char* name, const auto&) { define(name, vm.str("inner")); }
    void stored(const char* name) { storeFilterField(vm, self, name, take()); }  // undefined leaves the empty default
    void gradientStops(const char* colors, const char* alphas, const char* ratios, const auto&) {
        stored(colors);
        stored(alphas);
        stored(ratios);
    }
    void convolutionMatrix(const char* columns, const char* rows, const char* matrix, const auto&) {
        stored(columns);
        stored(rows);
        stored(matrix);
    }
    void colorMatrix(const char* name, const auto&) {
        const Value m = take();
        vm.define(o, name, m.isObject() ? m : identityMatrix(vm), 0);
    }
    void internal(const auto&) {}
};

void construct(Vm& vm, Value self, std::span<const Value> args, FilterKind kind) {
    if (!self.isObject()) return;
    attachPart<FilterPart>(self, kind);
    ArgumentDefiner definer{vm, self.asObject(), self, args};
    Filter fields = defaultFilter(kind);
    std::visit([&](auto& f) { forEachFilterField(f, definer); }, fields);
}

template <FilterKind K>
Value ctor(Vm& vm, Value self, std::span<const Value> args) {
    construct(vm, self, args, K);
    return Value();
}

// BitmapFilter itself describes no filter: it is the common prototype that
// gives every filter clone().
Value bitmapFilterCtor(Vm&, Value, std::span<const Value>) { return Value(); }

// Copies the plain properties (not the stored lists) from one instance to another.
struct PropertyCopier {
    Vm& vm;
    Value from;
    Object* to;

    void copy(const char* name) { vm.define(to, name, vm.getMember(from, vm.atom(name)), 0); }
    void number(const char* name, const auto&, double, FilterRange) { copy(name); }
    void angle(const char* name, const auto&, double) { copy(name); }
    void rgb(const char* name, const auto&, uint32_t) { copy(name); }
    void alpha(const char* name, const auto&, double) { copy(name); }
    void quality(const char* name, const auto&) { copy(name); }
    void flag(const char* name, const auto&, bool) { copy(name); }
    void hideObject(const char* name, const auto&) { copy(name); }
    void bevelType(const char* name, const auto&) { copy(name); }
    void gradientStops(const char*, const char*, const char*, const auto&) {}  // in the native part
    void convolutionMatrix(const char*, const char*, const char*, const auto&) {}
    // The matrix array is copied, so that changing the clone's leaves the original's.
    void colorMatrix(const char* name, const auto&) {
        Value m = vm.getMember(from, vm.atom(name));
        if (ArrayObject* items = asArray(m)) {
            ArrayObject* a = vm.newArray();
            a->items = items->items;
            m = Value::object(a);
        }
        vm.define(to, name, m, 0);
    }
    void internal(const auto&) {}
};

// clone(): a new instance of the same class (the same prototype) with the same
// values, sharing nothing with the original: arrays are copied, so changing the
// copy's matrix or lists leaves the original as it was.
Value cloneFilter(Vm& vm, Value self, std::span<const Value>) {
    const FilterPart* original = partOf<FilterPart>(self);
    if (!original) return Value();
    const FilterPart stored = *original;  // reading properties below may run script code
    Value copy = Value::object(vm.newObject(self.asObject()->proto));
    Vm::TempRoot keep(vm, copy);
    attachPart<FilterPart>(copy, stored);
    PropertyCopier copier{vm, self, copy.asObject()};
    Filter fields = defaultFilter(stored.kind);
    std::visit([&](auto& f) { forEachFilterField(f, copier); }, fields);
    return copy;
}

Object* classPrototype(Vm& vm, FilterKind k) {
    Value cls = vm.getMember(Value::object(vm.global), vm.atom(filterClassName(k)));
    Value proto = vm.getMember(cls, vm.atom("prototype"));
    return proto.isObject() ? proto.asObject() : nullptr;
}

// A gradient filter's stops: one for each index that all three lists have.
std::vector<GradientStop> gradientStops(const FilterGradientLists& lists) {
    const size_t count = std::min({lists.colors.size(), lists.alphas.size(), lists.ratios.size()});
    std::vector<GradientStop> stops;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = lists.colors[i];
        stops.push_back({uint8_t(std::lround(lists.ratios[i])),
                         Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(lists.alphas[i] * 255))}});
    }
    return stops;
}

FilterGradientLists gradientLists(const std::vector<GradientStop>& stops) {
    FilterGradientLists lists;
    for (const GradientStop& s : stops) {
        if (lists.colors.size() == size_t(kMaxFilterGradientStops)) break;
        lists.colors.push_back(rgbOf(s.color));
        lists.alphas.push_back(s.color.a / 255.0);
        lists.ratios.push_back(s.ratio);
    }
    return lists;
}

// Reads an instance's properties into a display list filter, each clamped to its
// range; a value that is not a finite number gives the field's default.
struct PropertyReader {
    Vm& vm;
    Value v;
    const FilterPart& part;

    Value get(const char* name) { return vm.getMember(v, vm.atom(name)); }
    double read(const char* name, double fallback, FilterRange range) {
        const double x = vm.toNumber(get(name));
        return std::isfinite(x) ? std::clamp(x, range.lo, range.hi) : fallback;
    }
    template <class T>
    void number(const char* name, T& member, double fallback, FilterRange range) {
        member = T(read(name, fallback, range));
    }
    void angle(const char* name, double& member, double fallbackDegrees) {
        member = radians(read(name, fallbackDegrees, kFilterAngleRange));
    }
    void rgb(const char* name, Rgba& member, uint32_t) {
        const auto rgb = uint32_t(vm.toInt32(get(name)));
        member = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), member.a};
    }
    void alpha(const char* name, Rgba& member, double fallback) {
        member.a = uint8_t(std::lround(read(name, fallback, {0, 1}) * 255));
    }
    void quality(const char* name, uint8_t& passes) { passes = uint8_t(read(name, 1, {0, kMaxFilterPasses})); }
    void flag(const char* name, bool& member, bool) { member = vm.toBoolean(get(name)); }
    void hideObject(const char* name, bool& compositeSource) { compositeSource = !vm.toBoolean(get(name)); }
    void bevelType(const char* name, ShadowFlags& flags) {
        const std::u16string type = vm.toText(get(name));
        flags.inner = type == u"inner";
        flags.onTop = type == u"full";
    }
    void gradientStops(const char*, const char*, const char*, std::vector<GradientStop>& stops) {
        stops = swf::avm1::gradientStops(part.gradient);
    }
    void convolutionMatrix(const char*, const char*, const char*, ConvolutionFilter& f) {
        f.columns = uint8_t(part.convolution.columns);
        f.rows = uint8_t(part.convolution.rows);
        f.matrix.clear();
        for (double w : part.convolution.used()) f.matrix.push_back(float(w));
    }
    void colorMatrix(const char* name, std::array<float, 20>& matrix) {
        const Value m = get(name);
        if (!m.isObject() || m.asObject()->kind != ObjectKind::Array) return;
        const auto& items = static_cast<ArrayObject*>(m.asObject())->items;
        for (size_t i = 0; i < matrix.size() && i < items.size(); ++i) {
            const double x = vm.toNumber(items[i]);
            matrix[i] = std::isfinite(x) ? float(std::clamp(x, kFilterFactorRange.lo, kFilterFactorRange.hi)) : 0;
        }
    }
    void internal(const auto&) {}  // scripts set none: the defaults stay
};

// The constructor's arguments that describe a display list filter, and the
// native lists to give the new instance.
struct ArgumentWriter {
    Vm& vm;
    std::vector<Value> args;
    const std::vector<GradientStop>* stops = nullptr;
    const ConvolutionFilter* convolution = nullptr;

    void put(Value v) { args.push_back(v); }
    void number(const char*, const auto& member, double, FilterRange) { put(Value::number(double(member))); }
    void angle(const char*, double radiansValue, double) { put(Value::number(degrees(radiansValue))); }
    void rgb(const char*, Rgba c, uint32_t) { put(Value::number(rgbOf(c))); }
    void alpha(const char*, Rgba c, double) { put(Value::number(c.a / 255.0)); }
    void quality(const char*, uint8_t passes) { put(Value::number(passes)); }
    void flag(const char*, bool b, bool) { put(Value::boolean(b)); }
    void hideObject(const char*, bool compositeSource) { put(Value::boolean(!compositeSource)); }
    void bevelType(const char*, const ShadowFlags& flags) { put(vm.str(typeName(flags))); }
    void gradientStops(const char*, const char*, const char*, const std::vector<GradientStop>& s) {
        args.insert(args.end(), 3, Value());
        stops = &s;
    }
    void convolutionMatrix(const char*, const char*, const char*, const ConvolutionFilter& f) {
        args.insert(args.end(), 3, Value());
        convolution = &f;
    }
    void colorMatrix(const char*, const std::array<float, 20>& matrix) {
        ArrayObject* a = vm.newArray();
        put(Value::object(a));  // rooted by the caller as an argument
        for (float x : matrix) a->items.push_back(Value::number(x));
    }
    void internal(const auto&) {}
};

// Keeps a list of values alive while host code holds them.
class ValuesRoot {
public:
    ValuesRoot(Vm& vm, const std::vector<Value>& values) : vm_(vm), count_(values.size()) {
        vm_.tempRoots().insert(vm_.tempRoots().end(), values.begin(), values.end());
    }
    ~ValuesRoot() { vm_.tempRoots().resize(vm_.tempRoots().size() - count_); }
    ValuesRoot(const ValuesRoot&) = delete;
    ValuesRoot& operator=(const ValuesRoot&) = delete;

private:
    Vm& vm_;
    size_t count_;
};

}  // namespace

std::optional<Filter> filterFromObject(Vm& vm, Value v) {
    const FilterPart* found = partOf<FilterPart>(v);
    if (!found) return std::nullopt;
    const FilterPart part = *found;  // reading properties may run script code that replaces the part
    Filter filter = defaultFilter(part.kind);
    PropertyReader reader{vm, v, part};
    std::visit([&](auto& f) { forEachFilterField(f, reader); }, filter);
    return filter;
}

Value objectFromFilter(Vm& vm, const Filter& filter) {
    const FilterKind kind = filterKindOf(filter);
    ArgumentWriter writer{vm, {}};
    std::visit([&](const auto& f) { forEachFilterField(f, writer); }, filter);
    const ValuesRoot keepArgs(vm, writer.args);
    Object* proto = classPrototype(vm, kind);
    Value self = Value::object(proto ? vm.newObject(proto) : vm.newObject());
    Vm::TempRoot keep(vm, self);
    construct(vm, self, writer.args, kind);
    if (FilterPart* part = partOf<FilterPart>(self)) {
        if (writer.stops) part->gradient = gradientLists(*writer.stops);
        if (const ConvolutionFilter* f = writer.convolution) {
            part->convolution.columns = std::min<int>(f->columns, kMaxConvolutionSide);
            part->convolution.rows = std::min<int>(f->rows, kMaxConvolutionSide);
            part->convolution.weights.assign(f->matrix.begin(), f->matrix.end());
        }
    }
    return self;
}

void registerFilterClasses(Vm& vm) {
    Object* base = vm.newObject();
    vm.defineNative(base, "clone", cloneFilter);
    vm.define(vm.global, "BitmapFilter", Value::object(vm.newNative(bitmapFilterCtor, base)));
    auto add = [&](FilterKind k, NativeFn fn) {
        Object* p = vm.newObject(base);
        if (k == FilterKind::GradientGlow || k == FilterKind::GradientBevel) defineGradientFilterAccessors(vm, p);
        if (k == FilterKind::Convolution) defineConvolutionFilterAccessors(vm, p);
        vm.define(vm.global, filterClassName(k), Value::object(vm.newNative(fn, p)));
    };
    add(FilterKind::Blur, ctor<FilterKind::Blur>);
    add(FilterKind::DropShadow, ctor<FilterKind::DropShadow>);
    add(FilterKind::Glow, ctor<FilterKind::Glow>);
    add(FilterKind::Bevel, ctor<FilterKind::Bevel>);
    add(FilterKind::ColorMatrix, ctor<FilterKind::ColorMatrix>);
    add(FilterKind::GradientGlow, ctor<FilterKind::GradientGlow>);
    add(FilterKind::GradientBevel, ctor<FilterKind::GradientBevel>);
    add(FilterKind::Convolution, ctor<FilterKind::Convolution>);
}

}  // namespace swf::avm1
