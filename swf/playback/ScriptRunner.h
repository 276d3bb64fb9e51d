#pragma once
// Runs a movie's ActionScript 1/2 as it plays: one engine per loaded movie,
// fed with what the timeline queued (init and frame actions, clip events,
// handler properties, class constructors), plus timers and collection.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "swf/input/ButtonTracker.h"
#include "swf/input/InputState.h"
#include "swf/playback/ScriptHost.h"
#include "swf/avm1/ScriptEngine.h"
#include "swf/storage/SharedObjectStore.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

class KeyboardFocus;
class FocusScriptBridge;

class ScriptRunner {
public:
    // A cascade of script-made gotos deeper than this within one drain is cut.
    static constexpr int kMaxRoundsPerDrain = 64;
    // Collection runs by itself when scripts allocate; this adds one every so many ticks.
    static constexpr uint64_t kTicksPerCollection = 120;

    ScriptRunner(MovieInstance& instance, std::string movieFolder, avm1::Limits limits = {});
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    void setTraceSink(ScriptHost::TraceSink sink) { host_.setTraceSink(std::move(sink)); }
    // loadMovie and its kin go to `sink` (see MovieLoads).
    void setMovieRequests(std::function<void(MovieRequest)> sink) { host_.setMovieRequests(std::move(sink)); }
    // Movies were freed: code and clip events decoded from their bytes go too.
    void forgetCode();
    // Loads asked for by MovieClipLoaders arrived (or failed) this tick: their
    // listeners hear of it with the tick's scripts (afterTick).
    void moviesLoaded(std::vector<MovieLoadOutcome> outcomes);

    // Runs everything queued since the last call, and what those scripts queue.
    void drain();
    // After one tick: the movie's clock moves on by `frameMs`, the tick's
    // events run, then due timers; the instance learns whether scripts want
    // ticks of their own.
    void afterTick(double frameMs);

    avm1::ScriptEngine& engine() { return *engine_; }

    // Where the movie's shared objects are kept. Each one the scripts got is
    // written to it once more when this runner goes, that is when the movie unloads.
    void keepSharedObjects(std::unique_ptr<storage::SharedObjectStore> store);

    // Lets Selection reach `focus` and the focus reach the scripts.
    void connectFocus(KeyboardFocus& focus);
    // Scripts' Sound objects play through `sound` (which must outlive this
    // runner, or be detached with nullptr first).
    void attachSound(avm1::SoundHost* sound);
    // A Sound object's sound ended: its onSoundComplete runs.
    void soundCompleted(uint32_t channel);

    // The pointer and the keys (ScriptInput.cpp).
    // How the pointer sees an object: clips with button handlers (onPress ...,
    // or on(press) ... clip events) are interactive; enabled and hitArea as
    // scripts set them.
    MovieInstance::PointerRole pointerRole(ObjectHandle h);
    bool showsHandCursor(ObjectHandle h);     // useHandCursor, true unless set false
    std::optional<bool> trackAsMenu(ObjectHandle h);  // as a script set it
    bool mouseHidden();                       // Mouse.hide()
    // Input scripts get a time budget of their own, as a frame's scripts do.
    void beginInput();
    // A button's action, in the timeline that holds the button.
    void runButtonAction(const ButtonAction& action, ObjectHandle button);
    // A button event on a button or button-like clip: its handler property
    // (onPress ...) and, for clips, the matching clip events.
    void buttonEvent(ObjectHandle target, ButtonEvent event);
    // Mouse and key events for every clip's clip events and handlers, then
    // the Mouse and Key listeners.
    void inputEvent(const InputEvent& event);
    // A key went down or up while a button or clip had the keyboard focus:
    // its onKeyDown or onKeyUp.
    void focusedKey(ObjectHandle focused, bool down);

private:
    void run(const ScriptEvent& event);
    const avm1::ClipEventList* clipEvents(const std::vector<uint8_t>* raw, ObjectHandle clip);
    void updateNeedsTicks();
    // Every clip that may listen to mouse or key events, newest first.
    std::vector<ObjectHandle> listeningClips() const;

    MovieInstance& instance_;
    std::unique_ptr<storage::SharedObjectStore> sharedObjects_;  // outlives the host that points to it
    ScriptHost host_;
    std::unique_ptr<avm1::ScriptEngine> engine_;
    std::unique_ptr<FocusScriptBridge> focusBridge_;
    // Parsed once per record: the engine caches decoded code by the address of
    // the bytes, so each list must live as long as the engine.
    std::unordered_map<const std::vector<uint8_t>*, avm1::ClipEventList> clipEvents_;
    // Clips attachMovie or duplicateMovieClip made whose class constructor already
    // ran (the script that made them uses them at once); their Construct event skips it.
    std::unordered_set<uint64_t> constructed_;
    double timeMs_ = 0;
    uint64_t ticks_ = 0;
    std::vector<MovieLoadOutcome> loadOutcomes_;
    void movieLoadEvents(const std::vector<MovieLoadOutcome>& outcomes, bool init);
};

}  // namespace swf
