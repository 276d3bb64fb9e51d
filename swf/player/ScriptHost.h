#pragma once
// The interpreter's display host over a playing MovieInstance: script handles
// are the instance's handles (slot and generation), pixels become twips, and
// the outside world is kept outside: URLs and fscommands are reported as
// trace lines, files are read only from the movie's own folder.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "swf/player/MovieLoads.h"
#include "swf/script/DisplayHost.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

class KeyboardFocus;

class ScriptHost final : public script::DisplayHost {
public:
    using TraceSink = std::function<void(std::string_view line)>;

    // `movieFolder` is where the movie was loaded from; empty for a movie
    // loaded from memory, which may read no files at all.
    ScriptHost(MovieInstance& instance, std::string movieFolder);

    void setTraceSink(TraceSink sink) { sink_ = std::move(sink); }
    // What the global stopAllSounds does (nothing until a sound stage is attached).
    void setStopAllSounds(std::function<void()> stop) { stopAllSounds_ = std::move(stop); }
    // The movie's clock, advanced by playback (getTimer, intervals).
    void setTimeMs(double ms) { timeMs_ = ms; }
    // Where loadMovie and its kin go (MovieLoads); without it they are only reported.
    void setMovieRequests(std::function<void(MovieRequest)> sink) { movieRequests_ = std::move(sink); }
    // Told of every clip attachMovie or duplicateMovieClip makes, before the script
    // that asked gets it: its class constructor runs then.
    void setConstructHook(std::function<void(script::ClipHandle)> hook) { constructHook_ = std::move(hook); }

    static script::ClipHandle toScript(ObjectHandle h) { return {h.slot, h.generation}; }
    static ObjectHandle toInstance(script::ClipHandle h) { return {h.id, h.generation}; }

    // Selection reaches the player's keyboard focus through this (none: no focus).
    void setKeyboardFocus(KeyboardFocus* focus) { focus_ = focus; }
    // Where SharedObject keeps the movie's objects (none: in memory only); it must outlive the host's use.
    void setSharedObjectStore(storage::SharedObjectStore* store) { sharedObjects_ = store; }

    // While an unload event runs, its clip (already gone from the display
    // list) still counts as alive, so its handlers find their object.
    void setUnloading(script::ClipHandle clip, std::string targetPath);

    // ---- script::DisplayHost
    bool alive(script::ClipHandle clip) const override;
    script::ClipKind kind(script::ClipHandle clip) const override;
    script::ClipHandle root() override;
    script::ClipHandle level(int n) override;
    script::ClipHandle parent(script::ClipHandle clip) override;
    script::ClipHandle childByName(script::ClipHandle parent, std::string_view name, bool caseSensitive) override;
    std::vector<script::ClipHandle> children(script::ClipHandle parent) override;
    std::string name(script::ClipHandle clip) override;
    std::string exportName(script::ClipHandle clip) override;

    script::HostValue getProperty(script::ClipHandle clip, script::ClipProperty p) override;
    void setProperty(script::ClipHandle clip, script::ClipProperty p, const script::HostValue& v) override;

    void gotoFrame(script::ClipHandle clip, uint32_t frame, bool play) override;
    std::optional<uint32_t> frameOfLabel(script::ClipHandle clip, std::string_view label) override;
    void play(script::ClipHandle clip) override;
    void stop(script::ClipHandle clip) override;
    void nextFrame(script::ClipHandle clip) override;
    void prevFrame(script::ClipHandle clip) override;
    bool isPlaying(script::ClipHandle clip) override;
    std::vector<const ActionBlock*> frameActions(script::ClipHandle clip, uint32_t frame) override;

    script::ClipHandle duplicate(script::ClipHandle clip, std::string_view name, int depth) override;
    bool remove(script::ClipHandle clip) override;
    script::ClipHandle createEmptyClip(script::ClipHandle parent, std::string_view name, int depth) override;
    script::ClipHandle attach(script::ClipHandle parent, std::string_view exportName, std::string_view name,
                              int depth) override;
    int depth(script::ClipHandle clip) override;
    void swapDepths(script::ClipHandle clip, int depth) override;
    void swapWith(script::ClipHandle clip, script::ClipHandle other) override;
    int nextHighestDepth(script::ClipHandle parent) override;
    script::ClipHandle instanceAtDepth(script::ClipHandle parent, int depth) override;

