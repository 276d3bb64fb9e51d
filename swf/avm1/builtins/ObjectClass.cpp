// Object: the root class, with addProperty, watch, registerClass...

#include "swf/avm1/builtins/Builtins.h"

namespace swf::avm1 {

namespace {

Value objectCtor(Vm& vm, Value, std::span<const Value> args) {
    // An object argument is returned as is, and another non-nullish value is wrapped. null,
    // undefined or no argument give a fresh object.
    Value v = arg(args, 0);
    if (v.isObject()) return v;
    if (!v.isNullish()) return Value::object(vm.toObject(v));
    return Value::object(vm.newObject());
}

Value objectConstruct(Vm& vm, Value self, std::span<const Value> args) {
    Value v = arg(args, 0);
    // This is the same as objectCtor, except that the nullish case returns self, the object
    // already made for the new expression.
    if (v.isObject()) return v;
    if (!v.isNullish()) return Value::object(vm.toObject(v));
    return self;
}

Value addProperty(Vm& vm, Value self, std::span<const Value> args) {
    Object* o = thisObject(self);
    String* name = args.empty() ? nullptr : vm.key(vm.toString(args[0]));
    Value getter = arg(args, 1), setter = arg(args, 2);
    // The name must be non-empty and the getter a function. A setter must be exactly null or a
    // function, or the call fails.
    if (!o || !name || name->text.empty() || !asFunction(getter)) return Value::boolean(false);
    if (!setter.isNull() && !asFunction(setter)) return Value::boolean(false);
    Accessor* acc = vm.newAccessor(getter, setter);
    // The lookup is told whether the movie version is below 7. A found property keeps its other
    // flags, such as DontEnum, but loses ReadOnly and becomes an accessor.
    if (Property* p = o->props.find(name, vm.version() < 7)) {
        p->value = Value::object(acc);
        p->flags = (p->flags & ~ReadOnly) | IsAccessor;
    } else {
        o->props.add(name, Value::object(acc), IsAccessor);
    }
    return Value::boolean(true);
}

Value watch(Vm& vm, Value self, std::span<const Value> args) {
    Object* o = thisObject(self);
    if (!o || args.size() < 2 || !asFunction(args[1])) return Value::boolean(false);
    String* name = vm.key(vm.toString(args[0]));
    // The watch list is created only on the first watch; names are compared as the String pointers
    // vm.key returns.
    if (!o->watches) o->watches = std::make_unique<std::vector<Watch>>();
    for (Watch& w : *o->watches) {
        // A second watch on the same name replaces the callback and user data, so each name has at
        // most one entry.
        if (w.name == name) { w.callback = args[1]; w.userData = arg(args, 2); return Value::boolean(true); }
    }
    o->watches->push_back(Watch{name, args[1], arg(args, 2)});
    return Value::boolean(true);
}

Value unwatch(Vm& vm, Value self, std::span<const Value> args) {
    Object* o = thisObject(self);
    if (!o || !o->watches || args.empty()) return Value::boolean(false);
    String* name = vm.key(vm.toString(args[0]));
    size_t before = o->watches->size();
    std::erase_if(*o->watches, [&](const Watch& w) { return w.name == name; });
    // The result is true only if an entry was removed. An object never watched has no list and
    // gives false.
    return Value::boolean(o->watches->size() != before);
}

Value hasOwnProperty(Vm& vm, Value self, std::span<const Value> args) {
    Object* o = thisObject(self);
    if (!o || args.empty()) return Value::boolean(false);
    String* name = vm.key(vm.toString(args[0]));
    // On an array, an index name is tested against the item count: for a two-item array, "1" gives
    // true and "2" gives false.
    if (ArrayObject* a = asArray(self); a && name->arrayIndex >= 0)
        return Value::boolean(static_cast<size_t>(name->arrayIndex) < a->items.size());
    return Value::boolean(vm.findOwn(o, name) != nullptr);
}

Value isPropertyEnumerable(Vm& vm, Value self, std::span<const Value> args) {
    Object* o = thisObject(self);
    if (!o || args.empty()) return Value::boolean(false);
    Property* p = vm.findOwn(o, vm.key(vm.toString(args[0])));
    return Value::boolean(p && !(p->flags & DontEnum));
}

Value isPrototypeOf(Vm&, Value self, std::span<const Value> args) {
    Object* o = thisObject(self);
    Value v = arg(args, 0);
    if (!o || !v.isObject()) return Value::boolean(false);
    int guard = 0;
    // The walk starts at v's prototype, not v itself, and stops after 256 links, so a longer or
    // cyclic chain gives false.
    for (Object* p = v.asObject()->proto; p && guard < 256; p = p->proto, ++guard)
        if (p == o) return Value::boolean(true);
    return Value::boolean(false);
}

Value registerClass(Vm& vm, Value, std::span<const Value> args) {
    if (args.size() < 2) return Value::boolean(false);
    String* name = vm.key(vm.toString(args[0]));
    // Before version 7 the name is folded before storing.
    if (vm.version() < 7) name = name->folded();  // found by any spelling (see Vm::registeredClass)
    // null or undefined removes the registration, a function sets it, and any other value fails
    // with false.
    if (args[1].isNull() || args[1].isUndefined()) vm.registeredClasses.erase(name);
    else if (asFunction(args[1])) vm.registeredClasses[name] = args[1];
    else return Value::boolean(false);
    return Value::boolean(true);
}

Value objectProtoToString(Vm& vm, Value self, std::span<const Value>) {
    // Functions report "[type Function]", and every other value "[object Object]"; toLocaleString
    // shares this function.
    if (self.isObject() && self.asObject()->kind == ObjectKind::Function) return vm.str("[type Function]");
    return vm.str("[object Object]");
}

Value objectProtoValueOf(Vm&, Value self, std::span<const Value>) { return self; }

}  // namespace

void registerObjectClass(Vm& vm) {
    Object* proto = vm.objectProto;
    FunctionObject* ctor = vm.newNative(objectCtor, proto);
    ctor->constructor = objectConstruct;
    vm.defineNative(proto, "addProperty", addProperty);
    vm.defineNative(proto, "watch", watch);
    vm.defineNative(proto, "unwatch", unwatch);
    vm.defineNative(proto, "hasOwnProperty", hasOwnProperty);
    vm.defineNative(proto, "isPropertyEnumerable", isPropertyEnumerable);
    vm.defineNative(proto, "isPrototypeOf", isPrototypeOf);
    vm.defineNative(proto, "toString", objectProtoToString);
    vm.defineNative(proto, "toLocaleString", objectProtoToString);
    vm.defineNative(proto, "valueOf", objectProtoValueOf);
    vm.defineNative(ctor, "registerClass", registerClass);
    vm.define(vm.global, "Object", Value::object(ctor));
}

}  // namespace swf::avm1
