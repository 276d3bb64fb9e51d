// SharedObject: getLocal gives one object per local path and name, whose
// `data` comes from the movie's store when the host has one (one file per
// object, see swf/storage). flush() writes it at once, and every object is
// written again when the movie unloads, so saved progress outlives the window.
// A movie's objects together stay under its store's limit: a write past it is
// refused (flush answers false), as there is nobody to ask for more room.
// Without a store, data lives in memory only and flush measures it against
// the same limit without writing.

#include "swf/avm1/builtins/SharedObjectClass.h"

#include <limits>
#include <unordered_map>

#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/AmfConversion.h"
#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/storage/SharedObjectStore.h"

namespace swf::avm1 {

namespace {

using storage::SharedObjectStore;

constexpr size_t kMaxSharedObjects = 1000;
constexpr size_t kMaxNameLength = 1024;  // code units
// Data is never turned into more bytes than this: far past any store's limit,
// it only bounds the memory a huge object costs to measure.
constexpr size_t kMaxEncodedBytes = 16u << 20;

// Which object of the store a SharedObject is.
struct SharedObjectPart final : NativePart {
    SharedObjectPart(std::string local, std::string n) : localPath(std::move(local)), name(std::move(n)) {}
    std::string localPath;  // as the store keys it
    std::string name;       // UTF-8
};

// The objects getLocal made, by local path and name, in the order made. It
// lives on an object only the VM's roots hold, so scripts can neither reach
// nor replace it, and the movie's unloading still finds every object.
struct SharedObjectRegistry final : NativePart {
    void trace(Tracer& t) override {
        t.markPtr(prototype);
        for (Object* o : objects) t.markPtr(o);
    }
    Object* prototype = nullptr;
    std::unordered_map<std::string, Object*> byKey;
    std::vector<Object*> objects;
};

SharedObjectRegistry* registryOf(Vm& vm) {
    for (Value v : vm.extraRoots)
        if (auto* r = partOf<SharedObjectRegistry>(v)) return r;
    return nullptr;
}

// Names with these characters, control characters, or past kMaxNameLength are refused.
bool validName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == '~' || c == '%' || c == '&' || c == '\\' || c == ';' || c == ':' ||
            c == '"' || c == '\'' || c == ',' || c == '<' || c == '>' || c == '?' || c == '#' || c == ' ')
            return false;
    return true;
}

// The object's `data` as stored (no getter runs); null when a script put a non-object there.
Object* dataOf(Vm& vm, Value self) {
    if (!self.isObject()) return nullptr;
    const Property* p = self.asObject()->props.find(vm.atom("data"));
    return p && !(p->flags & IsAccessor) && p->value.isObject() ? p->value.asObject() : nullptr;
}

size_t limitOf(const SharedObjectStore* store) {
    return store ? store->movieLimit() : SharedObjectStore::kDefaultMovieLimit;
}

// The file `self` would be written as: empty when its data has nothing to
// keep, nothing when it cannot be written at all.
std::optional<std::vector<uint8_t>> fileBytes(Vm& vm, Value self, const SharedObjectPart& part) {
    Object* data = dataOf(vm, self);
    if (!data) return std::vector<uint8_t>();
    std::optional<storage::SolContents> contents = toAmf(vm, data, kMaxEncodedBytes);
    if (!contents) return std::nullopt;
    if (contents->members.empty()) return std::vector<uint8_t>();
    contents->name = part.name;
    return storage::encodeSolFile(*contents);
}

// Writes `self` to the store (or, without one, checks it against the limit);
// `reserve` asks for that much room at least. False when refused.
bool save(Vm& vm, Value self, const SharedObjectPart& part, size_t reserve) {
    SharedObjectStore* store = vm.host().sharedObjectStore();
    std::optional<std::vector<uint8_t>> bytes = fileBytes(vm, self, part);
    if (!bytes) return false;
    if (bytes->empty()) {  // nothing to keep: no file
        if (reserve > limitOf(store)) return false;
        if (store) store->remove(part.localPath, part.name);
        return true;
    }
    if (store) return store->write(part.localPath, part.name, *bytes, reserve);
    return std::max(bytes->size(), reserve) <= limitOf(store);
}

