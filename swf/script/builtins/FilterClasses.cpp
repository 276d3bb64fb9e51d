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

#include "swf/script/builtins/FilterClasses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/script/builtins/Builtins.h"
#include "swf/script/builtins/ClassHelpers.h"
#include "swf/script/builtins/FilterPart.h"

namespace swf::script {
namespace {

// One constructor argument of a filter class: its property name, how its default is made, and the
// numeric default for Number fields. The tables below list fields in argument order, so argument i
// fills field i.
struct FilterField {
    enum Kind : uint8_t {
        Number,      // a number, `fallback` by default
        FalseFlag,   // a boolean, false by default
        TrueFlag,    // a boolean, true by default
        InnerType,   // "inner", "outer" or "full"; "inner" by default
        Stored,      // kept in the native part behind an accessor (an array or a matrix size)
    };
    const char* name;
    Kind kind = Number;
    double fallback = 0;
};

// Constructor arguments in order, with their defaults.
constexpr FilterField kBlur[] = {{"blurX", FilterField::Number, 4}, {"blurY", FilterField::Number, 4}, {"quality", FilterField::Number, 1}};
// hideObject is read back inverted: filterFromObject turns it into compositeSource = !hideObject,
// and objectFromFilter turns it back.
constexpr FilterField kDropShadow[] = {
    {"distance", FilterField::Number, 4}, {"angle", FilterField::Number, 45},   {"color", FilterField::Number, 0},
    {"alpha", FilterField::Number, 1},    {"blurX", FilterField::Number, 4},    {"blurY", FilterField::Number, 4},
    {"strength", FilterField::Number, 1}, {"quality", FilterField::Number, 1},  {"inner", FilterField::FalseFlag},
    {"knockout", FilterField::FalseFlag}, {"hideObject", FilterField::FalseFlag}};
// Glow has no distance or angle, and its defaults differ from the shadow's: red, blur 6, strength
// 2.
constexpr FilterField kGlow[] = {{"color", FilterField::Number, 0xFF0000}, {"alpha", FilterField::Number, 1},
                           {"blurX", FilterField::Number, 6},        {"blurY", FilterField::Number, 6},
                           {"strength", FilterField::Number, 2},     {"quality", FilterField::Number, 1},
                           {"inner", FilterField::FalseFlag},        {"knockout", FilterField::FalseFlag}};
// The bevel's type text, not an inner flag, chooses inner, outer or full placement.
constexpr FilterField kBevel[] = {
    {"distance", FilterField::Number, 4},       {"angle", FilterField::Number, 45},      {"highlightColor", FilterField::Number, 0xFFFFFF},
    {"highlightAlpha", FilterField::Number, 1}, {"shadowColor", FilterField::Number, 0}, {"shadowAlpha", FilterField::Number, 1},
    {"blurX", FilterField::Number, 4},          {"blurY", FilterField::Number, 4},       {"strength", FilterField::Number, 1},
    {"quality", FilterField::Number, 1},        {"type", FilterField::InnerType},        {"knockout", FilterField::FalseFlag}};
// Both gradient classes take the same arguments; the lists start empty.
constexpr FilterField kGradient[] = {
    {"distance", FilterField::Number, 4}, {"angle", FilterField::Number, 45},  {"colors", FilterField::Stored},
    {"alphas", FilterField::Stored},      {"ratios", FilterField::Stored},     {"blurX", FilterField::Number, 4},
    {"blurY", FilterField::Number, 4},    {"strength", FilterField::Number, 1}, {"quality", FilterField::Number, 1},
    {"type", FilterField::InnerType},     {"knockout", FilterField::FalseFlag}};
// `color` and `alpha` fill the samples outside the image when `clamp` is false.
constexpr FilterField kConvolution[] = {
    {"matrixX", FilterField::Stored},         {"matrixY", FilterField::Stored},   {"matrix", FilterField::Stored},
    {"divisor", FilterField::Number, 1},      {"bias", FilterField::Number, 0},   {"preserveAlpha", FilterField::TrueFlag},
    {"clamp", FilterField::TrueFlag},         {"color", FilterField::Number, 0},  {"alpha", FilterField::Number, 0}};

// ColorMatrixFilter gets an empty span because construct and cloneFilter handle its single matrix
// property themselves. The two gradient classes share one table.
std::span<const FilterField> fieldsOf(FilterClass k) {
    switch (k) {
    case FilterClass::Blur: return kBlur;
    case FilterClass::DropShadow: return kDropShadow;
    case FilterClass::Glow: return kGlow;
    case FilterClass::Bevel: return kBevel;
    case FilterClass::GradientGlow:
    case FilterClass::GradientBevel: return kGradient;
    case FilterClass::Convolution: return kConvolution;
    case FilterClass::ColorMatrix: break;
    }
    return {};
}

// These names are both the global properties registerFilterClasses defines and the ones
// classPrototype looks up, so the two stay in step.
const char* classNameOf(FilterClass k) {
    switch (k) {
    case FilterClass::Blur: return "BlurFilter";
    case FilterClass::DropShadow: return "DropShadowFilter";
    case FilterClass::Glow: return "GlowFilter";
    case FilterClass::Bevel: return "BevelFilter";
    case FilterClass::ColorMatrix: return "ColorMatrixFilter";
    case FilterClass::GradientGlow: return "GradientGlowFilter";
    case FilterClass::GradientBevel: return "GradientBevelFilter";
    case FilterClass::Convolution: return "ConvolutionFilter";
    }
    return "";
}

// Flags and type get fixed defaults and Number fields their fallback. Stored fields would land
// here too, but construct never asks for them.
Value defaultOf(Vm& vm, const FilterField& f) {
    switch (f.kind) {
    case FilterField::FalseFlag: return Value::boolean(false);
    case FilterField::TrueFlag: return Value::boolean(true);
    case FilterField::InnerType: return vm.str("inner");
    case FilterField::Number:
    case FilterField::Stored: break;
    }
    return Value::number(f.fallback);
}

// A 4×5 row-major colour matrix. i % 6 == 0 holds for 0, 6, 12 and 18, which are the entries r*5 +
// r of rows 0..3, so each channel keeps its own value and every offset is 0.
Value identityMatrix(Vm& vm) {
    ArrayObject* a = vm.newArray();
    for (int i = 0; i < 20; ++i) a->items.push_back(Value::number(i % 6 == 0 ? 1 : 0));
    return Value::object(a);
}

// Attaches the native FilterPart before any property is defined, so Stored fields have somewhere
// to go. A self that is not an object is left untouched.
void construct(Vm& vm, Value self, std::span<const Value> args, FilterClass kind) {
    if (!self.isObject()) return;
    attachPart<FilterPart>(self, kind);
    Object* o = self.asObject();
    if (kind == FilterClass::ColorMatrix) {
        Value m = arg(args, 0);
        // An object argument is stored as given, the same array and not a copy; anything else gets
        // the identity.
        vm.define(o, "matrix", m.isObject() ? m : identityMatrix(vm), 0);
        return;
    }
    const auto fields = fieldsOf(kind);
    for (size_t i = 0; i < fields.size(); ++i) {
        Value v = arg(args, i);
        if (fields[i].kind == FilterField::Stored)
            storeFilterField(vm, self, fields[i].name, v);  // undefined leaves the empty default
        else
            vm.define(o, fields[i].name, v.isUndefined() ? defaultOf(vm, fields[i]) : v, 0);
    }
}

// One native constructor per class is stamped from this template, with the kind fixed at compile
// time; it returns undefined.
template <FilterClass K>
Value ctor(Vm& vm, Value self, std::span<const Value> args) {
    construct(vm, self, args, K);
    return Value();
}

// BitmapFilter itself describes no filter: it is the common prototype that
// gives every filter clone().
Value bitmapFilterCtor(Vm&, Value, std::span<const Value>) { return Value(); }

// clone(): a new instance of the same class (the same prototype) with the same
// values, sharing nothing with the original: arrays are copied, so changing the
// copy's matrix or lists leaves the original as it was.
Value cloneFilter(Vm& vm, Value self, std::span<const Value>) {
    const FilterPart* original = partOf<FilterPart>(self);
    if (!original) return Value();
    const FilterPart stored = *original;  // reading properties below may run script code
    Value copy = Value::object(vm.newObject(self.asObject()->proto));
    // Keeps the copy rooted while the steps below allocate arrays and read properties.
    Vm::TempRoot keep(vm, copy);
    // The copied part carries the gradient lists and convolution matrix by value, so Stored fields
    // need no property copy below.
    attachPart<FilterPart>(copy, stored);
    Object* o = copy.asObject();
    if (stored.kind == FilterClass::ColorMatrix) {
        Value m = vm.getMember(self, vm.atom("matrix"));
        // Only an array matrix is duplicated, item by item; any other value is passed on as it is.
        if (ArrayObject* items = asArray(m)) {
            ArrayObject* a = vm.newArray();
            a->items = items->items;
            m = Value::object(a);
        }
        vm.define(o, "matrix", m, 0);
        return copy;
    }
    for (const FilterField& f : fieldsOf(stored.kind))
        if (f.kind != FilterField::Stored) vm.define(o, f.name, vm.getMember(self, vm.atom(f.name)), 0);
    return copy;
}

// Looks the class up on the global object each time, so it finds whatever is held under that name
// now. Anything but an object prototype gives null, and make then builds a plain object.
Object* classPrototype(Vm& vm, FilterClass k) {
    Value cls = vm.getMember(Value::object(vm.global), vm.atom(classNameOf(k)));
    Value proto = vm.getMember(cls, vm.atom("prototype"));
    return proto.isObject() ? proto.asObject() : nullptr;
}

// NaN and infinities give the fallback and everything else is clamped: a blurX of 300 becomes 255,
// and NaN gives 4.
double number(Vm& vm, Value o, const char* name, double fallback, double lo, double hi) {
    const double v = vm.toNumber(vm.getMember(o, vm.atom(name)));
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// The colour goes through toInt32, and its low 24 bits become red, green and blue. Alpha is
// clamped to 0..1 and scaled, so 0.5 becomes lround(127.5) = 128.
Rgba color(Vm& vm, Value o, const char* rgbName, const char* alphaName) {
    const auto rgb = uint32_t(vm.toInt32(vm.getMember(o, vm.atom(rgbName))));
    const double a = number(vm, o, alphaName, 1, 0, 1);
    return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(a * 255))};
}

// Quality is clamped to 0..kMaxFilterPasses and then truncated, so 2.7 becomes 2 passes.
uint8_t passes(Vm& vm, Value o) { return uint8_t(number(vm, o, "quality", 1, 0, kMaxFilterPasses)); }
bool flag(Vm& vm, Value o, const char* name) { return vm.toBoolean(vm.getMember(o, vm.atom(name))); }
std::u16string typeText(Vm& vm, Value o) { return vm.toText(vm.getMember(o, vm.atom("type"))); }
double radians(double degrees) { return degrees * std::numbers::pi / 180; }
double degrees(double radians) { return radians * 180 / std::numbers::pi; }
// Drops the alpha channel; it is the inverse of the byte split in color.
uint32_t rgbOf(Rgba c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// A gradient filter's stops: one for each index that all three lists have.
std::vector<GradientStop> gradientStops(const FilterGradientLists& lists) {
    // Lists of unequal length are cut to the shortest. Ratios are rounded to a byte, and alphas
    // are multiplied by 255 and rounded.
    const size_t count = std::min({lists.colors.size(), lists.alphas.size(), lists.ratios.size()});
    std::vector<GradientStop> stops;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t rgb = lists.colors[i];
        stops.push_back({uint8_t(std::lround(lists.ratios[i])),
                         Rgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(lists.alphas[i] * 255))}});
    }
    return stops;
}

