#pragma once
// The live state of a playing movie: the display list of the main timeline
// and of every movie clip on it, and the object model scripts drive through
// handles (properties, play state, gotos, dynamic clips, drawing, text).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/render/DrawList.h"
#include "swf/timeline/ObjectHandle.h"
#include "swf/timeline/ScriptEvent.h"

namespace swf {

struct DisplayObject;
class ShapeDrawing;
struct TextFieldState;
class ButtonInstance;

// Display object properties, numbered as ActionScript's GetProperty numbers them.
enum class Property : uint8_t {
    X = 0, Y, XScale, YScale, CurrentFrame, TotalFrames, Alpha, Visible, Width, Height, Rotation,
    Target, FramesLoaded, Name, DropTarget, Url, HighQuality, FocusRect, SoundBufTime, Quality,
    XMouse, YMouse,
};
// Numbers for numeric properties (pixels, percent, degrees, 1-based frames),
// bool for _visible and _focusrect, strings for the rest.
using PropertyValue = std::variant<double, bool, std::string>;

// An axis-aligned box in twips; `empty` for objects that draw nothing.
struct Bounds {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool empty = true;
    void add(Point p);
    void add(const Bounds& b);
    Bounds transformed(const Matrix& m) const;
};

class MovieInstance {
public:
    // Clips nested deeper than this are kept as empty objects; a sprite whose
    // timeline places itself would otherwise nest without end.
    static constexpr int kMaxNesting = 64;
    // Placements that would create more live display objects than this are ignored.
    static constexpr size_t kMaxLiveObjects = 100000;
    // Script events beyond this many undrained ones are dropped.
    static constexpr size_t kMaxQueuedEvents = 1 << 18;

    explicit MovieInstance(std::shared_ptr<const Movie> movie);
    ~MovieInstance();
    MovieInstance(const MovieInstance&) = delete;
    MovieInstance& operator=(const MovieInstance&) = delete;

    size_t frameCount() const;    // frames of the main timeline (from the tags), >= 1
    size_t currentFrame() const;  // 0-based

    // One tick at the frame rate: every playing clip advances one frame
    // (looping); the main timeline too when it is playing and `advanceMain`.
    void tick(bool advanceMain);

    // Shows main-timeline frame `index` (clamped), play state unchanged. Going
    // backwards rebuilds what the timeline placed; objects present in both
    // frames keep their state, objects made or moved by scripts stay.
    void gotoFrame(size_t index);

    // True when something visible changed since the last call to buildDrawList.
    bool dirty() const;
    void markDirty();

    // Flattens the display list (depth order, nested clips, masks) into `out`.
    void buildDrawList(DrawList& out);

    const Movie& movie() const;

    // Sound ids of StartSound commands in frames entered since the last call, in
    // order: frames reached by tick(), and the target frame of a forward gotoFrame.
    // Frames skipped by a jump and every frame of a backward rebuild start nothing.
    // Every movie shown starts its sounds (loaded ones too).
    std::vector<uint16_t> takeStartedSounds();
    // The same, with everything each start command says (sound info, class
    // name) and the movie whose dictionary names the sound.
    struct SoundStart {
        const Movie* movie = nullptr;
        StartSoundCommand command;
    };
    std::vector<SoundStart> takeSoundStarts();

    // Frames that clips with a sound stream of their own entered since the
    // last call by playing (the first movie's main stream is played apart;
    // a loaded movie's main timeline counts as a clip here).
    struct ClipStreamFrame {
        ObjectHandle clip;
        const Timeline* timeline = nullptr;
        uint32_t frame = 0;
        std::shared_ptr<const Movie> movie;  // holds `timeline`
    };
    std::vector<ClipStreamFrame> takeClipStreamFrames();
    // Loaded movies taken off the stage since the last call (unloaded,
    // replaced, or removed with their clip): their sounds must stop.
    std::vector<const Movie*> takeUnloadedMovies();

    // What scripts must run since the last call, in the order to run it.
    std::vector<ScriptEvent> takeScriptEvents();

    // Display objects alive at every nesting level (for limits and diagnostics).
    size_t liveObjectCount() const;

