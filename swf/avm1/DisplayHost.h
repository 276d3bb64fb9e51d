#pragma once
// The interpreter's view of the display list. Scripts never hold display
// objects directly: they hold a ClipHandle, which the host resolves. A handle
// whose object was removed is simply dead (alive() says false, every call on
// it is a no-op returning a neutral value), so scripts that keep references to
// removed clips cannot reach freed memory.
//
// All coordinates here are pixels (the host converts from twips); depths are
// the signed depths scripts see (timeline depths start at -16384).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "swf/core/Timeline.h"

namespace swf::storage {
class SharedObjectStore;
}

namespace swf {
struct Movie;
}

namespace swf::avm1 {

using swf::ActionBlock;

// The movie a block of code came from: its SWF version rules how the code
// behaves (names, conversions), and its dictionary names what the code
// attaches (sounds, fonts). Empty: the first movie.
struct CodeOrigin {
    int version = 0;
    std::shared_ptr<const swf::Movie> movie;
};

// A small integer id plus a generation: ids are reused, generations are not.
struct ClipHandle {
    uint32_t id = 0;          // 0 is "no clip"
    uint32_t generation = 0;
    bool valid() const { return id != 0; }
    friend bool operator==(ClipHandle, ClipHandle) = default;
};

enum class ClipKind : uint8_t { None, MovieClip, Button, TextField, Other, Video };

// The indexed properties of GetProperty/SetProperty, numbered as in the byte code.
enum class ClipProperty : uint8_t {
    X = 0, Y, XScale, YScale, CurrentFrame, TotalFrames, Alpha, Visible, Width, Height,
    Rotation, Target, FramesLoaded, Name, DropTarget, Url, HighQuality, FocusRect,
    SoundBufTime, Quality, XMouse, YMouse,
};
inline constexpr int kClipPropertyCount = 22;

// A value crossing the seam: undefined, boolean, number or string (UTF-8).
using HostValue = std::variant<std::monostate, bool, double, std::string>;

struct HostPoint { double x = 0, y = 0; };
struct HostRect { double xMin = 0, yMin = 0, xMax = 0, yMax = 0; };

// Named values, used for text formats and gradient fill options.
using HostFields = std::vector<std::pair<std::string, HostValue>>;

struct GradientFill {
    bool radial = false;
    std::vector<uint32_t> colors;   // 0xRRGGBB
    std::vector<double> alphas;     // 0..100
    std::vector<double> ratios;     // 0..255
    // Gradient box as a matrix (a, b, c, d, tx, ty) in pixels.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    HostFields extra;               // spreadMethod, interpolationMethod, focalPointRatio
};

// A clip's colour transform as Color.getTransform shows it: multipliers in
// percent (-100..100), offsets -255..255.
struct HostColorTransform {
    double ra = 100, rb = 0, ga = 100, gb = 0, ba = 100, bb = 0, aa = 100, ab = 0;
};

enum class UrlMethod : uint8_t { None, Get, Post };

class DisplayHost {
public:
    virtual ~DisplayHost() = default;

    // ---- the tree
    virtual bool alive(ClipHandle clip) const = 0;
    virtual ClipKind kind(ClipHandle clip) const = 0;
    virtual ClipHandle root() = 0;                       // _level0
    virtual ClipHandle level(int n) = 0;                 // _levelN, invalid when absent
    virtual ClipHandle parent(ClipHandle clip) = 0;      // invalid for a level root
    // Child by instance name; case-insensitive matching below SWF 7.
    virtual ClipHandle childByName(ClipHandle parent, std::string_view name, bool caseSensitive) = 0;
    // Named children, back to front (for enumeration of a clip's members).
    virtual std::vector<ClipHandle> children(ClipHandle parent) = 0;
    virtual std::string name(ClipHandle clip) = 0;
    // The export name of the clip's definition (ExportAssets), "" when none;
    // used to find the class registered for it with Object.registerClass.
    virtual std::string exportName(ClipHandle clip) = 0;

    // ---- indexed and named display properties (_x .. _ymouse)
    virtual HostValue getProperty(ClipHandle clip, ClipProperty p) = 0;
    virtual void setProperty(ClipHandle clip, ClipProperty p, const HostValue& v) = 0;

