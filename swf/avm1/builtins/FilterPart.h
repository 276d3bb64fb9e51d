#pragma once
// What a filter instance keeps natively: its class, and for the gradient and
// convolution classes the array-valued properties. Those are stored here, behind
// accessors, so that a script gets and gives copies (changing an array it read
// or passed in leaves the filter as it was) and the values are clamped once, on
// the way in.

#include <cstdint>
#include <string_view>
#include <vector>

#include "swf/core/FilterFields.h"
#include "swf/avm1/Vm.h"

namespace swf::avm1 {


// The three lists of a gradient filter, each at most kMaxFilterGradientStops long.
// They are kept apart, as scripts set them one by one; a drawn filter uses as many
// stops as all three have.
struct FilterGradientLists {
    std::vector<uint32_t> colors;  // 0xRRGGBB
    std::vector<double> alphas;    // 0..1
    std::vector<double> ratios;    // 0..255
};

// A convolution filter's size and weights. The weights are kept as the script gave
// them (up to the largest matrix); the filter uses the first columns * rows of
// them, 0 for any missing, so that setting `matrix` before the sizes loses nothing.
struct FilterConvolutionMatrix {
    int columns = 0, rows = 0;  // 0..kMaxConvolutionSide each
    std::vector<double> weights;
    // The columns * rows weights the filter uses.
    std::vector<double> used() const;
};

struct FilterPart final : NativePart {
    explicit FilterPart(FilterKind k) : kind(k) {}
    FilterKind kind;
    FilterGradientLists gradient;            // the gradient classes only
    FilterConvolutionMatrix convolution;     // ConvolutionFilter only
};

// Sets the stored field `name` ("colors", "matrixX"...) of the filter `self` from a
// script value, copied and clamped; nothing when `self` has no filter part. The part
// is looked up after the value is read, as reading it may run script code.
void storeFilterField(Vm& vm, Value self, std::string_view name, Value v);

// The accessors of the stored fields, on the class's prototype.
void defineGradientFilterAccessors(Vm& vm, Object* prototype);
void defineConvolutionFilterAccessors(Vm& vm, Object* prototype);

}  // namespace swf::avm1
