// Sound: a script's handle on the sound stage (see SoundHost.h). The object
// keeps what it attached or loaded; volume and pan belong to the target clip's
// mix, kept by the sound host, so two Sounds on one clip share them.

#include <atomic>
#include <cmath>
#include <string>

#include "swf/avm1/builtins/Builtins.h"
#include "swf/avm1/builtins/ClassHelpers.h"
#include "swf/avm1/builtins/InputEvents.h"

namespace swf::avm1 {

namespace {

// One counter shared by every VM, starting at 1, so no two Sound objects get the same channel id;
// the host's position lookup and soundCompleted identify a Sound only by this id.
std::atomic<uint32_t> nextChannel{1};

struct SoundPart final : NativePart {
    // Only target is a script value the collector must see; the other fields are plain C++ data.
    void trace(Tracer& t) override { t.mark(target); }
    Value target;            // the clip whose sounds this object controls; undefined: the whole movie
    uint32_t channel = nextChannel++;
    std::string exportName;  // attached sound
    std::shared_ptr<const swf::Movie> movie;  // whose export it is: the movie of the code that attached it
    bool loaded = false;     // a file loaded with loadSound
    std::optional<double> durationMs;
    bool playing = false;
};

SoundPart* part(Value self) { return partOf<SoundPart>(self); }

// The empty handle stands for "no clip", which is what an undefined target (the whole movie) or a
// non-clip object becomes when passed to the sound host.
ClipHandle targetOf(SoundPart* p) {
    ClipObject* c = asClip(p->target);
    return c ? c->handle : ClipHandle{};
}

Value soundCtor(Vm& vm, Value self, std::span<const Value> args) {
    // Called as a plain function or on an object outside the Sound chain, no part is attached, and
    // every method then returns undefined without doing anything.
    if (!inheritsFrom(vm, self, "Sound")) return Value();
    Value target = arg(args, 0);
    // A primitive target such as "_root.a" is looked up as a clip path.
    if (!target.isObject() && !target.isNullish()) target = Value::object(clipAtPath(vm, vm.toText(target)));
    attachPart<SoundPart>(self)->target = target;
    return Value();
}

// A playing Sound stays alive (it is a root) until it completes or is stopped.
void setPlaying(Vm& vm, Value self, SoundPart* p, bool playing) {
    // This guard means a second start() does not push self onto the roots again, so a single
    // stop() removes it completely.
    if (p->playing == playing) return;
    p->playing = playing;
    if (playing) {
        vm.extraRoots.push_back(self);
    } else {
        // Matches by object identity; erasing the first match is enough because the guard above
        // allows at most one entry.
        auto it = std::find_if(vm.extraRoots.begin(), vm.extraRoots.end(),
                               [&](Value v) { return v.isObject() && v.asObject() == self.asObject(); });
        if (it != vm.extraRoots.end()) vm.extraRoots.erase(it);
    }
}

Value attachSound(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    if (!p || args.empty()) return Value();
    std::string name = vm.toUtf8(args[0]);
    std::shared_ptr<const swf::Movie> movie = vm.codeMovie();
    // exportedSound yields a duration only when the export exists in the calling code's movie;
    // otherwise the previous attachment is left as it was.
    if (auto duration = vm.sound->exportedSound(name, movie.get())) {
        p->exportName = name;
        p->movie = std::move(movie);
        p->loaded = false;
        p->durationMs = duration;
    }
    return Value();
}

Value start(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    // Nothing plays until attachSound or loadSound has succeeded.
    if (!p || (p->exportName.empty() && !p->loaded)) return Value();
    double offset = argNumber(vm, args, 0, 0);
    double loops = argNumber(vm, args, 1, 1);
    // A NaN, infinite or negative offset becomes 0. For loops, 2.9 becomes 2, 1e9 becomes 65535,
    // and 0 or NaN becomes 1.
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    int loopCount = std::isfinite(loops) && loops >= 1 ? static_cast<int>(std::min(loops, 65535.0)) : 1;
    vm.sound->start(p->channel, targetOf(p), p->exportName, offset, loopCount, p->movie.get());
    setPlaying(vm, self, p, true);
    return Value();
}

Value soundStop(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    if (!p) return Value();
    std::string name = args.empty() || args[0].isNullish() ? std::string() : vm.toUtf8(args[0]);
    vm.sound->stop(targetOf(p), name, vm.codeMovie().get());
    // The host stop is made for any name, but this object is marked stopped only by a nameless
    // stop or one naming its own export.
    if (name.empty() || name == p->exportName) setPlaying(vm, self, p, false);
    return Value();
}

Value getVolume(Vm& vm, Value self, std::span<const Value>) {
    SoundPart* p = part(self);
    return p ? Value::number(vm.sound->transform(targetOf(p)).volume) : Value();
}

Value setVolume(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    double v = argNumber(vm, args, 0, NAN);
    if (!p || !std::isfinite(v)) return Value();
    SoundTransform t = vm.sound->transform(targetOf(p));
    // The volume is truncated (55.9 gives 55) but not clamped.
    t.volume = std::trunc(v);
    vm.sound->setTransform(targetOf(p), t);
    return Value();
}

// Pan -100 (left) .. 100 (right) attenuates the other side.
Value getPan(Vm& vm, Value self, std::span<const Value>) {
    SoundPart* p = part(self);
    if (!p) return Value();
    SoundTransform t = vm.sound->transform(targetOf(p));
    // Inverts what setPan writes. Pan 30 gives ll 70 and rr 100, and 100 - 70 reads back as 30.
    // Pan -40 gives ll 100 and rr 60, and 60 - 100 reads back as -40.
    return Value::number(t.ll < 100 ? 100 - t.ll : t.rr - 100);
}

Value setPan(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    double pan = argNumber(vm, args, 0, NAN);
    if (!p || !std::isfinite(pan)) return Value();
    // The value is truncated before clamping, so 150.7 becomes 100 and -3.9 becomes -3.
    pan = std::clamp(std::trunc(pan), -100.0, 100.0);
    SoundTransform t = vm.sound->transform(targetOf(p));
    t.ll = pan > 0 ? 100 - pan : 100;
    t.rr = pan < 0 ? 100 + pan : 100;
    // Setting a pan discards any cross-channel mixing an earlier setTransform made.
    t.lr = t.rl = 0;
    vm.sound->setTransform(targetOf(p), t);
    return Value();
}

// Member pointers let getTransform and setTransform walk all four levels from one table of
// property names.
struct Channel { const char* name; double SoundTransform::*field; };
constexpr Channel kChannels[] = {
    {"ll", &SoundTransform::ll}, {"lr", &SoundTransform::lr}, {"rr", &SoundTransform::rr}, {"rl", &SoundTransform::rl},
};

Value getTransform(Vm& vm, Value self, std::span<const Value>) {
    SoundPart* p = part(self);
    if (!p) return Value();
    SoundTransform t = vm.sound->transform(targetOf(p));
    Object* o = vm.newObject();
    for (const Channel& c : kChannels) vm.define(o, c.name, Value::number(t.*c.field), 0);
    return Value::object(o);
}

Value setTransform(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    Value given = arg(args, 0);
    if (!p || !given.isObject()) return Value();
    SoundTransform t = vm.sound->transform(targetOf(p));
    for (const Channel& c : kChannels) {
        String* k = vm.atom(c.name);
        // Only keys found on the given object or its prototype chain are applied; a missing key or
        // a non-finite value keeps the current level.
        if (!vm.findInChain(given.asObject(), k, nullptr)) continue;
        double v = vm.toNumber(vm.getMember(given, k));
        if (std::isfinite(v)) t.*c.field = v;
    }
    vm.sound->setTransform(targetOf(p), t);
    return Value();
}

Value position(Vm& vm, Value self, std::span<const Value>) {
    SoundPart* p = part(self);
    if (!p) return Value();
    // The host reports milliseconds for this object's channel, and the result is floored.
    return Value::number(std::floor(vm.sound->positionMs(p->channel)));
}

Value duration(Vm&, Value self, std::span<const Value>) {
    SoundPart* p = part(self);
    // Undefined until attachSound or loadSound has produced a duration.
    if (!p || !p->durationMs) return Value();
    return Value::number(std::floor(*p->durationMs));
}

Value deliverLoad(Vm& vm, Value, std::span<const Value> args) {
    // loadSound queues this with the Sound first and its success flag second, and they are passed
    // on to onLoad.
    Value a[1] = {arg(args, 1)};
    vm.callMethod(arg(args, 0), vm.atom("onLoad"), a);
    return Value();
}

// Loads a sound file next to the movie; a streaming sound starts at once.
Value loadSound(Vm& vm, Value self, std::span<const Value> args) {
    SoundPart* p = part(self);
    if (!p || args.empty()) return Value();
    bool streaming = vm.toBoolean(arg(args, 1));
    auto duration = vm.sound->loadLocalSound(p->channel, vm.toUtf8(args[0]), streaming);
    // A failed load also clears exportName, so an earlier attachment is lost and start() does
    // nothing.
    p->loaded = duration.has_value();
    p->exportName.clear();
    p->durationMs = duration;
    if (p->loaded && streaming) {
        // A loaded file plays with an empty export name and no movie; the channel alone identifies
        // what the host loaded into it.
        vm.sound->start(p->channel, targetOf(p), "", 0, 1, nullptr);
        setPlaying(vm, self, p, true);
    }
    // onLoad is handed to deliverLater instead of being called here, and it fires on failure too,
    // with false.
    deliverLater(vm, self, deliverLoad, Value::boolean(p->loaded));
    return Value();
}

// The sound host reports no byte counts: a loaded file reads as complete.
Value bytes(Vm&, Value self, std::span<const Value>) {
    SoundPart* p = part(self);
    // getBytesLoaded and getBytesTotal both answer 1 for a loaded file, so loaded divided by total
    // reads 1; otherwise undefined.
    return p && p->loaded ? Value::number(1) : Value();
}

}  // namespace

void soundCompleted(Vm& vm, uint32_t channel) {
    // Only playing Sounds sit in extraRoots, so scanning the roots finds the Sound whose channel
    // finished.
    for (Value v : vm.extraRoots) {
        SoundPart* p = part(v);
        if (!p || p->channel != channel) continue;
        // Marking it stopped removes it from the roots, so TempRoot keeps it alive while
        // onSoundComplete runs, and the handler can start it again.
        setPlaying(vm, v, p, false);
        Vm::TempRoot keep(vm, v);
        runGuarded(vm, [&] { vm.callMethod(v, vm.atom("onSoundComplete"), {}); });
        // Returns at once because setPlaying has just erased from the vector this loop is walking.
        return;
    }
}

void registerSoundClass(Vm& vm) {
    Object* p = vm.newObject();
    FunctionObject* ctor = vm.newNative(soundCtor, p);
    vm.defineNative(p, "attachSound", attachSound);
    vm.defineNative(p, "start", start);
    vm.defineNative(p, "stop", soundStop);
    vm.defineNative(p, "getVolume", getVolume);
    vm.defineNative(p, "setVolume", setVolume);
    vm.defineNative(p, "getPan", getPan);
    vm.defineNative(p, "setPan", setPan);
    vm.defineNative(p, "getTransform", getTransform);
    vm.defineNative(p, "setTransform", setTransform);
    vm.defineNative(p, "loadSound", loadSound);
    vm.defineNative(p, "getBytesLoaded", bytes);
    vm.defineNative(p, "getBytesTotal", bytes);
    defineAccessor(vm, p, "position", position);
    defineAccessor(vm, p, "duration", duration);
    vm.define(vm.global, "Sound", Value::object(ctor));
}

}  // namespace swf::avm1
