#pragma once
// The interpreter's display host over a playing MovieInstance: script handles
// are the instance's handles (slot and generation), pixels become twips, and
// the outside world is kept outside: URLs and fscommands are reported as
// trace lines, files are read only from the movie's own folder.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "swf/playback/MovieLoads.h"
#include "swf/avm1/DisplayHost.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

class KeyboardFocus;

class ScriptHost final : public avm1::DisplayHost {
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
    void setConstructHook(std::function<void(avm1::ClipHandle)> hook) { constructHook_ = std::move(hook); }

    static avm1::ClipHandle toScript(ObjectHandle h) { return {h.slot, h.generation}; }
    static ObjectHandle toInstance(avm1::ClipHandle h) { return {h.id, h.generation}; }

    // Selection reaches the player's keyboard focus through this (none: no focus).
    void setKeyboardFocus(KeyboardFocus* focus) { focus_ = focus; }
    // Where SharedObject keeps the movie's objects (none: in memory only); it must outlive the host's use.
    void setSharedObjectStore(storage::SharedObjectStore* store) { sharedObjects_ = store; }

    // While an unload event runs, its clip (already gone from the display
    // list) still counts as alive, so its handlers find their object.
    void setUnloading(avm1::ClipHandle clip, std::string targetPath);

    // ---- avm1::DisplayHost
    bool alive(avm1::ClipHandle clip) const override;
    avm1::ClipKind kind(avm1::ClipHandle clip) const override;
    avm1::ClipHandle root() override;
    avm1::ClipHandle level(int n) override;
    avm1::ClipHandle parent(avm1::ClipHandle clip) override;
    avm1::ClipHandle childByName(avm1::ClipHandle parent, std::string_view name, bool caseSensitive) override;
    std::vector<avm1::ClipHandle> children(avm1::ClipHandle parent) override;
    std::string name(avm1::ClipHandle clip) override;
    std::string exportName(avm1::ClipHandle clip) override;

    avm1::HostValue getProperty(avm1::ClipHandle clip, avm1::ClipProperty p) override;
    void setProperty(avm1::ClipHandle clip, avm1::ClipProperty p, const avm1::HostValue& v) override;

    void gotoFrame(avm1::ClipHandle clip, uint32_t frame, bool play) override;
    std::optional<uint32_t> frameOfLabel(avm1::ClipHandle clip, std::string_view label) override;
    void play(avm1::ClipHandle clip) override;
    void stop(avm1::ClipHandle clip) override;
    void nextFrame(avm1::ClipHandle clip) override;
    void prevFrame(avm1::ClipHandle clip) override;
    bool isPlaying(avm1::ClipHandle clip) override;
    std::vector<const ActionBlock*> frameActions(avm1::ClipHandle clip, uint32_t frame) override;

    avm1::ClipHandle duplicate(avm1::ClipHandle clip, std::string_view name, int depth) override;
    bool remove(avm1::ClipHandle clip) override;
    avm1::ClipHandle createEmptyClip(avm1::ClipHandle parent, std::string_view name, int depth) override;
    avm1::ClipHandle attach(avm1::ClipHandle parent, std::string_view exportName, std::string_view name,
                              int depth) override;
    int depth(avm1::ClipHandle clip) override;
    void swapDepths(avm1::ClipHandle clip, int depth) override;
    void swapWith(avm1::ClipHandle clip, avm1::ClipHandle other) override;
    int nextHighestDepth(avm1::ClipHandle parent) override;
    avm1::ClipHandle instanceAtDepth(avm1::ClipHandle parent, int depth) override;

    void clearDrawing(avm1::ClipHandle clip) override;
    void lineStyle(avm1::ClipHandle clip, std::optional<double> thickness, uint32_t rgb, double alpha,
                   const avm1::HostFields& options) override;
    void beginFill(avm1::ClipHandle clip, uint32_t rgb, double alpha) override;
    void beginGradientFill(avm1::ClipHandle clip, const avm1::GradientFill& fill) override;
    void endFill(avm1::ClipHandle clip) override;
    void moveTo(avm1::ClipHandle clip, double x, double y) override;
    void lineTo(avm1::ClipHandle clip, double x, double y) override;
    void curveTo(avm1::ClipHandle clip, double cx, double cy, double x, double y) override;

