#include "swf/playback/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <cstdio>
#include <filesystem>

#include "swf/media/BitmapCache.h"
#include "swf/media/VideoCache.h"
#include "swf/sound/Mixer.h"
#include "swf/sound/MovieSound.h"
#include "swf/sound/SilentClock.h"
#include "swf/playback/MovieLoads.h"
#include "swf/playback/PointerRouter.h"
#include "swf/playback/KeyboardFocus.h"
#include "swf/playback/ScriptRunner.h"
#include "swf/playback/ScriptSoundStage.h"
#include "swf/render/ViewToStage.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

namespace {
// A host that was blocked for a long time catches up at most this many frames
// and then resynchronises, instead of fast-forwarding through the movie.
constexpr uint64_t kMaxCatchUpFrames = 4;
constexpr double kMaxZoom = 256;

bool definesButtons(const Movie& movie) {
    for (const auto& [id, character] : movie.dictionary)
        if (std::holds_alternative<std::shared_ptr<const ButtonDefinition>>(character)) return true;
    return false;
}

// Zoom magnifies around the middle of the stage.
Point stageCentre(const Rect& stage) { return {(stage.xMin + stage.xMax) / 2.0, (stage.yMin + stage.yMax) / 2.0}; }
}  // namespace

MoviePlayer::MoviePlayer()
    : renderer_(std::make_unique<Renderer>()),
      scriptLimits_(std::make_unique<avm1::Limits>()),
      bitmapBudget_(BitmapCache::kDefaultByteBudget),
      mixer_(std::make_shared<Mixer>()),
      silentClock_(std::make_unique<SilentClock>(*mixer_)) {}

MoviePlayer::~MoviePlayer() {
    pointer_.reset();
    dropSound();
}

void MoviePlayer::dropSound() {
    if (scripts_) scripts_->attachSound(nullptr);
    scriptSound_.reset();
    sound_.reset();
}

void MoviePlayer::setScriptTimeLimit(std::chrono::milliseconds limit) { scriptLimits_->maxScriptTime = limit; }

void MoviePlayer::setScriptLimits(const avm1::Limits& limits) { *scriptLimits_ = limits; }

LoadResult MoviePlayer::loadFile(const std::string& path) {
    unload();
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    movieFolder_ = ec ? std::string() : absolute.parent_path().string();
    // One movie reached by different paths (links, "..") keeps one set of shared objects.
    if (!ec) {
        const auto canonical = std::filesystem::weakly_canonical(absolute, ec);
        moviePath_ = ec ? absolute.string() : canonical.string();
    }
    return adopt(swf::loadMovieFile(path));
}

LoadResult MoviePlayer::loadBytes(std::span<const uint8_t> bytes, const LoadOptions& options) {
    unload();
    return adopt(swf::loadMovie(bytes, options));
}

void MoviePlayer::setTraceSink(TraceSink sink) {
    traceSink_ = std::move(sink);
    if (scripts_) scripts_->setTraceSink(traceSink_);
}

const LoadResult& MoviePlayer::adopt(LoadResult result) {
    lastLoad_ = std::move(result);
    if (lastLoad_.ok()) {
        movie_ = lastLoad_.movie;
        instance_ = std::make_unique<MovieInstance>(movie_);
        if (!moviePath_.empty()) instance_->setUrl("file://" + moviePath_);  // the first movie's _url
        bitmaps_ = std::make_unique<BitmapCache>(movie_, BitmapCache::kDefaultMaxPixels, bitmapBudget_);
        sound_ = std::make_unique<MovieSound>(movie_, mixer_, effectiveFrameRate());
        videos_ = std::make_unique<VideoCache>();
        if (movie_->hasActionScript12) {
            scripts_ = std::make_unique<ScriptRunner>(*instance_, movieFolder_, *scriptLimits_);
            scripts_->setTraceSink(traceSink_);
            scripts_->keepSharedObjects(std::make_unique<storage::SharedObjectStore>(sharedObjectRoot_, moviePath_));
            loads_ = std::make_unique<MovieLoads>(movieFolder_, [this](std::string_view line) { diagnostic(line); });
            scripts_->setMovieRequests([this](MovieRequest r) { loads_->request(std::move(r)); });
            scriptSound_ = std::make_unique<ScriptSoundStage>(*sound_, movieFolder_);
            scripts_->attachSound(scriptSound_.get());
        }
        focus_ = std::make_unique<KeyboardFocus>(*instance_);
        focus_->setClipboard(clipboard_);
        if (scripts_) scripts_->connectFocus(*focus_);
        // The first frame's scripts run on a playing movie, as they would in
        // the player; one of them may stop it.
        runScripts();
        heldAtStart_ = scripts_ && !instance_->isPlaying(instance_->root());
        instance_->stop(instance_->root());  // loaded stopped; its clips play
        if (scripts_ || definesButtons(*movie_)) {
            pointer_ = std::make_unique<PointerRouter>(*instance_, input_, scripts_.get(), sound_.get());
            input_.takeEvents();  // what came before the movie is not its business
            // Tab visits the buttons too; Enter or Space presses the focused one.
            focus_->setButtonSource([this] {
                std::vector<swf::Focusable> out;
                for (const auto& b : pointer_->focusableButtons()) {
                    if (!instance_->button(b.handle)) continue;  // button-like clips are the focus's own
                    swf::Focusable f;
                    f.handle = b.handle;
                    f.kind = swf::Focusable::Kind::Button;
                    f.stageBounds = stageRect(b.stageBounds);
                    f.press = [this, h = b.handle] {
                        if (pointer_) pointer_->pressByKey(h);
                    };
                    out.push_back(std::move(f));
                }
                return out;
            });
        }
    }
    syncClock(Clock::now());
    viewDirty_ = true;
    return lastLoad_;
}