// The reverse of gradientStops, keeping at most kMaxFilterGradientStops stops and turning alpha
// bytes back into 0..1.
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

// Angle, distance, strength, type, knockout and quality: what the bevel and
// the two gradient filters read alike.
template <class F>
void readBevelShape(Vm& vm, Value v, F& f) {
    // Angles are clamped in degrees and stored in radians; distance stays within ±32768 and
    // strength within 0..255.
    f.angle = radians(number(vm, v, "angle", 45, -1e6, 1e6));
    f.distance = number(vm, v, "distance", 4, -32768, 32768);
    f.strength = float(number(vm, v, "strength", 1, 0, 255));
    const std::u16string type = typeText(vm, v);
    // Type "inner" sets inner and "full" sets onTop, and any other text gives an outer filter.
    // compositeSource is always true here.
    f.flags = {type == u"inner", flag(vm, v, "knockout"), true, type == u"full"};
    f.passes = passes(vm, v);
}

template <class G>
G gradientFilter(Vm& vm, Value v, const FilterGradientLists& lists) {
    G f;
    f.stops = gradientStops(lists);
    f.blurX = number(vm, v, "blurX", 4, 0, 255);
    f.blurY = number(vm, v, "blurY", 4, 0, 255);
    readBevelShape(vm, v, f);
    return f;
}

