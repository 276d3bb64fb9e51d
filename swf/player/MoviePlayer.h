#pragma once
// The engine's front door: loads a movie, keeps time, answers the playback
// and view commands, and renders the current frame into an image. Used by the
// player widget and by the companion tools; knows nothing of widgets.

#include <QImage>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "swf/format/MovieLoader.h"
#include "swf/render/Renderer.h"
#include "swf/render/StageMapping.h"

namespace swf {

class MovieInstance;
class BitmapCache;

class MoviePlayer {
public:
    using Clock = std::chrono::steady_clock;

    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Replaces the current movie (stopped on its first frame). On failure the
    // previous movie is dropped and loadError() describes why.
    LoadResult loadFile(const std::string& path);
    LoadResult loadBytes(std::span<const uint8_t> bytes, const LoadOptions& options = {});
    void unload();

    bool hasMovie() const;
    const Movie* movie() const;
    const LoadResult& lastLoad() const { return lastLoad_; }

    // Playback.
    void play(Clock::time_point now = Clock::now());
    void stop();
    void rewind();    // first frame, stopped
    void forward();   // one frame on, stopped; stays on the last frame
    void back();      // one frame back, stopped; stays on the first frame
    void gotoFrame(size_t index);  // 0-based, stopped state unchanged
    // Plays `count` frames at once as playback would (sprites advance too),
    // without waiting; used by tools that render frame N of a movie.
    void playFrames(size_t count);
    bool isPlaying() const { return playing_; }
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

    // Timing: the time at which the next frame is due, or nothing when stopped.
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

private:
    const LoadResult& adopt(LoadResult result);  // takes a load's outcome as the current movie
    void resetClock(Clock::time_point now);
    Clock::time_point tickTime(uint64_t tick) const;  // when tick number `tick` is due

    LoadResult lastLoad_;
    std::shared_ptr<const Movie> movie_;
    std::unique_ptr<MovieInstance> instance_;
    std::unique_ptr<BitmapCache> bitmaps_;
    std::unique_ptr<Renderer> renderer_;
    bool playing_ = false;
    ScaleMode scaleMode_ = ScaleMode::ShowAll;
    Quality quality_ = Quality::High;
    double zoom_ = 1.0;
    uint64_t bitmapBudget_;
    bool viewDirty_ = true;
    Clock::time_point clockStart_{};
    uint64_t ticksDone_ = 0;
    DrawList drawList_;
};

}  // namespace swf
