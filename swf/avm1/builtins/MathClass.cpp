// Math.

#include <cmath>

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Adapts a one-argument double function to the native call signature; the first argument is read
// through argNumber with NaN as the fallback, and the result is always returned as a number.
template <double (*F)(double)>
Value unary(Vm& vm, Value, std::span<const Value> args) {
    return Value::number(F(argNumber(vm, args, 0, std::nan(""))));
}

// Halves round toward positive infinity: 2.5 becomes floor(3.0) = 3, -2.5 becomes floor(-2.0) =
// -2, and -2.6 becomes floor(-2.1) = -3.
double roundHalfUp(double d) { return std::floor(d + 0.5); }

Value atan2Fn(Vm& vm, Value, std::span<const Value> args) {
    // The first argument is y and the second is x, as in std::atan2, so atan2(1, 0) gives pi/2.
    return Value::number(std::atan2(argNumber(vm, args, 0, std::nan("")), argNumber(vm, args, 1, std::nan(""))));
}

Value powFn(Vm& vm, Value, std::span<const Value> args) {
    return Value::number(std::pow(argNumber(vm, args, 0, std::nan("")), argNumber(vm, args, 1, std::nan(""))));
}

Value minFn(Vm& vm, Value, std::span<const Value> args) {
    // With no arguments the result is +Infinity, the value that no number can undercut.
    if (args.empty()) return Value::number(INFINITY);
    double r = vm.toNumber(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        double v = vm.toNumber(args[i]);
        // A NaN on either side makes r NaN, and r stays NaN for every later step because isnan(r)
        // is tested each time. This test is needed because v < r is false whenever either side is
        // NaN. Every argument is still converted, even after NaN is reached. For example, min(3,
        // NaN, 1) gives NaN, and min(5) gives 5 without any comparison.
        if (std::isnan(v) || std::isnan(r)) r = std::nan("");
        else if (v < r) r = v;
    }
    return Value::number(r);
}

Value maxFn(Vm& vm, Value, std::span<const Value> args) {
    // Mirrors minFn: with no arguments the result is -Infinity, and any NaN makes the result NaN.
    if (args.empty()) return Value::number(-INFINITY);
    double r = vm.toNumber(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        double v = vm.toNumber(args[i]);
        if (std::isnan(v) || std::isnan(r)) r = std::nan("");
        else if (v > r) r = v;
    }
    return Value::number(r);
}

Value randomFn(Vm& vm, Value, std::span<const Value>) { return Value::number(vm.random()); }

// These wrappers give the unary template a non-overloaded function of exact type double(double).
// Taking the address of the overloaded standard functions directly would be ambiguous.
double absD(double d) { return std::fabs(d); }
double sqrtD(double d) { return std::sqrt(d); }
double sinD(double d) { return std::sin(d); }
double cosD(double d) { return std::cos(d); }
double tanD(double d) { return std::tan(d); }
double asinD(double d) { return std::asin(d); }
double acosD(double d) { return std::acos(d); }
double atanD(double d) { return std::atan(d); }
double expD(double d) { return std::exp(d); }
double logD(double d) { return std::log(d); }
double floorD(double d) { return std::floor(d); }
double ceilD(double d) { return std::ceil(d); }

}  // namespace

void registerMathClass(Vm& vm) {
    // Math is a plain object with members, not a constructor.
    Object* m = vm.newObject();
    vm.defineNative(m, "abs", unary<absD>);
    vm.defineNative(m, "sqrt", unary<sqrtD>);
    vm.defineNative(m, "sin", unary<sinD>);
    vm.defineNative(m, "cos", unary<cosD>);
    vm.defineNative(m, "tan", unary<tanD>);
    vm.defineNative(m, "asin", unary<asinD>);
    vm.defineNative(m, "acos", unary<acosD>);
    vm.defineNative(m, "atan", unary<atanD>);
    vm.defineNative(m, "exp", unary<expD>);
    vm.defineNative(m, "log", unary<logD>);
    vm.defineNative(m, "floor", unary<floorD>);
    vm.defineNative(m, "ceil", unary<ceilD>);
    // roundHalfUp is used instead of std::round, which rounds halves away from zero and would give
    // -3 for -2.5 where this gives -2.
    vm.defineNative(m, "round", unary<roundHalfUp>);
    vm.defineNative(m, "atan2", atan2Fn);
    vm.defineNative(m, "pow", powFn);
    vm.defineNative(m, "min", minFn);
    vm.defineNative(m, "max", maxFn);
    vm.defineNative(m, "random", randomFn);
    // The constants are hidden from enumeration and cannot be deleted or assigned.
    uint32_t fixed = DontEnum | DontDelete | ReadOnly;
    vm.define(m, "PI", Value::number(M_PI), fixed);
    vm.define(m, "E", Value::number(M_E), fixed);
    vm.define(m, "LN2", Value::number(M_LN2), fixed);
    vm.define(m, "LN10", Value::number(M_LN10), fixed);
    vm.define(m, "LOG2E", Value::number(M_LOG2E), fixed);
    vm.define(m, "LOG10E", Value::number(M_LOG10E), fixed);
    vm.define(m, "SQRT2", Value::number(M_SQRT2), fixed);
    vm.define(m, "SQRT1_2", Value::number(M_SQRT1_2), fixed);
    vm.define(vm.global, "Math", Value::object(m));
}

}  // namespace swf::avm1
