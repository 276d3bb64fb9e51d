// SharedObject: getLocal returns one object per name with a `data` object. It
// lives in memory only (this player writes nothing to disk), so flush succeeds
// and the data is gone when the movie closes.

#include "swf/script/builtins/Builtins.h"
#include "swf/script/builtins/ClassHelpers.h"

namespace swf::script {

namespace {

constexpr size_t kMaxSharedObjects = 1000;

// The objects made so far, by "path|name", kept on a hidden property of the class.
Object* registry(Vm& vm, Value self) {
    Value r = vm.getMember(self, vm.atom("__sharedObjects"));
    return r.isObject() ? r.asObject() : nullptr;
}

Value getLocal(Vm& vm, Value self, std::span<const Value> args) {
    Object* reg = registry(vm, self);
    if (!reg || args.empty() || args[0].isNullish()) return Value::null();
    std::u16string name = vm.toText(args[0]);
    if (name.empty()) return Value::null();
    for (char16_t c : name)
        if (c == '~' || c == '%' || c == '&' || c == '\\' || c == ';' || c == ':' || c == '"' || c == '\'' ||
            c == ',' || c == '<' || c == '>' || c == '?' || c == '#' || c == ' ')
            return Value::null();
    std::u16string path = args.size() > 1 && !args[1].isNullish() ? vm.toText(args[1]) : std::u16string();
    String* key = vm.atom(path + u"|" + name);
    if (Property* p = reg->props.find(key)) return p->value;
    if (reg->props.size() >= kMaxSharedObjects) return Value::null();
    Value proto = vm.getMember(self, vm.names().prototype);
    Object* so = vm.newObject(proto.isObject() ? proto.asObject() : vm.objectProto);
    Vm::TempRoot keep(vm, Value::object(so));
    vm.define(so, "data", Value::object(vm.newObject()), DontDelete);
    reg->props.add(key, Value::object(so), 0);
    return Value::object(so);
}

Value flush(Vm&, Value self, std::span<const Value>) { return Value::boolean(self.isObject()); }

Value clear(Vm& vm, Value self, std::span<const Value>) {
    if (self.isObject()) vm.define(self.asObject(), "data", Value::object(vm.newObject()), DontDelete);
    return Value();
}

// Bytes the data would take written out: a rough count of names and values.
Value getSize(Vm& vm, Value self, std::span<const Value>) {
    Value data = vm.getMember(self, vm.atom("data"));
    if (!data.isObject()) return Value::number(0);
    std::vector<String*> names;
    vm.enumerate(data, names);
    double size = 0;
    for (String* n : names) size += static_cast<double>(n->length() + vm.toText(vm.getMember(data, vm.key(n))).size() + 2);
    return Value::number(size);
}

Value nothing(Vm&, Value, std::span<const Value>) { return Value(); }

}  // namespace

void registerSharedObjectClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(nothing, p);
    vm.define(ctor, "__sharedObjects", Value::object(vm.newObject(nullptr)), DontEnum | DontDelete | ReadOnly);
    vm.defineNative(ctor, "getLocal", getLocal);
    vm.defineNative(p, "flush", flush);
    vm.defineNative(p, "clear", clear);
    vm.defineNative(p, "getSize", getSize);
    vm.defineNative(p, "close", nothing);
    vm.defineNative(p, "connect", nothing);
    vm.define(vm.global, "SharedObject", Value::object(ctor));
}

}  // namespace swf::script
