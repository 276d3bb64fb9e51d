// The array-valued properties of the gradient and convolution filter classes:
// accessors that hand out fresh arrays and copy (and clamp) what they are given.

#include <algorithm>
#include <array>
#include <cmath>

#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/FilterPart.h"

namespace swf::avm1 {
namespace {

// The order matches kStoredFieldNames, because a field is turned into its name, and a name back
// into a field, by index.
enum class StoredField : uint8_t { Colors, Alphas, Ratios, MatrixX, MatrixY, Matrix };

constexpr std::array<const char*, 6> kStoredFieldNames = {"colors", "alphas", "ratios", "matrixX", "matrixY",
                                                          "matrix"};
// Caps the weights at one full matrix of the largest size, whatever the current columns and rows
// are.
constexpr size_t kMaxConvolutionWeights = size_t(kMaxConvolutionSide) * size_t(kMaxConvolutionSide);

// A number clamped to lo..hi; not-a-number counts as 0.
double clampedOrZero(double x, double lo, double hi) { return std::isnan(x) ? 0 : std::clamp(x, lo, hi); }

// The first `maxCount` items of an array, each converted; empty for other values.
// The array is indexed afresh for each item, since a conversion may run script
// code that changes the array.
template <class T, class Convert>
std::vector<T> readStoredList(Value v, size_t maxCount, Convert convert) {
    std::vector<T> out;
    ArrayObject* a = asArray(v);
    if (!a) return out;
    for (size_t i = 0; i < maxCount && i < a->items.size(); ++i) {
        const Value item = a->items[i];
        out.push_back(convert(item));
    }
    return out;
}

// 0..kMaxConvolutionSide, whole.
int convolutionSide(Vm& vm, Value v) {
    // The side is clamped, then floored: 3.7 gives 3, -2 gives 0, NaN gives 0, and anything above
    // the limit gives kMaxConvolutionSide.
    return int(std::floor(clampedOrZero(vm.toNumber(v), 0, kMaxConvolutionSide)));
}

template <class T>
Value numberArray(Vm& vm, const std::vector<T>& items) {
    ArrayObject* a = vm.newArray();
    for (T x : items) a->items.push_back(Value::number(double(x)));
    return Value::object(a);
}

// Every case converts the whole value first and only then looks up the part. A conversion may run
// script code, and the part is fetched again after it. When `self` has no filter part, the
// converted value is dropped.
void storeFieldValue(Vm& vm, Value self, StoredField field, Value v) {
    constexpr size_t stops = kMaxFilterGradientStops;
    switch (field) {
    case StoredField::Colors: {
        // Colors keep their low 24 bits after integer conversion: 0x1FF0000 becomes 0xFF0000, and
        // -1 becomes 0xFFFFFF.
        auto colors = readStoredList<uint32_t>(v, stops, [&](Value x) { return uint32_t(vm.toInt32(x)) & 0xFFFFFF; });
        if (FilterPart* part = partOf<FilterPart>(self)) part->gradient.colors = std::move(colors);
        return;
    }
    case StoredField::Alphas: {
        auto alphas = readStoredList<double>(v, stops, [&](Value x) { return clampedOrZero(vm.toNumber(x), 0, 1); });
        if (FilterPart* part = partOf<FilterPart>(self)) part->gradient.alphas = std::move(alphas);
        return;
    }
    case StoredField::Ratios: {
        auto ratios = readStoredList<double>(v, stops, [&](Value x) { return clampedOrZero(vm.toNumber(x), 0, 255); });
        if (FilterPart* part = partOf<FilterPart>(self)) part->gradient.ratios = std::move(ratios);
        return;
    }
    case StoredField::MatrixX:
    case StoredField::MatrixY: {
        const int side = convolutionSide(vm, v);
        if (FilterPart* part = partOf<FilterPart>(self))
            (field == StoredField::MatrixX ? part->convolution.columns : part->convolution.rows) = side;
        return;
    }
    case StoredField::Matrix: {
        // Weights far outside any useful range are held to ±1e6 so that sums stay finite.
        auto weights = readStoredList<double>(
            v, kMaxConvolutionWeights, [&](Value x) { return clampedOrZero(vm.toNumber(x), -1e6, 1e6); });
        if (FilterPart* part = partOf<FilterPart>(self)) part->convolution.weights = std::move(weights);
        return;
    }
    }
}

// Returns undefined when the receiver has no filter part.
template <StoredField F>
Value getStored(Vm& vm, Value self, std::span<const Value>) {
    const FilterPart* part = partOf<FilterPart>(self);
    if (!part) return Value();
    switch (F) {
    case StoredField::Colors: return numberArray(vm, part->gradient.colors);
    case StoredField::Alphas: return numberArray(vm, part->gradient.alphas);
    case StoredField::Ratios: return numberArray(vm, part->gradient.ratios);
    case StoredField::MatrixX: return Value::number(part->convolution.columns);
    case StoredField::MatrixY: return Value::number(part->convolution.rows);
    // Hands out only the used weights, padded or cut to fit. With 2 columns, 2 rows and weights
    // [1,2,3], the result is [1,2,3,0].
    case StoredField::Matrix: return numberArray(vm, part->convolution.used());
    }
    return Value();
}

template <StoredField F>
Value setStored(Vm& vm, Value self, std::span<const Value> args) {
    // A setter call without an argument stores undefined, which leaves an empty list or a side of
    // 0.
    storeFieldValue(vm, self, F, arg(args, 0));
    return Value();
}

template <StoredField F>
void defineStored(Vm& vm, Object* prototype) {
    defineAccessor(vm, prototype, kStoredFieldNames[size_t(F)], getStored<F>, setStored<F>);
}

}  // namespace

std::vector<double> FilterConvolutionMatrix::used() const {
    // Zero columns or rows give an empty list. The size product cannot overflow, as each side is
    // at most kMaxConvolutionSide.
    std::vector<double> out(size_t(columns) * size_t(rows), 0.0);
    std::copy_n(weights.begin(), std::min(weights.size(), out.size()), out.begin());
    return out;
}

void storeFilterField(Vm& vm, Value self, std::string_view name, Value v) {
    // A name that is not a stored field matches nothing and leaves the filter unchanged.
    for (size_t i = 0; i < kStoredFieldNames.size(); ++i)
        if (name == kStoredFieldNames[i]) storeFieldValue(vm, self, StoredField(i), v);
}

void defineGradientFilterAccessors(Vm& vm, Object* prototype) {
    defineStored<StoredField::Colors>(vm, prototype);
    defineStored<StoredField::Alphas>(vm, prototype);
    defineStored<StoredField::Ratios>(vm, prototype);
}

void defineConvolutionFilterAccessors(Vm& vm, Object* prototype) {
    defineStored<StoredField::MatrixX>(vm, prototype);
    defineStored<StoredField::MatrixY>(vm, prototype);
    defineStored<StoredField::Matrix>(vm, prototype);
}

}  // namespace swf::avm1