    // Ids the main timeline has redefined so far (id -> dictionary key of the
    // definition in force), for references resolved while drawing.
    const CharacterBindings& characterBindings() const;
    // The same for any movie shown (a loaded movie's main timeline redefines
    // its own ids); null when it has redefined none.
    const CharacterBindings* characterBindings(const Movie* movie) const;
    // Changes whenever the bindings change.
    uint64_t bindingsSerial() const;

    // --- Objects and handles -------------------------------------------------
    ObjectHandle root() const;  // the main timeline (_root)
    const DisplayObject* object(ObjectHandle h) const;  // null once the object is gone
    // The object to change its display properties (filters, blend mode...); marks the frame dirty.
    DisplayObject* editDisplay(ObjectHandle h);
    ObjectHandle parent(ObjectHandle h) const;
    std::vector<ObjectHandle> children(ObjectHandle h) const;  // depth order
    // A child by instance name: case-insensitive below SWF 7; the lowest depth wins.
    ObjectHandle childByName(ObjectHandle parent, std::string_view name) const;
    std::string targetPath(ObjectHandle h) const;  // "/a/b", "/" for the main timeline
    const std::vector<uint8_t>* clipActions(ObjectHandle h) const;

    // --- Play state of one clip (the main timeline included) -----------------
    void play(ObjectHandle clip);
    void stop(ObjectHandle clip);
    bool isPlaying(ObjectHandle clip) const;
    // 0-based frame, clamped to the last one; false when the clip is gone.
    bool gotoFrame(ObjectHandle clip, uint32_t frame, bool play);
    bool gotoLabel(ObjectHandle clip, std::string_view label, bool play);  // false: no such label
    void nextFrame(ObjectHandle clip);  // stops there
    void prevFrame(ObjectHandle clip);
    // True while a tick could change something: a playing timeline with more
    // than one frame, or the script side asking for ticks (onEnterFrame, intervals).
    bool canChange() const;
    void setNeedsTicks(bool needsTicks);

    // --- Properties ----------------------------------------------------------
    std::optional<PropertyValue> property(ObjectHandle h, Property p) const;
    bool setProperty(ObjectHandle h, Property p, const PropertyValue& value);
    std::optional<Matrix> matrix(ObjectHandle h) const;
    std::optional<ColorTransform> colorTransform(ObjectHandle h) const;
    void setColorTransform(ObjectHandle h, const ColorTransform& c);
    // Host input: the mouse position on the stage, in twips (_xmouse, _ymouse).
    void setMousePosition(Point stage);
    void setUrl(std::string url);

    // Bounds of `h` in the space of `targetSpace` (the stage for a null handle).
    Bounds bounds(ObjectHandle h, ObjectHandle targetSpace) const;
    Point localToGlobal(ObjectHandle h, Point local) const;  // twips both
    Point globalToLocal(ObjectHandle h, Point stage) const;
    // Stage point in twips; by shape: inside the filled geometry, masks honoured.
    bool hitTest(ObjectHandle h, Point stage, bool byShape) const;
    bool hitTest(ObjectHandle h, ObjectHandle other) const;  // stage bounds overlap

    // --- Buttons and the pointer (ButtonParts.cpp, PointerTargets.cpp) --------
    ButtonInstance* button(ObjectHandle h);  // null unless `h` is a live button
    // The button's tracker changed state: show the records of the new one.
    void buttonStateChanged(ObjectHandle h);
    // Every live button, back to front in display order.
    std::vector<ObjectHandle> buttons() const;
    // What the pointer sees of an object: buttons are always interactive,
    // clips when scripts gave them button handlers; a clip's hit area may be
    // another clip (hitArea).
    struct PointerRole {
        bool interactive = false;
        bool enabled = true;
        ObjectHandle hitArea;
    };
    using PointerRoleOf = std::function<PointerRole(ObjectHandle)>;
    // The topmost enabled interactive object under a stage point (twips),
    // walking front to back; invisible objects and points outside masks
    // count for nothing, and other objects do not block the pointer.
    ObjectHandle pointerTarget(Point stage, const PointerRoleOf& roleOf) const;