    // ---- the clip's own timeline (frames count from 0 here)
    virtual void gotoFrame(ClipHandle clip, uint32_t frame, bool play) = 0;
    virtual std::optional<uint32_t> frameOfLabel(ClipHandle clip, std::string_view label) = 0;
    virtual void play(ClipHandle clip) = 0;
    virtual void stop(ClipHandle clip) = 0;
    virtual void nextFrame(ClipHandle clip) = 0;
    virtual void prevFrame(ClipHandle clip) = 0;
    virtual bool isPlaying(ClipHandle clip) = 0;
    // The DoAction blocks of one frame of the clip's timeline (the Call action runs them).
    virtual std::vector<const ActionBlock*> frameActions(ClipHandle, uint32_t /*frame*/) { return {}; }

    // ---- dynamic clips; each returns an invalid handle when it cannot be done
    virtual ClipHandle duplicate(ClipHandle clip, std::string_view name, int depth) = 0;
    virtual bool remove(ClipHandle clip) = 0;  // only clips made by script, or moved to a dynamic depth
    virtual ClipHandle createEmptyClip(ClipHandle parent, std::string_view name, int depth) = 0;
    virtual ClipHandle attach(ClipHandle parent, std::string_view exportName, std::string_view name, int depth) = 0;
    virtual int depth(ClipHandle clip) = 0;
    virtual void swapDepths(ClipHandle clip, int depth) = 0;
    virtual void swapWith(ClipHandle clip, ClipHandle other) = 0;
    virtual int nextHighestDepth(ClipHandle parent) = 0;
    virtual ClipHandle instanceAtDepth(ClipHandle parent, int depth) = 0;

    // ---- drawing API (MovieClip.lineStyle ...); colours 0xRRGGBB, alpha 0..100
    virtual void clearDrawing(ClipHandle clip) = 0;
    virtual void lineStyle(ClipHandle clip, std::optional<double> thickness, uint32_t rgb, double alpha,
                           const HostFields& options) = 0;
    virtual void beginFill(ClipHandle clip, uint32_t rgb, double alpha) = 0;
    virtual void beginGradientFill(ClipHandle clip, const GradientFill& fill) = 0;
    virtual void endFill(ClipHandle clip) = 0;
    virtual void moveTo(ClipHandle clip, double x, double y) = 0;
    virtual void lineTo(ClipHandle clip, double x, double y) = 0;
    virtual void curveTo(ClipHandle clip, double cx, double cy, double x, double y) = 0;

    // ---- text fields
    virtual ClipHandle createTextField(ClipHandle parent, std::string_view name, int depth, double x, double y,
                                       double width, double height) = 0;
    // text, htmlText, autoSize, wordWrap, multiline, textColor, border, background, selectable,
    // type, variable, maxChars, length, textWidth, textHeight, scroll, maxscroll, embedFonts ...
    // get returns nullopt when the name is not a property of this field.
    virtual std::optional<HostValue> getFieldProperty(ClipHandle field, std::string_view name) = 0;
    virtual bool setFieldProperty(ClipHandle field, std::string_view name, const HostValue& v) = 0;
    // Text format over [begin, end) (-1: the whole text; -2: the format of text added later).
    // Properties of a format the host leaves undefined differ inside the range.
    virtual void setTextFormat(ClipHandle field, int begin, int end, const HostFields& format) = 0;
    virtual HostFields getTextFormat(ClipHandle field, int begin, int end) = 0;
    // Replaces [begin, end) of the field's text; the new text takes the format around it.
    virtual void replaceText(ClipHandle /*field*/, int /*begin*/, int /*end*/, std::string_view /*text*/) {}

    // ---- pointer and geometry
    virtual void startDrag(ClipHandle clip, bool lockCenter, std::optional<HostRect> bounds) = 0;
    virtual void stopDrag() = 0;
    virtual bool hitTestPoint(ClipHandle clip, double x, double y, bool shapeFlag) = 0;  // stage coords
    virtual bool hitTestClip(ClipHandle clip, ClipHandle other) = 0;
    virtual HostRect bounds(ClipHandle clip, ClipHandle space) = 0;  // in the space of `space`

    // SWF 8 display properties of a clip. Colours are 0xRRGGBB; the scroll
    // rectangle is in the clip's own pixels.
    virtual std::vector<Filter> filters(ClipHandle) { return {}; }
    virtual void setFilters(ClipHandle, std::vector<Filter>) {}
    virtual BlendMode blendMode(ClipHandle) { return BlendMode::Normal; }
    virtual void setBlendMode(ClipHandle, BlendMode) {}
    virtual bool cacheAsBitmap(ClipHandle) { return false; }
    virtual void setCacheAsBitmap(ClipHandle, bool) {}
    virtual std::optional<uint32_t> opaqueBackground(ClipHandle) { return std::nullopt; }
    virtual void setOpaqueBackground(ClipHandle, std::optional<uint32_t>) {}
    virtual std::optional<HostRect> scrollRect(ClipHandle) { return std::nullopt; }
    virtual void setScrollRect(ClipHandle, std::optional<HostRect>) {}
    virtual HostPoint localToGlobal(ClipHandle clip, HostPoint p) = 0;
    virtual HostPoint globalToLocal(ClipHandle clip, HostPoint p) = 0;