    avm1::ClipHandle createTextField(avm1::ClipHandle parent, std::string_view name, int depth, double x,
                                       double y, double width, double height) override;
    std::optional<avm1::HostValue> getFieldProperty(avm1::ClipHandle field, std::string_view name) override;
    // Video objects (ScriptHostVideo.cpp).
    std::optional<avm1::HostValue> getVideoProperty(avm1::ClipHandle video, std::string_view name) override;
    bool setVideoProperty(avm1::ClipHandle video, std::string_view name, const avm1::HostValue& v) override;
    void clearVideo(avm1::ClipHandle video) override;
    bool setFieldProperty(avm1::ClipHandle field, std::string_view name, const avm1::HostValue& v) override;
    void setTextFormat(avm1::ClipHandle field, int begin, int end, const avm1::HostFields& format) override;
    avm1::HostFields getTextFormat(avm1::ClipHandle field, int begin, int end) override;
    void replaceText(avm1::ClipHandle field, int begin, int end, std::string_view text) override;

    void startDrag(avm1::ClipHandle clip, bool lockCenter, std::optional<avm1::HostRect> bounds) override;
    void stopDrag() override;
    bool hitTestPoint(avm1::ClipHandle clip, double x, double y, bool shapeFlag) override;
    bool hitTestClip(avm1::ClipHandle clip, avm1::ClipHandle other) override;
    avm1::HostRect bounds(avm1::ClipHandle clip, avm1::ClipHandle space) override;
    // SWF 8 display properties (ScriptHostDisplay.cpp).
    std::vector<Filter> filters(avm1::ClipHandle clip) override;
    void setFilters(avm1::ClipHandle clip, std::vector<Filter> filters) override;
    BlendMode blendMode(avm1::ClipHandle clip) override;
    void setBlendMode(avm1::ClipHandle clip, BlendMode mode) override;
    bool cacheAsBitmap(avm1::ClipHandle clip) override;
    void setCacheAsBitmap(avm1::ClipHandle clip, bool on) override;
    std::optional<uint32_t> opaqueBackground(avm1::ClipHandle clip) override;
    void setOpaqueBackground(avm1::ClipHandle clip, std::optional<uint32_t> rgb) override;
    std::optional<avm1::HostRect> scrollRect(avm1::ClipHandle clip) override;
    void setScrollRect(avm1::ClipHandle clip, std::optional<avm1::HostRect> rect) override;
    avm1::HostPoint localToGlobal(avm1::ClipHandle clip, avm1::HostPoint p) override;
    avm1::HostPoint globalToLocal(avm1::ClipHandle clip, avm1::HostPoint p) override;

    void getUrl(std::string_view url, std::string_view target, avm1::UrlMethod method) override;
    void loadMovie(avm1::ClipHandle target, std::string_view url, avm1::UrlMethod method) override;
    void unloadMovie(avm1::ClipHandle target) override;
    std::optional<std::string> readLocalFile(std::string_view url) override;
    void stopAllSounds() override;
    void toggleQuality() override;
    void trace(std::string_view line) override;
    double timerMs() override { return timeMs_; }
    storage::SharedObjectStore* sharedObjectStore() override { return sharedObjects_; }

    avm1::CodeOrigin codeOrigin(avm1::ClipHandle clip, bool placement) override;
    bool requestMovie(uint32_t ticket, avm1::ClipHandle target, std::optional<int> level,
                      std::string_view url) override;
    std::optional<MovieBytes> movieBytes(avm1::ClipHandle clip) override;
    std::optional<avm1::HostPoint> measureText(const avm1::HostFields& format, std::string_view text,
                                                 std::optional<double> wrapWidth, const Movie* movie) override;

    avm1::ClipHandle focus() override;
    bool setFocus(avm1::ClipHandle clip) override;
    FieldSelection selection() override;
    void setSelection(int begin, int end) override;

private:
    bool scriptable(ObjectHandle h) const;  // clips and text fields; shapes are not script objects

    MovieInstance& instance_;
    std::string folder_;
    TraceSink sink_;
    std::function<void()> stopAllSounds_;
    std::function<void(avm1::ClipHandle)> constructHook_;
    bool constructs(avm1::ClipHandle made) const;
    std::function<void(MovieRequest)> movieRequests_;
    double timeMs_ = 0;
    KeyboardFocus* focus_ = nullptr;
    storage::SharedObjectStore* sharedObjects_ = nullptr;
    avm1::ClipHandle unloading_;
    std::string unloadingPath_;
    std::unordered_map<uint16_t, std::string> exportNames_;  // character id -> first export name
};

}  // namespace swf
