// Function: call and apply.

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

// Called as a constructor, Function gives back a new plain object.
Value functionCtor(Vm& vm, Value, std::span<const Value>) { return Value::object(vm.newObject()); }

Value callFn(Vm& vm, Value self, std::span<const Value> args) {
    // A receiver that is not a function returns undefined rather than throwing.
    if (!asFunction(self)) return Value();
    Value thisArg = arg(args, 0);
    // The first argument becomes `this`, and the rest are passed on as the arguments; with none,
    // the call gets an empty list.
    std::span<const Value> rest = args.size() > 1 ? args.subspan(1) : std::span<const Value>();
    return vm.call(self, thisArg, rest);
}

Value applyFn(Vm& vm, Value self, std::span<const Value> args) {
    if (!asFunction(self)) return Value();
    Value thisArg = arg(args, 0);
    std::vector<Value> list;
    // Only an actual array supplies arguments; any other second argument means the call gets none.
    if (ArrayObject* a = asArray(arg(args, 1))) list = a->items;
    // The argument array stays rooted during the call, while its items are reachable only through
    // a plain vector copy.
    Vm::TempRoot keep(vm, arg(args, 1));
    return vm.call(self, thisArg, list);
}

}  // namespace

void registerFunctionClass(Vm& vm) {
    FunctionObject* ctor = vm.newNative(functionCtor, vm.functionProto);
    vm.defineNative(vm.functionProto, "call", callFn);
    vm.defineNative(vm.functionProto, "apply", applyFn);
    vm.define(vm.global, "Function", Value::object(ctor));
}

}  // namespace swf::avm1
