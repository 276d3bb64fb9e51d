// MovieClipLoader: loads a movie into a clip or a level as loadMovie does and
// tells its listeners (the loader itself first) how the load goes:
// onLoadStart, onLoadProgress and onLoadComplete when the file has been read,
// onLoadInit once the movie's first frame has run, or onLoadError. The host
// carries the load out on a later tick, never inside loadClip.

#include <optional>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"

namespace swf::avm1 {

namespace {

// Loads under way at once per VM; loadClip refuses more.
constexpr size_t kMaxLoadsUnderWay = 1024;
constexpr int kMaxLevel = 1 << 20;

struct LoadTarget {
    ClipHandle clip;
    std::optional<int> level;
};

// "_levelN" in any case, N only digits.
std::optional<int> levelNamed(std::u16string_view text) {
    constexpr std::u16string_view prefix = u"_level";
    if (text.size() <= prefix.size() || text.size() > prefix.size() + 7) return std::nullopt;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char16_t c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
        if (c != prefix[i]) return std::nullopt;
    }
    int n = 0;
    for (char16_t c : text.substr(prefix.size())) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Where a load goes: a clip, a level number, "_levelN", or a path to a clip.
std::optional<LoadTarget> loadTarget(Vm& vm, Value v) {
    if (v.isNumber()) {
        const double n = v.asNumber();
        if (!(n >= 0 && n <= kMaxLevel)) return std::nullopt;
        return LoadTarget{{}, static_cast<int>(n)};
    }
    if (ClipObject* c = asClip(v)) return LoadTarget{c->handle, std::nullopt};
    if (v.isString()) {
        if (auto level = levelNamed(v.asString()->text)) return LoadTarget{{}, *level};
        if (ClipObject* c = clipAtPath(vm, v.asString()->text)) return LoadTarget{c->handle, std::nullopt};
    }
    return std::nullopt;
}

ClipHandle clipOf(Vm& vm, const LoadTarget& t) { return t.level ? vm.host().level(*t.level) : t.clip; }

Value loaderCtor(Vm& vm, Value self, std::span<const Value>) {
    if (!inheritsFrom(vm, self, "MovieClipLoader")) return Value();
    // The loader hears its own events: handlers set on it run like a listener's.
    ArrayObject* listeners = vm.newArray();
    listeners->items.push_back(self);
    vm.define(self.asObject(), "_listeners", Value::object(listeners), DontEnum);
    return Value();
}

Value loadClip(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject() || args.size() < 2 || args[0].isNullish()) return Value::boolean(false);
    const auto target = loadTarget(vm, args[1]);
    const std::string url = vm.toUtf8(args[0]);
    if (!target || url.empty() || vm.movieLoaders.size() >= kMaxLoadsUnderWay) return Value::boolean(false);
    uint32_t ticket = vm.nextMovieLoad++;
    if (ticket == 0) ticket = vm.nextMovieLoad++;  // 0 means nobody is told
    if (!vm.host().requestMovie(ticket, target->clip, target->level, url)) return Value::boolean(false);
    vm.movieLoaders[ticket] = self;
    return Value::boolean(true);
}

Value unloadClip(Vm& vm, Value, std::span<const Value> args) {
    const auto target = loadTarget(vm, arg(args, 0));
    if (!target) return Value::boolean(false);
    return Value::boolean(vm.host().requestMovie(0, target->clip, target->level, {}));
}

Value getProgress(Vm& vm, Value, std::span<const Value> args) {
    const auto target = loadTarget(vm, arg(args, 0));
    const auto bytes = target ? vm.host().movieBytes(clipOf(vm, *target)) : std::nullopt;
    Object* o = vm.newObject();
    vm.define(o, "bytesLoaded", bytes ? Value::number(bytes->loaded) : Value(), 0);
    vm.define(o, "bytesTotal", bytes ? Value::number(bytes->total) : Value(), 0);
    return Value::object(o);
}

}  // namespace

void movieLoadEvent(Vm& vm, uint32_t ticket, std::string_view event, std::span<const Value> args, bool last) {
    auto it = vm.movieLoaders.find(ticket);
    if (it == vm.movieLoaders.end()) return;
    const Value loader = it->second;
    if (last) vm.movieLoaders.erase(it);
    Vm::TempRoot keep(vm, loader);
    broadcast(vm, loader, event, args);
}

void registerMovieClipLoaderClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(loaderCtor, p);
    vm.defineNative(p, "loadClip", loadClip);
    vm.defineNative(p, "unloadClip", unloadClip);
    vm.defineNative(p, "getProgress", getProgress);
    // Listeners are kept as AsBroadcaster keeps them.
    const Value broadcaster = vm.getMember(Value::object(vm.global), vm.atom("AsBroadcaster"));
    for (const char* name : {"addListener", "removeListener", "broadcastMessage"}) {
        const Value fn = broadcaster.isObject() ? vm.getMember(broadcaster, vm.atom(name)) : Value();
        if (asFunction(fn)) vm.define(p, name, fn);
    }
    vm.define(vm.global, "MovieClipLoader", Value::object(ctor));
}

}  // namespace swf::avm1