ConvolutionFilter convolutionFilter(Vm& vm, Value v, const FilterConvolutionMatrix& m) {
    ConvolutionFilter f;
    // Size and weights come from the native part; the weights are those m.used() returns.
    f.columns = uint8_t(m.columns);
    f.rows = uint8_t(m.rows);
    for (double w : m.used()) f.matrix.push_back(float(w));
    f.divisor = float(number(vm, v, "divisor", 1, -1e6, 1e6));  // 0 stays 0: drawing divides by 1 then
    f.bias = float(number(vm, v, "bias", 0, -1e6, 1e6));
    f.preserveAlpha = flag(vm, v, "preserveAlpha");
    f.clamp = flag(vm, v, "clamp");
    // The fill colour is read as in color(), but alpha defaults to 0 here, matching kConvolution.
    const auto rgb = uint32_t(vm.toInt32(vm.getMember(v, vm.atom("color"))));
    const double a = number(vm, v, "alpha", 0, 0, 1);
    f.defaultColor = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), uint8_t(std::lround(a * 255))};
    return f;
}

// onTop wins over inner, so a filter flagged with both reads back as "full".
const char* typeName(const ShadowFlags& flags) { return flags.onTop ? "full" : flags.inner ? "inner" : "outer"; }

}  // namespace

