#include "swf/player/MoviePlayer.h"

#include <algorithm>
#include <cmath>

#include "swf/media/BitmapCache.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

namespace {
// A host that was blocked for a long time catches up at most this many frames
// and then resynchronises, instead of fast-forwarding through the movie.
constexpr uint64_t kMaxCatchUpFrames = 4;
constexpr double kMaxZoom = 256;
}  // namespace

MoviePlayer::MoviePlayer()
    : renderer_(std::make_unique<Renderer>()), bitmapBudget_(BitmapCache::kDefaultByteBudget) {}
MoviePlayer::~MoviePlayer() = default;

LoadResult MoviePlayer::loadFile(const std::string& path) {
    unload();
    return adopt(swf::loadMovieFile(path));
}

LoadResult MoviePlayer::loadBytes(std::span<const uint8_t> bytes, const LoadOptions& options) {
    unload();
    return adopt(swf::loadMovie(bytes, options));
}

const LoadResult& MoviePlayer::adopt(LoadResult result) {
    lastLoad_ = std::move(result);
    if (lastLoad_.ok()) {
        movie_ = lastLoad_.movie;
        instance_ = std::make_unique<MovieInstance>(movie_);
        bitmaps_ = std::make_unique<BitmapCache>(movie_, BitmapCache::kDefaultMaxPixels, bitmapBudget_);
    }
    viewDirty_ = true;
    return lastLoad_;
}

void MoviePlayer::unload() {
    playing_ = false;
    instance_.reset();
    bitmaps_.reset();
    movie_.reset();
    drawList_.items.clear();  // it holds the old movie's shapes
    renderer_->clearCache();
    lastLoad_ = {};
    viewDirty_ = true;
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

void MoviePlayer::play(Clock::time_point now) {
    if (!instance_ || playing_) return;
    playing_ = true;
    resetClock(now);
}

void MoviePlayer::stop() { playing_ = false; }

void MoviePlayer::rewind() {
    playing_ = false;
    if (instance_) instance_->gotoFrame(0);
}

void MoviePlayer::forward() {
    playing_ = false;
    if (!instance_) return;
    size_t cur = instance_->currentFrame();
    if (cur + 1 < instance_->frameCount()) instance_->gotoFrame(cur + 1);
}

void MoviePlayer::back() {
    playing_ = false;
    if (!instance_) return;
    size_t cur = instance_->currentFrame();
    if (cur > 0) instance_->gotoFrame(cur - 1);
}

void MoviePlayer::gotoFrame(size_t index) {
    if (instance_) instance_->gotoFrame(index);
}

void MoviePlayer::playFrames(size_t count) {
    if (!instance_) return;
    for (size_t i = 0; i < count; ++i) instance_->tick(true);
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
    if (!playing_ || !instance_) return std::nullopt;
    return tickTime(ticksDone_ + 1);
}

bool MoviePlayer::advance(Clock::time_point now) {
    if (!playing_ || !instance_) return false;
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
    for (uint64_t i = 0; i < todo; ++i) instance_->tick(true);
    return instance_->dirty();
}

bool MoviePlayer::needsRedraw() const { return viewDirty_ || (instance_ && instance_->dirty()); }

void MoviePlayer::render(QImage& target, double devicePixelRatio) {
    viewDirty_ = false;
    if (target.isNull()) return;
    if (!instance_) {
        target.fill(Qt::white);
        return;
    }
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const Rect& stage = movie_->header.frameSize;
    const Point centre{(stage.xMin + stage.xMax) / 2.0, (stage.yMin + stage.yMax) / 2.0};
    RenderContext ctx;
    ctx.movie = movie_.get();
    ctx.bitmaps = bitmaps_.get();
    ctx.quality = quality_;
    ctx.stageToPixels = stageToView(stage, target.width() / dpr, target.height() / dpr, scaleMode_,
                                    zoom_, centre, dpr);
    ctx.incremental = true;  // the target keeps the last frame: only changes are drawn
    // Bitmap fills look their pictures up through the bindings in force, and
    // the renderer notices when a rebound bitmap changes what a shape shows.
    bitmaps_->setBindings(&instance_->characterBindings());
    instance_->buildDrawList(drawList_);  // reuses the list's storage frame after frame
    renderer_->render(drawList_, ctx, target);
}

const std::vector<QRect>& MoviePlayer::changedAreas() const { return renderer_->changedAreas(); }

int64_t MoviePlayer::cacheBytes() const {
    return renderer_->cacheBytes() + (bitmaps_ ? int64_t(bitmaps_->bytes()) : 0);
}

}  // namespace swf
