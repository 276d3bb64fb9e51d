// Number, with toString(radix).

#include <cfloat>
#include <cmath>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

double valueOfThis(Vm& vm, Value self) {
    // A primitive number is used directly and a Number wrapper is unwrapped; any other value goes
    // through toNumber.
    if (self.isNumber()) return self.asNumber();
    if (self.isObject() && self.asObject()->kind == ObjectKind::Number)
        return static_cast<PrimitiveObject*>(self.asObject())->value.asNumber();
    return vm.toNumber(self);
}

Value numberCall(Vm& vm, Value, std::span<const Value> args) {
    // Called as a function with no argument, Number gives 0, not NaN, and always returns a
    // primitive. Construction wraps that same number through toObject.
    return Value::number(args.empty() ? 0 : vm.toNumber(args[0]));
}

Value numberConstruct(Vm& vm, Value, std::span<const Value> args) {
    return Value::object(vm.toObject(Value::number(args.empty() ? 0 : vm.toNumber(args[0]))));
}

Value numberProtoToString(Vm& vm, Value self, std::span<const Value> args) {
    // The radix defaults to 10, and the cast truncates, so 16.9 becomes 16; numberToString
    // receives it unchecked.
    int radix = static_cast<int>(argNumber(vm, args, 0, 10));
    return Value::string(vm.newString(numberToString(valueOfThis(vm, self), radix)));
}

Value numberProtoValueOf(Vm& vm, Value self, std::span<const Value>) { return Value::number(valueOfThis(vm, self)); }

}  // namespace

void registerNumberClass(Vm& vm) {
    FunctionObject* ctor = vm.newNative(numberCall, vm.numberProto);
    ctor->constructor = numberConstruct;
    vm.defineNative(vm.numberProto, "toString", numberProtoToString);
    vm.defineNative(vm.numberProto, "valueOf", numberProtoValueOf);
    uint32_t fixed = DontEnum | DontDelete | ReadOnly;
    vm.define(ctor, "MAX_VALUE", Value::number(DBL_MAX), fixed);
    // MIN_VALUE is the smallest positive subnormal double, not DBL_MIN, which is the smallest
    // normal one.
    vm.define(ctor, "MIN_VALUE", Value::number(4.9406564584124654e-324), fixed);
    vm.define(ctor, "NaN", Value::number(std::nan("")), fixed);
    vm.define(ctor, "POSITIVE_INFINITY", Value::number(INFINITY), fixed);
    vm.define(ctor, "NEGATIVE_INFINITY", Value::number(-INFINITY), fixed);
    vm.define(vm.global, "Number", Value::object(ctor));
}

}  // namespace swf::avm1