// Turns a script filter object into a display list filter; an object without a FilterPart gives
// nothing. Each property is read and clamped now, so values a script wrote after construction take
// effect.
std::optional<Filter> filterFromObject(Vm& vm, Value v) {
    const FilterPart* found = partOf<FilterPart>(v);
    if (!found) return std::nullopt;
    const FilterPart part = *found;  // reading properties may run script code that replaces the part
    // Blur radii are clamped to 0..255, with the class's own default on non-finite input.
    auto blur = [&](const char* name, double fallback) { return number(vm, v, name, fallback, 0, 255); };
    switch (part.kind) {
    case FilterClass::Blur: return BlurFilter{blur("blurX", 4), blur("blurY", 4), passes(vm, v)};
    case FilterClass::DropShadow: {
        DropShadowFilter f;
        f.color = color(vm, v, "color", "alpha");
        f.blurX = blur("blurX", 4);
        f.blurY = blur("blurY", 4);
        f.angle = radians(number(vm, v, "angle", 45, -1e6, 1e6));
        f.distance = number(vm, v, "distance", 4, -32768, 32768);
        f.strength = float(number(vm, v, "strength", 1, 0, 255));
        // hideObject becomes compositeSource inverted, and drop shadows are never on top.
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
        readBevelShape(vm, v, f);
        return f;
    }
    case FilterClass::ColorMatrix: {
        ColorMatrixFilter f;
        Value m = vm.getMember(v, vm.atom("matrix"));
        // A matrix that is not an array leaves the default-constructed matrix. A short array
        // changes only the first entries, items past 20 are ignored, and non-finite items become
        // 0.
        if (!m.isObject() || m.asObject()->kind != ObjectKind::Array) return f;
        const auto& items = static_cast<ArrayObject*>(m.asObject())->items;
        for (size_t i = 0; i < 20 && i < items.size(); ++i) {
            const double x = vm.toNumber(items[i]);
            f.matrix[i] = std::isfinite(x) ? float(std::clamp(x, -1e6, 1e6)) : 0;
        }
        return f;
    }
    case FilterClass::GradientGlow: return gradientFilter<GradientGlowFilter>(vm, v, part.gradient);
    case FilterClass::GradientBevel: return gradientFilter<GradientBevelFilter>(vm, v, part.gradient);
    case FilterClass::Convolution: return convolutionFilter(vm, v, part.convolution);
    }
    return std::nullopt;
}