Value getLocal(Vm& vm, Value, std::span<const Value> args) {
    SharedObjectRegistry* registry = registryOf(vm);
    if (!registry || args.empty() || args[0].isNullish()) return Value::null();
    const std::u16string name = vm.toText(args[0]);
    if (!validName(name)) return Value::null();
    const std::string requested = args.size() > 1 && !args[1].isNullish() ? vm.toUtf8(args[1]) : std::string();
    SharedObjectStore* store = vm.host().sharedObjectStore();
    std::string localPath = requested;
    if (store) {
        std::optional<std::string> allowed = store->localPath(requested);
        if (!allowed) return Value::null();  // a path this movie may not use
        localPath = std::move(*allowed);
    }
    std::string nameUtf8 = toUtf8(name);
    const std::string key = std::to_string(localPath.size()) + ":" + localPath + nameUtf8;
    if (auto it = registry->byKey.find(key); it != registry->byKey.end()) return Value::object(it->second);
    if (registry->objects.size() >= kMaxSharedObjects) return Value::null();

    Object* so = vm.newObject(registry->prototype ? registry->prototype : vm.objectProto);
    Vm::TempRoot keep(vm, Value::object(so));
    attachPart<SharedObjectPart>(Value::object(so), localPath, nameUtf8);
    Object* data = vm.newObject();
    vm.define(so, "data", Value::object(data), DontDelete);
    registry->byKey.emplace(key, so);
    registry->objects.push_back(so);
    if (store) {
        // A missing, damaged or hostile file leaves the data empty.
        if (std::optional<std::vector<uint8_t>> bytes = store->read(localPath, nameUtf8)) {
            if (std::optional<storage::SolContents> contents = storage::decodeSolFile(*bytes))
                fromAmf(vm, data, *contents, bytes->size());
        }
    }
    return Value::object(so);
}

Value flush(Vm& vm, Value self, std::span<const Value> args) {
    const auto* part = partOf<SharedObjectPart>(self);
    if (!part) return Value::boolean(false);
    double minimum = args.empty() || args[0].isUndefined() ? 0 : vm.toNumber(args[0]);
    size_t reserve = 0;
    if (minimum >= static_cast<double>(std::numeric_limits<uint32_t>::max())) reserve = std::numeric_limits<uint32_t>::max();
    else if (minimum > 0) reserve = static_cast<size_t>(minimum);
    return Value::boolean(save(vm, self, *part, reserve));
}

Value sharedObjectClear(Vm& vm, Value self, std::span<const Value>) {
    if (!self.isObject()) return Value();
    vm.define(self.asObject(), "data", Value::object(vm.newObject()), DontDelete);
    if (const auto* part = partOf<SharedObjectPart>(self))
        if (SharedObjectStore* store = vm.host().sharedObjectStore()) store->remove(part->localPath, part->name);
    return Value();
}

// The bytes its file takes (or would take): 0 while the data holds nothing to keep.
Value getSize(Vm& vm, Value self, std::span<const Value>) {
    const SharedObjectPart none({}, {});
    const auto* part = partOf<SharedObjectPart>(self);
    std::optional<std::vector<uint8_t>> bytes = fileBytes(vm, self, part ? *part : none);
    return Value::number(bytes ? static_cast<double>(bytes->size()) : 0);
}


}  // namespace

void saveSharedObjects(Vm& vm) {
    SharedObjectRegistry* registry = registryOf(vm);
    if (!registry || !vm.host().sharedObjectStore()) return;
    for (Object* so : registry->objects) {
        const auto* part = partOf<SharedObjectPart>(Value::object(so));
        if (!part) continue;
        // Reading the data allocates nothing in the heap, so no limit should stop it; if one
        // did, the other objects are still written (this runs as the movie goes).
        try {
            save(vm, Value::object(so), *part, 0);
        } catch (const ScriptAbort&) {
        }
    }
}

void registerSharedObjectClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(returnUndefined, p);
    Object* holder = vm.newObject(nullptr);
    attachPart<SharedObjectRegistry>(Value::object(holder))->prototype = p;
    vm.extraRoots.push_back(Value::object(holder));
    vm.defineNative(ctor, "getLocal", getLocal);
    vm.defineNative(p, "flush", flush);
    vm.defineNative(p, "clear", sharedObjectClear);
    vm.defineNative(p, "getSize", getSize);
    vm.defineNative(p, "close", returnUndefined);
    vm.defineNative(p, "connect", returnUndefined);
    vm.define(vm.global, "SharedObject", Value::object(ctor));
}

}  // namespace swf::avm1