    // ---- the outside world
    // getURL, fscommand (url "FSCommand:cmd"), loadMovie into a level: reported, nothing launched.
    virtual void getUrl(std::string_view url, std::string_view target, UrlMethod method) = 0;
    virtual void loadMovie(ClipHandle target, std::string_view url, UrlMethod method) = 0;
    virtual void unloadMovie(ClipHandle target) = 0;
    // Reads a file next to the movie; nullopt for anything outside its folder or unreadable.
    virtual std::optional<std::string> readLocalFile(std::string_view url) = 0;
    virtual void stopAllSounds() = 0;
    virtual void toggleQuality() = 0;
    virtual void trace(std::string_view line) = 0;  // one line of trace output (UTF-8)
    virtual double timerMs() = 0;                   // ms since the movie started (getTimer)
    // Where SharedObject reads and writes the movie's objects; without one they live in memory only.
    virtual storage::SharedObjectStore* sharedObjectStore() { return nullptr; }

    // ---- built-in classes (Color, Stage, System.capabilities, TextFormat); defaults for hosts without them
    virtual HostColorTransform colorTransform(ClipHandle) { return {}; }
    virtual void setColorTransform(ClipHandle, const HostColorTransform&) {}
    // Stage.width/height: the movie's size, or the window's under scaleMode "noScale".
    virtual HostPoint stageSize() { return {550, 400}; }
    // scaleMode, align and showMenu as scripts set them.
    virtual void setStageOption(std::string_view /*name*/, const HostValue&) {}
    virtual HostPoint screenResolution() { return {1920, 1080}; }
    // Size in pixels of `text` set in `format` (font, size, bold...), wrapped at `wrapWidth` when given;
    // nullopt lets the caller estimate.
    // `movie` is the one whose embedded fonts the text may use (null: the first movie).
    virtual std::optional<HostPoint> measureText(const HostFields& /*format*/, std::string_view /*text*/,
                                                 std::optional<double> /*wrapWidth*/, const swf::Movie* /*movie*/) {
        return std::nullopt;
    }

    // ---- movies loaded beside the first one
    // The movie whose code runs on `clip`: the one its own timeline shows, or
    // (`placement`) the one whose timeline placed it, where its clip events
    // come from. Empty when unknown.
    virtual CodeOrigin codeOrigin(ClipHandle /*clip*/, bool /*placement*/) { return {}; }
    // MovieClipLoader: a movie into clip `target` or level `level` as loadMovie
    // loads it (an empty url unloads); how it went comes back through
    // ScriptEngine::movieLoadEvent with `ticket` (0: nobody is told). False
    // when the request cannot be made at all.
    virtual bool requestMovie(uint32_t /*ticket*/, ClipHandle /*target*/, std::optional<int> /*level*/,
                              std::string_view /*url*/) {
        return false;
    }
    // Bytes of the movie `clip`'s timeline shows, loaded and in all; nullopt for no clip.
    struct MovieBytes {
        double loaded = 0, total = 0;
    };
    virtual std::optional<MovieBytes> movieBytes(ClipHandle /*clip*/) { return std::nullopt; }

    // ---- embedded video (Video objects): width, height, smoothing, deblocking;
    // nullopt / false when the name is not one of them
    virtual std::optional<HostValue> getVideoProperty(ClipHandle, std::string_view) { return std::nullopt; }
    virtual bool setVideoProperty(ClipHandle, std::string_view, const HostValue&) { return false; }
    virtual void clearVideo(ClipHandle) {}  // the picture goes until the video moves on

    // ---- keyboard focus (Selection); hosts without one have no focus
    virtual ClipHandle focus() { return {}; }
    // An invalid handle clears the focus; false when `clip` cannot take it.
    virtual bool setFocus(ClipHandle /*clip*/) { return false; }
    // Indices in the focused text field (-1 without one): selection begin, end, caret.
    struct FieldSelection { int begin = -1, end = -1, caret = -1; };
    virtual FieldSelection selection() { return {}; }
    virtual void setSelection(int /*begin*/, int /*end*/) {}
};

}  // namespace swf::avm1
