#pragma once
// The engine's front door: loads a movie, keeps time, answers the playback
// and view commands, and renders the current frame into an image. Used by the
// player widget and by the companion tools; knows nothing of widgets.

#include <QImage>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "swf/format/MovieLoader.h"
#include "swf/input/InputState.h"
#include "swf/render/Renderer.h"
#include "swf/render/StageMapping.h"

namespace swf {

class MovieInstance;
class BitmapCache;
class Mixer;
class MovieSound;
class SilentClock;
class VideoCache;
class ScriptRunner;
class KeyboardFocus;
class Clipboard;
class ScriptSoundStage;
class PointerRouter;
class MovieLoads;
namespace avm1 {
struct Limits;
}

class MoviePlayer {
public:
    using Clock = std::chrono::steady_clock;

    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Replaces the current movie (stopped on its first frame, whose scripts
    // have run). On failure the previous movie is dropped and loadError()
    // describes why. A movie loaded from a file may read files next to it.
    LoadResult loadFile(const std::string& path);
    LoadResult loadBytes(std::span<const uint8_t> bytes, const LoadOptions& options = {});
    void unload();

    bool hasMovie() const;
    const Movie* movie() const;
    const LoadResult& lastLoad() const { return lastLoad_; }

    // Receives every line of script trace output (trace(), reported getURL
    // and fscommand requests, scripts stopped for breaking a limit).
    using TraceSink = std::function<void(std::string_view line)>;
    void setTraceSink(TraceSink sink);
    // Receives diagnostics of playback (a movie that could not be loaded by
    // loadMovie...); standard error when none is set.
    void setDiagnosticSink(TraceSink sink) { diagnosticSink_ = std::move(sink); }
    // How long one frame's scripts may run before they are stopped; applies
    // from the next load.
    void setScriptTimeLimit(std::chrono::milliseconds limit);
    // Every limit of the scripts at once (time, call depth, objects, strings,
    // memory); applies from the next load. Tools and fuzzers that run many
    // movies in a row want them far tighter than a viewer does.
    void setScriptLimits(const avm1::Limits& limits);
    // The folder under which movies loaded from files keep their local shared
    // objects (a folder per movie, see swf/storage), read by getLocal and
    // written by flush and when the movie unloads. Empty, the default, keeps
    // them in memory only. Applies from the next load.
    void setSharedObjectRoot(std::string folder) { sharedObjectRoot_ = std::move(folder); }

    // Playback of the main timeline; movie clips keep their own play state,
    // so clips go on animating while the main timeline is stopped. A movie
    // whose first frame's script stopped it stays stopped on the first play().
    void play(Clock::time_point now = Clock::now());
    void stop();
    void rewind();    // first frame, stopped
    void forward();   // one frame on, stopped; stays on the last frame
    void back();      // one frame back, stopped; stays on the first frame
    void gotoFrame(size_t index);  // 0-based, stopped state unchanged
    // Plays `count` frames at once as playback would (sprites advance too),
    // without waiting; used by tools that render frame N of a movie.
    void playFrames(size_t count);
    bool isPlaying() const;  // the main timeline
    size_t currentFrame() const;   // 0-based
    size_t frameCount() const;

    // View settings; they persist across loads.
    void setScaleMode(ScaleMode mode) { scaleMode_ = mode; viewDirty_ = true; }
    ScaleMode scaleMode() const { return scaleMode_; }
    void setQuality(Quality quality) { quality_ = quality; viewDirty_ = true; }
    Quality quality() const { return quality_; }
    void zoomIn();   // x2 around the centre of the view
    void zoomOut();  // /2, never below the whole stage
    double zoom() const { return zoom_; }

    // Timing: the time at which the next frame is due, or nothing while no
    // tick could change anything (every timeline stopped or on a single frame).
    std::optional<Clock::time_point> nextFrameTime() const;
    // Advances every frame due by `now` (at most a few at once, so a stalled
    // host does not fast-forward). Returns true when the picture changed.
    bool advance(Clock::time_point now);

    // True when render() would draw something different from last time.
    bool needsRedraw() const;

    // Draws the current frame into `target` (sized in device pixels) for a view
    // of target.size() / devicePixelRatio logical pixels.
    // Only what changed since the last call is drawn when `target` is the
    // image rendered into last time (see changedAreas()).
    void render(QImage& target, double devicePixelRatio = 1.0);
    // Device rectangles of `target` that the last render() changed.
    const std::vector<QRect>& changedAreas() const;
    // Bytes held by the decoded bitmaps and the renderer's caches.
    int64_t cacheBytes() const;
    // Decoded bitmaps kept at once, from the next load on.
    void setBitmapBudget(uint64_t bytes) { bitmapBudget_ = bytes; }

    // Frames per second used for timing (the header's rate, made safe).
    double effectiveFrameRate() const;

    // Sound. The mixer outlives movies; an audio output pulls its samples.
    // Without one (setAudioPulled(false), the default) the player pulls them
    // itself in real time and drops them, so sounds still end and a sound
    // stream still drives the picture.
    std::shared_ptr<Mixer> mixer() const { return mixer_; }
    void setAudioPulled(bool pulled) { audioPulled_ = pulled; }
    MovieSound* sound() { return sound_.get(); }
    // Input. The host maps its pointer into stage twips with viewToStage
    // (the inverse of how render() places the stage in a view of that size).
    Point viewToStage(Point viewPixels, double viewWidth, double viewHeight) const;
    // A movie with buttons or scripts reacts at once (PointerRouter); in one
    // without, the events wait in input() for whoever takes them.
    void mouseMove(Point stageTwips);  // also drags a selection in the focused field
    void mouseLeave() { input_.mouseLeave(); routeInput(); }
    void mouseDown();  // also gives the keyboard focus to an input field under the pointer
    void mouseUp();
    void wheel(int lines) { input_.wheel(lines); routeInput(); }
    // Keys go to the focused object (a text field edits, Tab moves the
    // focus), then to buttons and Key's listeners (see MoviePlayerInput.cpp).
    void keyDown(int code, char16_t ascii);
    void keyUp(int code);
    void textInput(const std::u16string& units);
    // Keyboard focus: null without a movie. The clipboard (the host's) serves
    // copy, cut and paste in text fields; it must outlive the player or be reset.
    KeyboardFocus* keyboardFocus() { return focus_.get(); }
    void setClipboard(Clipboard* clipboard);
    // True when Tab has somewhere to go inside the movie.
    bool hasFocusables() const;
    void focusLost() { input_.releaseKeys(); routeInput(); }
    const InputState& input() const { return input_; }
    InputState& input() { return input_; }
    // The pointer the movie wants over the stage.
    CursorShape cursorWanted() const { return input_.cursor(); }
    // Buttons and button-like clips, with their stage bounds (for keyboard focus).
    PointerRouter* pointerRouter() { return pointer_.get(); }

private:
    const LoadResult& adopt(LoadResult result);  // takes a load's outcome as the current movie
    void resetClock(Clock::time_point now);
    Clock::time_point tickTime(uint64_t tick) const;  // when tick number `tick` is due
    // Starts the clock when something can change, stops it when nothing can.
    void syncClock(Clock::time_point now);
    void runScripts();
    void tickOnce();  // one tick of playback and the scripts it triggers
    void routeInput();
    std::optional<Clock::time_point> nextFrameTimeOfClock() const;
    bool advanceClock(Clock::time_point now);

    LoadResult lastLoad_;
    std::shared_ptr<const Movie> movie_;
    std::unique_ptr<MovieInstance> instance_;
    std::unique_ptr<BitmapCache> bitmaps_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<ScriptRunner> scripts_;  // declared after the instance it drives
    std::string movieFolder_;
    std::string moviePath_;  // the movie file's canonical path; empty for a movie from memory
    std::string sharedObjectRoot_;
    TraceSink traceSink_;
    TraceSink diagnosticSink_;
    std::unique_ptr<MovieLoads> loads_;  // loadMovie requests of the scripts
    void diagnostic(std::string_view line);
    std::unique_ptr<avm1::Limits> scriptLimits_;  // the engine's defaults until set
    bool heldAtStart_ = false;  // a first-frame script stopped the main timeline
    bool clockRunning_ = false;
    ScaleMode scaleMode_ = ScaleMode::ShowAll;
    Quality quality_ = Quality::High;
    double zoom_ = 1.0;
    uint64_t bitmapBudget_;
    bool viewDirty_ = true;
    Clock::time_point clockStart_{};
    uint64_t ticksDone_ = 0;
    DrawList drawList_;

    // Sound (see swf/sound): a movie with a sound stream follows its clock.
    bool followStream(Clock::time_point now);
    void soundAfterTicks();
    void startSounds();  // the start commands of every movie shown, each in its own movie
    void forgetUnloadedSounds();
    void stopSound();
    std::shared_ptr<Mixer> mixer_;
    std::unique_ptr<SilentClock> silentClock_;
    std::unique_ptr<MovieSound> sound_;
    std::unique_ptr<ScriptSoundStage> scriptSound_;  // scripts' Sound objects; goes before sound_
    void dropSound();
    std::unique_ptr<VideoCache> videos_;  // decoders of the video streams on screen
    bool audioPulled_ = false;
    Clock::time_point lastAdvance_{};
    InputState input_;
    std::unique_ptr<PointerRouter> pointer_;  // after everything it points to
    Clipboard* clipboard_ = nullptr;
    std::unique_ptr<KeyboardFocus> focus_;  // after the scripts it calls: destroyed first
};

}  // namespace swf