void MoviePlayer::unload() {
    clockRunning_ = false;
    pointer_.reset();
    focus_.reset();
    dropSound();  // the old movie's sound stops with it
    videos_.reset();
    scripts_.reset();
    loads_.reset();
    instance_.reset();
    bitmaps_.reset();
    movie_.reset();
    drawList_.items.clear();  // it holds the old movie's shapes
    renderer_->clearCache();
    lastLoad_ = {};
    movieFolder_.clear();
    moviePath_.clear();
    heldAtStart_ = false;
    viewDirty_ = true;
    // Cursor wishes belong to the movie; held keys and the pointer do not.
    input_.setMouseHidden(false);
    input_.setOverHandButton(false);
}

bool MoviePlayer::hasMovie() const { return movie_ != nullptr; }
const Movie* MoviePlayer::movie() const { return movie_.get(); }

double MoviePlayer::effectiveFrameRate() const {
    if (!movie_) return 12;
    double rate = movie_->header.frameRate;
    // A rate of 0 (or nonsense) would stall or spin the clock; fall back to the usual default.
    if (!(rate >= 0.01)) return 12;
    return std::min(rate, 120.0);
}

MoviePlayer::Clock::time_point MoviePlayer::tickTime(uint64_t tick) const {
    return clockStart_ + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(double(tick) / effectiveFrameRate()));
}

void MoviePlayer::resetClock(Clock::time_point now) {
    clockStart_ = now;
    ticksDone_ = 0;
}

void MoviePlayer::syncClock(Clock::time_point now) {
    // A Sound object still playing keeps the clock, so its onSoundComplete comes.
    const bool wanted = instance_ && (instance_->canChange() || (scriptSound_ && scriptSound_->anyPlaying()));
    if (wanted && !clockRunning_) resetClock(now);
    clockRunning_ = wanted;
}

void MoviePlayer::runScripts() {
    if (!instance_) return;
    if (scripts_) scripts_->drain();
    else instance_->takeScriptEvents();  // a movie without scripts queues only clip events
}

void MoviePlayer::diagnostic(std::string_view line) {
    if (diagnosticSink_) diagnosticSink_(line);
    else std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
}

void MoviePlayer::forgetUnloadedSounds() {
    for (const Movie* gone : instance_->takeUnloadedMovies())
        if (sound_) sound_->forgetMovie(gone);
}

void MoviePlayer::tickOnce() {
    forgetUnloadedSounds();  // before the movies go: their streams read them
    // Movies replaced a tick ago have had their unload events run.
    if (instance_->releaseRetiredMovies() && scripts_) scripts_->forgetCode();
    instance_->tick(true);
    // Loads asked for since the last tick arrive now, before this tick's scripts.
    if (loads_ && loads_->pending()) {
        if (loads_->apply(*instance_)) stopSound();
        if (scripts_) scripts_->moviesLoaded(loads_->takeOutcomes());
    }
    forgetUnloadedSounds();
    if (scripts_) scripts_->afterTick(1000.0 / effectiveFrameRate());
    else instance_->takeScriptEvents();
    if (pointer_) pointer_->afterFrame();
}

void MoviePlayer::routeInput() {
    if (!pointer_) return;
    pointer_->handle(input_.takeEvents());
    syncClock(Clock::now());  // a button may have started something
}