// Builds a script object from a display list filter by running construct with arguments in each
// table's order. It undoes what filterFromObject converted: radians go back to degrees, alpha
// bytes to 0..1, and compositeSource to hideObject.
Value objectFromFilter(Vm& vm, const Filter& filter) {
    auto make = [&](FilterClass k, std::initializer_list<Value> args) {
        Object* proto = classPrototype(vm, k);
        Value self = Value::object(proto ? vm.newObject(proto) : vm.newObject());
        // Roots the new object while construct allocates strings and properties.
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
        const char* type = typeName(f->flags);
        return make(FilterClass::Bevel,
                    {num(f->distance), num(degrees(f->angle)), num(rgbOf(f->highlightColor)),
                     alpha(f->highlightColor), num(rgbOf(f->shadowColor)), alpha(f->shadowColor), num(f->blurX),
                     num(f->blurY), num(f->strength), num(f->passes), vm.str(type), boolean(f->flags.knockout)});
    }
    if (const auto* f = std::get_if<ColorMatrixFilter>(&filter)) {
        ArrayObject* a = vm.newArray();
        Value m = Value::object(a);
        // The array must stay rooted while make allocates the filter object.
        Vm::TempRoot keep(vm, m);
        for (float x : f->matrix) a->items.push_back(Value::number(x));
        return make(FilterClass::ColorMatrix, {m});
    }
    // Undefined placeholders for Stored arguments, so construct leaves those fields empty; the
    // native part is filled directly afterwards.
    const Value none;
    auto gradient = [&](FilterClass k, const auto& f) {
        Value self = make(k, {num(f.distance), num(degrees(f.angle)), none, none, none, num(f.blurX), num(f.blurY),
                              num(f.strength), num(f.passes), vm.str(typeName(f.flags)), boolean(f.flags.knockout)});
        if (FilterPart* part = partOf<FilterPart>(self)) part->gradient = gradientLists(f.stops);
        return self;
    };
    if (const auto* f = std::get_if<GradientGlowFilter>(&filter)) return gradient(FilterClass::GradientGlow, *f);
    if (const auto* f = std::get_if<GradientBevelFilter>(&filter)) return gradient(FilterClass::GradientBevel, *f);
    if (const auto* f = std::get_if<ConvolutionFilter>(&filter)) {
        Value self = make(FilterClass::Convolution,
                          {none, none, none, num(f->divisor), num(f->bias), boolean(f->preserveAlpha),
                           boolean(f->clamp), num(rgbOf(f->defaultColor)), alpha(f->defaultColor)});
        if (FilterPart* part = partOf<FilterPart>(self)) {
            // Sides are capped at kMaxConvolutionSide, and the weights are copied in full.
            part->convolution.columns = std::min<int>(f->columns, kMaxConvolutionSide);
            part->convolution.rows = std::min<int>(f->rows, kMaxConvolutionSide);
            part->convolution.weights.assign(f->matrix.begin(), f->matrix.end());
        }
        return self;
    }
    // A filter of any kind not handled above becomes a plain object.
    return Value::object(vm.newObject());
}

// One shared base prototype holds clone and backs BitmapFilter, and each class gets its own
// prototype inheriting from it. The gradient and convolution prototypes also get accessors for
// their Stored fields. Constructors are published on the global object under classNameOf's names.
void registerFilterClasses(Vm& vm) {
    Object* base = vm.newObject();
    vm.defineNative(base, "clone", cloneFilter);
    vm.define(vm.global, "BitmapFilter", Value::object(vm.newNative(bitmapFilterCtor, base)));
    auto add = [&](FilterClass k, NativeFn fn) {
        Object* p = vm.newObject(base);
        if (k == FilterClass::GradientGlow || k == FilterClass::GradientBevel) defineGradientFilterAccessors(vm, p);
        if (k == FilterClass::Convolution) defineConvolutionFilterAccessors(vm, p);
        vm.define(vm.global, classNameOf(k), Value::object(vm.newNative(fn, p)));
    };
    add(FilterClass::Blur, ctor<FilterClass::Blur>);
    add(FilterClass::DropShadow, ctor<FilterClass::DropShadow>);
    add(FilterClass::Glow, ctor<FilterClass::Glow>);
    add(FilterClass::Bevel, ctor<FilterClass::Bevel>);
    add(FilterClass::ColorMatrix, ctor<FilterClass::ColorMatrix>);
    add(FilterClass::GradientGlow, ctor<FilterClass::GradientGlow>);
    add(FilterClass::GradientBevel, ctor<FilterClass::GradientBevel>);
    add(FilterClass::Convolution, ctor<FilterClass::Convolution>);
}

}  // namespace swf::script
