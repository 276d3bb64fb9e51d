// Boolean.

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// A primitive boolean is used as is, a Boolean wrapper gives its stored value, and anything else
// goes through the general conversion.
bool valueOfThis(Vm& vm, Value self) {
    if (self.isBoolean()) return self.asBoolean();
    if (self.isObject() && self.asObject()->kind == ObjectKind::Boolean)
        return static_cast<PrimitiveObject*>(self.asObject())->value.asBoolean();
    return vm.toBoolean(self);
}

// Called without `new`, Boolean gives a primitive; the constructor below wraps the same value in
// an object.
Value booleanCall(Vm& vm, Value, std::span<const Value> args) { return Value::boolean(vm.toBoolean(arg(args, 0))); }

Value booleanConstruct(Vm& vm, Value, std::span<const Value> args) {
    return Value::object(vm.toObject(Value::boolean(vm.toBoolean(arg(args, 0)))));
}

Value booleanProtoToString(Vm& vm, Value self, std::span<const Value>) { return vm.str(valueOfThis(vm, self) ? "true" : "false"); }
Value valueOf(Vm& vm, Value self, std::span<const Value>) { return Value::boolean(valueOfThis(vm, self)); }

}  // namespace

void registerBooleanClass(Vm& vm) {
    // The same prototype serves Boolean instances, and booleanConstruct handles `new`.
    FunctionObject* ctor = vm.newNative(booleanCall, vm.booleanProto);
    ctor->constructor = booleanConstruct;
    vm.defineNative(vm.booleanProto, "toString", booleanProtoToString);
    vm.defineNative(vm.booleanProto, "valueOf", valueOf);
    vm.define(vm.global, "Boolean", Value::object(ctor));
}

}  // namespace swf::avm1