bool MoviePlayer::isPlaying() const { return instance_ && instance_->isPlaying(instance_->root()); }

void MoviePlayer::play(Clock::time_point now) {
    if (!instance_ || isPlaying()) return;
    // Ticks count from this moment: the next frame comes one interval after Play.
    clockRunning_ = false;
    if (std::exchange(heldAtStart_, false)) {
        syncClock(now);  // the movie's clips and scripts may still want ticks
        return;
    }
    instance_->play(instance_->root());
    syncClock(now);
    silentClock_->restart(now);
    lastAdvance_ = now;
    sound_->resume();
    soundAfterTicks();  // the sounds of the frame shown, and the stream from here
}

void MoviePlayer::stop() {
    if (!instance_) return;
    heldAtStart_ = false;
    instance_->stop(instance_->root());
    if (sound_) sound_->pause();
    syncClock(Clock::now());
}

void MoviePlayer::stopSound() {
    if (!sound_) return;
    sound_->stopAll();
    if (instance_) {
        instance_->takeSoundStarts();  // stepping plays no sounds
        instance_->takeClipStreamFrames();
        instance_->takeUnloadedMovies();
    }
}

void MoviePlayer::startSounds() {
    for (const MovieInstance::SoundStart& start : instance_->takeSoundStarts())
        sound_->startSound(start.movie, start.command);
}

void MoviePlayer::soundAfterTicks() {
    forgetUnloadedSounds();
    startSounds();
    std::vector<MovieSound::ClipFrame> clipFrames;
    for (auto& f : instance_->takeClipStreamFrames())
        clipFrames.push_back({uint64_t(f.clip.slot) << 32 | f.clip.generation, f.timeline, f.frame, std::move(f.movie)});
    sound_->clipFramesEntered(clipFrames);
    sound_->frameShown(instance_->currentFrame());
    sound_->dispatchFinished();
    if (scripts_ && scriptSound_)
        for (uint32_t channel : scriptSound_->takeCompleted()) scripts_->soundCompleted(channel);
}

void MoviePlayer::rewind() {
    if (!instance_) return;
    heldAtStart_ = false;
    instance_->stop(instance_->root());
    instance_->gotoFrame(0);
    runScripts();
    stopSound();
    syncClock(Clock::now());
}

void MoviePlayer::forward() {
    if (!instance_) return;
    heldAtStart_ = false;
    instance_->stop(instance_->root());
    size_t cur = instance_->currentFrame();
    if (cur + 1 < instance_->frameCount()) instance_->gotoFrame(cur + 1);
    runScripts();
    stopSound();
    syncClock(Clock::now());
}

void MoviePlayer::back() {
    if (!instance_) return;
    heldAtStart_ = false;
    instance_->stop(instance_->root());
    size_t cur = instance_->currentFrame();
    if (cur > 0) instance_->gotoFrame(cur - 1);
    runScripts();
    stopSound();
    syncClock(Clock::now());
}

void MoviePlayer::gotoFrame(size_t index) {
    if (!instance_) return;
    heldAtStart_ = false;
    instance_->gotoFrame(index);
    runScripts();
    syncClock(Clock::now());
}

void MoviePlayer::playFrames(size_t count) {
    if (!instance_) return;
    if (scripts_) {
        // Scripts own the play state: a stop() in the movie holds the main timeline.
        play();
        for (size_t i = 0; i < count; ++i) tickOnce();
        syncClock(Clock::now());
        return;
    }
    const bool wasPlaying = isPlaying();
    instance_->play(instance_->root());
    for (size_t i = 0; i < count; ++i) tickOnce();
    if (!wasPlaying) instance_->stop(instance_->root());
    instance_->takeSoundStarts();  // frames played at once are not heard
    instance_->takeClipStreamFrames();
    syncClock(Clock::now());
}

size_t MoviePlayer::currentFrame() const { return instance_ ? instance_->currentFrame() : 0; }
size_t MoviePlayer::frameCount() const { return instance_ ? instance_->frameCount() : 0; }

void MoviePlayer::zoomIn() {
    zoom_ = std::min(zoom_ * 2, kMaxZoom);
    viewDirty_ = true;
}

void MoviePlayer::zoomOut() {
    zoom_ = std::max(zoom_ / 2, 1.0);
    viewDirty_ = true;
}

