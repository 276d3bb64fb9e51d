// Error: what scripts throw. The prototype holds the defaults (message and name
// "Error"); the constructor gives an instance its own message when it gets one,
// so an AS2 subclass calling super(msg) gets it on its instance too.

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

Value errorConstruct(Vm& vm, Value self, std::span<const Value> args) {
    // An undefined argument counts as none: the instance keeps reading the prototype's message.
    if (self.isObject() && !arg(args, 0).isUndefined()) vm.setMember(self, vm.atom("message"), args[0]);
    return Value();
}

bool isErrorInstance(Vm& vm, Value v) {
    if (!v.isObject()) return false;
    int guard = 0;
    for (Object* p = v.asObject()->proto; p && guard < 256; p = p->proto, ++guard)
        if (p == vm.errorProto) return true;
    return false;
}

// super(msg) in a subclass reaches here with the instance; Error("text") called
// as a plain function (or as a method of something else) makes a new instance.
Value errorCall(Vm& vm, Value self, std::span<const Value> args) {
    if (isErrorInstance(vm, self)) return errorConstruct(vm, self, args);
    Object* e = vm.newObject(vm.errorProto);
    Value made = Value::object(e);
    Vm::TempRoot keep(vm, made);
    errorConstruct(vm, made, args);
    return made;
}

Value errorToString(Vm& vm, Value self, std::span<const Value>) {
    return Value::string(vm.toString(vm.getMember(self, vm.atom("message"))));
}

}  // namespace

void registerErrorClass(Vm& vm) {
    FunctionObject* ctor = vm.newNative(errorCall, vm.errorProto);
    ctor->constructor = errorConstruct;
    vm.define(vm.errorProto, "message", vm.str("Error"));
    vm.define(vm.errorProto, "name", vm.str("Error"));
    vm.defineNative(vm.errorProto, "toString", errorToString);
    vm.define(vm.global, "Error", Value::object(ctor));
}

}  // namespace swf::avm1
