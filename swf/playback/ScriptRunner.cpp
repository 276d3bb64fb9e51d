/*
 * Drives one movie's ActionScript engine through the timeline's queued script events. The
 * constructor builds the host, then the engine on top of it. It hooks text fields bound to
 * variables, and it hooks early class construction so the later Construct event does not run the
 * constructor twice. drain takes the instance's queued events in rounds, because scripts can queue
 * more. afterTick moves the clock on, tells MovieClipLoader listeners about loads around the
 * tick's scripts, runs timers, and triggers collection. Clip action records are parsed once and
 * cached by the address of their bytes.
 */
#include "swf/playback/ScriptRunner.h"

#include "swf/playback/FocusScriptBridge.h"
#include "swf/playback/KeyboardFocus.h"
#include "swf/avm1/Conversions.h"
#include "swf/avm1/builtins/InputEvents.h"
#include "swf/avm1/builtins/SharedObjectClass.h"

namespace swf {

using avm1::ClipEvent;
using avm1::ClipEventList;
using avm1::ClipHandle;
using avm1::EventConstruct;
using avm1::EventEnterFrame;
using avm1::EventInitialize;
using avm1::EventLoad;
using avm1::EventUnload;
using avm1::HostValue;
using avm1::Limits;
using avm1::ScriptEngine;
using avm1::Vm;
using avm1::numberToString;
using avm1::parseClipActions;
using avm1::toUtf8;

namespace {
// The id goes in the high half and the generation in the low half, so a reused id gives a new key;
// id 2 with generation 5 becomes 0x0000000200000005.
uint64_t handleKey(ClipHandle h) { return uint64_t(h.id) << 32 | h.generation; }
}  // namespace

ScriptRunner::ScriptRunner(MovieInstance& instance, std::string movieFolder, Limits limits)
    : instance_(instance), host_(instance, std::move(movieFolder)) {
    engine_ = std::make_unique<ScriptEngine>(instance.movie().header.version, host_, limits);
    // Fields bound to a variable show its value, read when the frame is drawn.
    instance_.setVariableSource([this](ObjectHandle clip, const std::string& variable) -> std::optional<std::string> {
        const HostValue v = engine_->getVariable(ScriptHost::toScript(clip), variable);
        if (const std::string* s = std::get_if<std::string>(&v)) return *s;
        if (const double* d = std::get_if<double>(&v)) return toUtf8(numberToString(*d));
        if (const bool* b = std::get_if<bool>(&v)) return std::string(*b ? "true" : "false");
        return std::nullopt;  // undefined: the field keeps its own text
    });
    // Runs when a script-made clip's constructor runs early; the key tells run() to skip
    // clipConstructed at the Construct event.
    host_.setConstructHook([this](ClipHandle clip) {
        constructed_.insert(handleKey(clip));
        engine_->clipConstructed(clip);
    });
}

// Shared objects are written while the engine still lives, and the variable source is cleared
// because its lambda captures this runner.
ScriptRunner::~ScriptRunner() {
    saveSharedObjects(engine_->vm());
    instance_.setVariableSource({});
}

void ScriptRunner::keepSharedObjects(std::unique_ptr<storage::SharedObjectStore> store) {
    sharedObjects_ = std::move(store);
    host_.setSharedObjectStore(sharedObjects_.get());
}

void ScriptRunner::connectFocus(KeyboardFocus& focus) {
    if (!focusBridge_) focusBridge_ = std::make_unique<FocusScriptBridge>(*engine_);
    focus.setScripts(focusBridge_.get());
    host_.setKeyboardFocus(&focus);
}

// Detaching falls back to the VM's silent sound, and it drops the stop-all hook that held the old
// pointer.
void ScriptRunner::attachSound(avm1::SoundHost* sound) {
    Vm& vm = engine_->vm();
    vm.sound = sound ? sound : &vm.silentSound;
    if (sound) host_.setStopAllSounds([sound] { sound->stop({}, "", nullptr); });
    else host_.setStopAllSounds({});
}

// Cached lists are keyed by the addresses of bytes from freed movies, so they must go with the
// decoded code.
void ScriptRunner::forgetCode() {
    clipEvents_.clear();
    engine_->vm().forgetDecodedCode();
}

void ScriptRunner::soundCompleted(uint32_t channel) {
    avm1::soundCompleted(engine_->vm(), channel);
    drain();
}

// Gives null for no record, an empty record, or a record with no handlers. Clips sharing one byte
// vector share one parsed list.
const ClipEventList* ScriptRunner::clipEvents(const std::vector<uint8_t>* raw, ObjectHandle clip) {
    if (!raw || raw->empty()) return nullptr;
    auto it = clipEvents_.find(raw);
    if (it == clipEvents_.end())  // the record is laid out as the movie that placed the clip says
        it = clipEvents_.emplace(raw, parseClipActions(*raw, instance_.movieOf(clip).header.version)).first;
    return it->second.handlers.empty() ? nullptr : &it->second;
}

void ScriptRunner::run(const ScriptEvent& e) {
    const ClipHandle clip = ScriptHost::toScript(e.target);
    auto clipEvent = [&](ClipEvent event) {
        if (const ClipEventList* list = clipEvents(e.clipActions, e.target)) engine_->runClipEvent(clip, *list, event);
    };
    switch (e.kind) {
    case ScriptEventKind::InitActions:
        if (e.actions) engine_->runInitActions(*e.actions, clip);
        break;
    case ScriptEventKind::FrameActions:
        if (e.actions) engine_->runActions(*e.actions, clip);
        break;
    case ScriptEventKind::Construct:
        clipEvent(EventConstruct);
        // erase returns 0 when the hook has not run the constructor, so it runs here. Either way
        // the key is gone afterwards.
        if (!constructed_.erase(handleKey(clip))) engine_->clipConstructed(clip);
        break;
    case ScriptEventKind::Initialize:
        clipEvent(EventInitialize);
        break;
    case ScriptEventKind::Load:
        clipEvent(EventLoad);
        engine_->callHandler(clip, "onLoad");
        break;
    case ScriptEventKind::EnterFrame:
        clipEvent(EventEnterFrame);
        engine_->callHandler(clip, "onEnterFrame");
        break;
    case ScriptEventKind::Unload:
        // The clip has left the display list; for its own handlers it is still there.
        host_.setUnloading(clip, e.targetPath);
        clipEvent(EventUnload);
        engine_->callHandler(clip, "onUnload");
        // Clears the unloading state so later scripts see the clip as gone.
        host_.setUnloading({}, {});
        break;
    }
}

// Round 0 runs what was queued before the call, and each later round runs what the round before it
// queued. Events still taken at round 64 are traced and discarded, not run.
void ScriptRunner::drain() {
    engine_->beginFrame();
    for (int round = 0;; ++round) {
        std::vector<ScriptEvent> events = instance_.takeScriptEvents();
        if (events.empty()) break;
        if (round == kMaxRoundsPerDrain) {
            host_.trace("Scripts kept jumping between frames; the rest of this frame's scripts were skipped.");
            break;
        }
        // Events queued while these run (a goto from a script) come in the next round, in order.
        for (const ScriptEvent& e : events) run(e);
    }
    // Scripts may have changed whether the engine wants ticks, so the instance is told again after
    // every drain.
    updateNeedsTicks();
}

// Outcomes beyond MovieLoads::kMaxPending are dropped, not queued.
void ScriptRunner::moviesLoaded(std::vector<MovieLoadOutcome> outcomes) {
    for (MovieLoadOutcome& o : outcomes)
        if (loadOutcomes_.size() < MovieLoads::kMaxPending) loadOutcomes_.push_back(std::move(o));
}

// Before the tick's scripts: start, progress and completion (or the error);
// after them, once the loaded movie's first frame has run: init.
void ScriptRunner::movieLoadEvents(const std::vector<MovieLoadOutcome>& outcomes, bool init) {
    for (const MovieLoadOutcome& o : outcomes) {
        const ClipHandle target = ScriptHost::toScript(o.target);
        if (init) {
            if (o.loaded) engine_->movieLoadEvent(o.ticket, "onLoadInit", target, {}, true);
            continue;
        }
        if (o.started) engine_->movieLoadEvent(o.ticket, "onLoadStart", target, {}, false);
        if (!o.loaded) {
            const HostValue error[] = {o.error, 0.0};  // the code, and no HTTP status for a file
            engine_->movieLoadEvent(o.ticket, "onLoadError", target, error, true);
            continue;
        }
        // A finished load reports its size as both bytes loaded and bytes total.
        const HostValue progress[] = {double(o.bytes), double(o.bytes)};
        engine_->movieLoadEvent(o.ticket, "onLoadProgress", target, progress, false);
        const HostValue status[] = {0.0};
        engine_->movieLoadEvent(o.ticket, "onLoadComplete", target, status, false);
    }
}

void ScriptRunner::afterTick(double frameMs) {
    timeMs_ += frameMs;
    host_.setTimeMs(timeMs_);
    // Taking the list empties it, so outcomes that arrive while these scripts run wait for the
    // next tick.
    const std::vector<MovieLoadOutcome> loads = std::exchange(loadOutcomes_, {});
    if (!loads.empty()) {
        engine_->beginFrame();
        movieLoadEvents(loads, false);
    }
    drain();  // the tick's enterFrame events and frame actions
    if (!loads.empty()) {
        movieLoadEvents(loads, true);
        drain();
    }
    engine_->beginFrame();
    engine_->runTimers();
    drain();
    // Ticks 120, 240 and so on force a full collection; the other ticks collect only when the VM
    // finds it due.
    if (++ticks_ % kTicksPerCollection == 0) engine_->collectGarbage();
    else engine_->vm().collectIfDue();  // between frames: always, in the collector's stress mode
}

void ScriptRunner::updateNeedsTicks() { instance_.setNeedsTicks(engine_->needsTicks()); }

}  // namespace swf