std::optional<MoviePlayer::Clock::time_point> MoviePlayer::nextFrameTime() const {
    const auto blink = focus_ ? focus_->nextBlink() : std::nullopt;  // a caret blinks on a stopped movie too
    if (!clockRunning_ || !instance_) return blink;
    if (blink) {
        const auto frame = nextFrameTimeOfClock();
        return frame ? std::min(*frame, *blink) : blink;
    }
    return nextFrameTimeOfClock();
}

std::optional<MoviePlayer::Clock::time_point> MoviePlayer::nextFrameTimeOfClock() const {
    if (isPlaying() && sound_ && sound_->streamDriving()) {
        // The sound's clock says when; wake a little early rather than late.
        const double wait = std::clamp(sound_->secondsToNextStreamFrame(), 0.001, 1 / effectiveFrameRate());
        return lastAdvance_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait));
    }
    return tickTime(ticksDone_ + 1);
}

bool MoviePlayer::followStream(Clock::time_point now) {
    if (!audioPulled_) silentClock_->pullUntil(now);
    sound_->keepStreamFed();
    if (!sound_->streamDriving()) return false;
    // Frames follow the sound: all frames due are played (drawing only the
    // last), so the picture catches up instead of falling behind.
    const size_t due = sound_->takeStreamFrames();
    for (size_t i = 0; i < due; ++i) {
        tickOnce();
        startSounds();
    }
    soundAfterTicks();  // where the stream expects the picture now, unless a jump moved it
    // Should the stream end here, the steady clock takes over from this moment.
    resetClock(now);
    return true;
}

bool MoviePlayer::advance(Clock::time_point now) {
    const bool blinked = focus_ && focus_->blink(now);
    return advanceClock(now) || blinked;
}

bool MoviePlayer::advanceClock(Clock::time_point now) {
    if (!clockRunning_ || !instance_) return false;
    lastAdvance_ = now;
    if (isPlaying() && followStream(now)) {
        syncClock(now);
        return instance_->dirty();
    }
    if (now < clockStart_) return false;
    // Ticks are counted from a fixed start, so rounding never accumulates into drift.
    const double elapsed = std::chrono::duration<double>(now - clockStart_).count();
    auto due = static_cast<uint64_t>(elapsed * effectiveFrameRate() + 1e-6);
    while (due > ticksDone_ && tickTime(due) > now) --due;  // guard against rounding up
    if (due <= ticksDone_) return false;
    uint64_t todo = due - ticksDone_;
    if (todo > kMaxCatchUpFrames) {
        // Drop the backlog: restart the count so the next frame is one interval away.
        todo = 1;
        resetClock(now);
    } else {
        ticksDone_ = due;
    }
    for (uint64_t i = 0; i < todo; ++i) {
        tickOnce();
        soundAfterTicks();
    }
    syncClock(now);
    return instance_->dirty();
}

bool MoviePlayer::needsRedraw() const { return viewDirty_ || (instance_ && instance_->dirty()); }

Point MoviePlayer::viewToStage(Point viewPixels, double viewWidth, double viewHeight) const {
    const Rect stage = movie_ ? movie_->header.frameSize : Rect{};
    return swf::viewToStage(stage, viewWidth, viewHeight, scaleMode_, zoom_, stageCentre(stage), viewPixels);
}

void MoviePlayer::render(QImage& target, double devicePixelRatio) {
    viewDirty_ = false;
    if (target.isNull()) return;
    if (!instance_) {
        target.fill(Qt::white);
        return;
    }
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const Rect& stage = movie_->header.frameSize;
    const Point centre = stageCentre(stage);
    RenderContext ctx;
    ctx.bitmaps = bitmaps_.get();
    ctx.videos = videos_.get();
    ctx.quality = quality_;
    ctx.stageToPixels = stageToView(stage, target.width() / dpr, target.height() / dpr, scaleMode_,
                                    zoom_, centre, dpr);
    ctx.incremental = true;  // the target keeps the last frame: only changes are drawn
    // Bitmap fills look their pictures up through the bindings in force, and
    // the renderer notices when a rebound bitmap changes what a shape shows.
    bitmaps_->setBindingsSource([this](const Movie* m) { return instance_->characterBindings(m); });
    instance_->buildDrawList(drawList_);  // reuses the list's storage frame after frame
    focus_->decorate(drawList_);
    renderer_->render(drawList_, ctx, target);
}

const std::vector<QRect>& MoviePlayer::changedAreas() const { return renderer_->changedAreas(); }

int64_t MoviePlayer::cacheBytes() const {
    return renderer_->cacheBytes() + (bitmaps_ ? int64_t(bitmaps_->bytes()) : 0);
}

}  // namespace swf