    void clearDrawing(script::ClipHandle clip) override;
    void lineStyle(script::ClipHandle clip, std::optional<double> thickness, uint32_t rgb, double alpha,
                   const script::HostFields& options) override;
    void beginFill(script::ClipHandle clip, uint32_t rgb, double alpha) override;
    void beginGradientFill(script::ClipHandle clip, const script::GradientFill& fill) override;
    void endFill(script::ClipHandle clip) override;
    void moveTo(script::ClipHandle clip, double x, double y) override;
    void lineTo(script::ClipHandle clip, double x, double y) override;
    void curveTo(script::ClipHandle clip, double cx, double cy, double x, double y) override;

    script::ClipHandle createTextField(script::ClipHandle parent, std::string_view name, int depth, double x,
                                       double y, double width, double height) override;
    std::optional<script::HostValue> getFieldProperty(script::ClipHandle field, std::string_view name) override;
    // Video objects (ScriptHostVideo.cpp).
    std::optional<script::HostValue> getVideoProperty(script::ClipHandle video, std::string_view name) override;
    bool setVideoProperty(script::ClipHandle video, std::string_view name, const script::HostValue& v) override;
    void clearVideo(script::ClipHandle video) override;
    bool setFieldProperty(script::ClipHandle field, std::string_view name, const script::HostValue& v) override;
    void setTextFormat(script::ClipHandle field, int begin, int end, const script::HostFields& format) override;
    script::HostFields getTextFormat(script::ClipHandle field, int begin, int end) override;
    void replaceText(script::ClipHandle field, int begin, int end, std::string_view text) override;

    void startDrag(script::ClipHandle clip, bool lockCenter, std::optional<script::HostRect> bounds) override;
    void stopDrag() override;
    bool hitTestPoint(script::ClipHandle clip, double x, double y, bool shapeFlag) override;
    bool hitTestClip(script::ClipHandle clip, script::ClipHandle other) override;
    script::HostRect bounds(script::ClipHandle clip, script::ClipHandle space) override;
    // SWF 8 display properties (ScriptHostDisplay.cpp).
    std::vector<Filter> filters(script::ClipHandle clip) override;
    void setFilters(script::ClipHandle clip, std::vector<Filter> filters) override;
    BlendMode blendMode(script::ClipHandle clip) override;
    void setBlendMode(script::ClipHandle clip, BlendMode mode) override;
    bool cacheAsBitmap(script::ClipHandle clip) override;
    void setCacheAsBitmap(script::ClipHandle clip, bool on) override;
    std::optional<uint32_t> opaqueBackground(script::ClipHandle clip) override;
    void setOpaqueBackground(script::ClipHandle clip, std::optional<uint32_t> rgb) override;
    std::optional<script::HostRect> scrollRect(script::ClipHandle clip) override;
    void setScrollRect(script::ClipHandle clip, std::optional<script::HostRect> rect) override;
    script::HostPoint localToGlobal(script::ClipHandle clip, script::HostPoint p) override;
    script::HostPoint globalToLocal(script::ClipHandle clip, script::HostPoint p) override;

    void getUrl(std::string_view url, std::string_view target, script::UrlMethod method) override;
    void loadMovie(script::ClipHandle target, std::string_view url, script::UrlMethod method) override;
    void unloadMovie(script::ClipHandle target) override;
    std::optional<std::string> readLocalFile(std::string_view url) override;
    void stopAllSounds() override;
    void toggleQuality() override;
    void trace(std::string_view line) override;
    double timerMs() override { return timeMs_; }
    storage::SharedObjectStore* sharedObjectStore() override { return sharedObjects_; }

    script::CodeOrigin codeOrigin(script::ClipHandle clip, bool placement) override;
    bool requestMovie(uint32_t ticket, script::ClipHandle target, std::optional<int> level,
                      std::string_view url) override;
    std::optional<MovieBytes> movieBytes(script::ClipHandle clip) override;
    std::optional<script::HostPoint> measureText(const script::HostFields& format, std::string_view text,
                                                 std::optional<double> wrapWidth, const Movie* movie) override;

    script::ClipHandle focus() override;
    bool setFocus(script::ClipHandle clip) override;
    FieldSelection selection() override;
    void setSelection(int begin, int end) override;

private:
    bool scriptable(ObjectHandle h) const;  // clips and text fields; shapes are not script objects

    MovieInstance& instance_;
    std::string folder_;
    TraceSink sink_;
    std::function<void()> stopAllSounds_;
    std::function<void(script::ClipHandle)> constructHook_;
    bool constructs(script::ClipHandle made) const;
    std::function<void(MovieRequest)> movieRequests_;
    double timeMs_ = 0;
    KeyboardFocus* focus_ = nullptr;
    storage::SharedObjectStore* sharedObjects_ = nullptr;
    script::ClipHandle unloading_;
    std::string unloadingPath_;
    std::unordered_map<uint16_t, std::string> exportNames_;  // character id -> first export name
};

}  // namespace swf