    // startDrag/stopDrag: the clip follows the mouse position (setMousePosition)
    // on every updateDrag, kept inside `limits` (twips of its parent's space).
    void startDrag(ObjectHandle clip, bool lockCenter, std::optional<Bounds> limits);
    void stopDrag();
    ObjectHandle dragged() const;
    // Moves the dragged clip to the pointer and updates _droptarget; true when it moved.
    bool updateDrag();

    // --- Dynamic clips -------------------------------------------------------
    // Placing at an occupied depth replaces the occupant. Null on failure.
    ObjectHandle createEmptyMovieClip(ObjectHandle parent, std::string name, int32_t depth);
    ObjectHandle attachMovie(ObjectHandle parent, std::string_view exportName, std::string name,
                             int32_t depth);
    ObjectHandle duplicateMovieClip(ObjectHandle h, std::string name, int32_t depth);
    bool removeMovieClip(ObjectHandle h);  // only at depths 0..1048575
    bool swapDepths(ObjectHandle h, int32_t depth);
    bool swapDepths(ObjectHandle h, ObjectHandle other);
    std::optional<int32_t> depth(ObjectHandle h) const;
    int32_t nextHighestDepth(ObjectHandle parent) const;
    ObjectHandle instanceAtDepth(ObjectHandle parent, int32_t depth) const;

    // --- Levels and loaded movies (LoadedMovies.cpp) --------------------------
    // Every level shows one movie's main timeline; higher levels are drawn in
    // front. Objects name characters of the movie whose timeline holds them.
    ObjectHandle level(int n) const;  // null when level n is empty; level 0 is root()
    std::optional<int> levelOf(ObjectHandle h) const;  // the level `h` is the root of
    std::vector<ObjectHandle> levelRoots() const;      // level 0 first, then upwards
    // Puts `movie`'s main timeline at level n on its first frame (playing);
    // whatever was there goes. Level 0 takes everything: every level goes and
    // the new movie becomes root(). `url` is its _url, `bytes` its file size.
    ObjectHandle loadLevel(int n, std::shared_ptr<const Movie> movie, std::string url, uint64_t bytes);
    void unloadLevel(int n);  // level 0: every level goes, an empty root stays
    // Replaces clip `h`'s timeline, children and script state by `movie`'s main
    // timeline: the clip keeps its name, depth, parent, placement and clip
    // events, under a new handle (returned; null when `h` is not a clip). A
    // level's root loads that level. A null movie empties the clip (unloadMovie).
    ObjectHandle loadInto(ObjectHandle h, std::shared_ptr<const Movie> movie, std::string url, uint64_t bytes);
    // The movie whose dictionary names `h`'s character (the stage's when gone).
    const Movie& movieOf(ObjectHandle h) const;
    // The movie `h`'s own timeline shows (for a clip a movie was loaded into,
    // that movie; for objects without a timeline, movieOf); null when gone.
    std::shared_ptr<const Movie> timelineMovie(ObjectHandle h) const;
    // movieOf, held; null when gone.
    std::shared_ptr<const Movie> placingMovie(ObjectHandle h) const;
    // Movies loaded inside the one holding `h` (0 on a level), the ones alive, their bytes.
    int loadNesting(ObjectHandle h) const;
    struct LoadedMovies {
        size_t count = 0;
        uint64_t bytes = 0;
    };
    LoadedMovies loadedMovies() const;
    // Frees the movies replaced since the last call, once their unload events
    // have run; true when any went (code decoded from them must be forgotten).
    bool releaseRetiredMovies();

    // --- Drawing API and text fields -----------------------------------------
    // The clip's drawing, made on first use; the caller is about to change it.
    ShapeDrawing* drawing(ObjectHandle clip);
    ObjectHandle createTextField(ObjectHandle parent, std::string name, int32_t depth, double x,
                                 double y, double width, double height);  // pixels
    // The field's script-side state, made on first use; the caller is about to change it.
    TextFieldState* textField(ObjectHandle field);
    // Asked while drawing for the value of a field's variable, in the clip
    // that holds the field; nothing keeps the field's own text.
    using VariableSource = std::function<std::optional<std::string>(ObjectHandle clip,
                                                                    const std::string& variable)>;
    void setVariableSource(VariableSource source);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace swf
