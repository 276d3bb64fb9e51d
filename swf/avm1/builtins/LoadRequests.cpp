/*
 * Loads and sends for script objects that fetch name=value text or XML. startLocalLoad resets
 * `loaded` and the byte counts, reads the file through the host, and schedules `deliver` for the
 * next tick. failRemoteLoad hands the URL to the host and schedules the same delivery with no
 * data. `deliver` fills in the byte counts and calls the target's onData, so whatever onData the
 * object or its class has decides what happens to the text. The prototype methods only check their
 * receiver and arguments before calling these paths, and report true once a request was handed on.
 */
#include "swf/avm1/builtins/LoadRequests.h"

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

// Runs on the tick after a load starts. When text arrived, both counts become its length in UTF-16
// units after decoding, not the file's size in bytes. onData is then called with the text, or with
// undefined when nothing was read.
Value deliver(Vm& vm, Value, std::span<const Value> args) {
    Value target = arg(args, 0), data = arg(args, 1);
    if (!target.isObject()) return Value();
    // An undefined `data` skips this, so _bytesTotal stays undefined after a failed load.
    if (data.isString()) {
        auto n = Value::number(static_cast<double>(data.asString()->length()));
        vm.define(target.asObject(), "_bytesLoaded", n, DontEnum);
        vm.define(target.asObject(), "_bytesTotal", n, DontEnum);
    }
    Value a[1] = {data};
    vm.callMethod(target, vm.atom("onData"), a);
    return Value();
}

}  // namespace

void startLocalLoad(Vm& vm, Value target, Value url) {
    if (!target.isObject()) return;
    // This is reset before the file is read, so a script that checks `loaded` right after calling
    // load sees false until delivery.
    vm.setMember(target, vm.atom("loaded"), Value::boolean(false));
    vm.define(target.asObject(), "_bytesLoaded", Value::number(0), DontEnum);
    // The total is unknown until delivery, so it starts as undefined rather than 0.
    vm.define(target.asObject(), "_bytesTotal", Value(), DontEnum);
    std::optional<std::string> text = vm.host().readLocalFile(vm.toUtf8(url));
    Value data;
    if (text) {
        // The size is checked against the VM's string limit before the decoded copy is made.
        vm.checkString(text->size());
        data = Value::string(vm.newString(fromUtf8(*text)));
    }
    deliverLater(vm, target, deliver, data);
}

void failRemoteLoad(Vm& vm, Value target, Value url) {
    // The request always goes to the host as a POST with no target window, even when `target` is
    // not an object.
    vm.host().getUrl(vm.toUtf8(url), "", UrlMethod::Post);
    if (!target.isObject()) return;
    vm.setMember(target, vm.atom("loaded"), Value::boolean(false));
    deliverLater(vm, target, deliver, Value());
}

UrlMethod sendMethod(Vm& vm, Value method) {
    if (method.isNullish()) return UrlMethod::Post;
    std::string m = vm.toUtf8(method);
    // The name is upper-cased byte by byte, so "get" and "Get" both select GET. Any other text,
    // such as "PUT", falls back to POST.
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return m == "GET" ? UrlMethod::Get : UrlMethod::Post;
}

namespace {

Value load(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject() || args.empty()) return Value::boolean(false);
    startLocalLoad(vm, self, args[0]);
    return Value::boolean(true);
}

Value send(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject() || args.empty()) return Value::boolean(false);
    // The second argument is the window target, empty when it is omitted. The third is the method,
    // read by sendMethod.
    vm.host().getUrl(vm.toUtf8(args[0]), args.size() > 1 ? vm.toUtf8(args[1]) : "", sendMethod(vm, arg(args, 2)));
    return Value::boolean(true);
}

Value sendAndLoad(Vm& vm, Value self, std::span<const Value> args) {
    // The argument order is url first, then the object that receives the reply. A call that lacks
    // the reply object returns false and does nothing.
    if (!self.isObject() || args.size() < 2) return Value::boolean(false);
    failRemoteLoad(vm, args[1], args[0]);
    return Value::boolean(true);
}

// Both counts are plain, non-enumerable properties that startLocalLoad and deliver write, so a
// script can overwrite them.
Value getBytesLoaded(Vm& vm, Value self, std::span<const Value>) { return vm.getMember(self, vm.atom("_bytesLoaded")); }
Value getBytesTotal(Vm& vm, Value self, std::span<const Value>) { return vm.getMember(self, vm.atom("_bytesTotal")); }

}  // namespace

void defineLoadRequestMethods(Vm& vm, Object* proto) {
    vm.defineNative(proto, "load", load);
    vm.defineNative(proto, "send", send);
    vm.defineNative(proto, "sendAndLoad", sendAndLoad);
    vm.defineNative(proto, "onLoad", returnUndefined);
    vm.defineNative(proto, "addRequestHeader", returnUndefined);
    vm.defineNative(proto, "getBytesLoaded", getBytesLoaded);
    vm.defineNative(proto, "getBytesTotal", getBytesTotal);
    vm.define(proto, "contentType", vm.str("application/x-www-form-urlencoded"));
}

}  // namespace swf::avm1
