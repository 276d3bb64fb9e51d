#pragma once
// Internal state of MovieInstance, shared by the files that implement it
// (playback, properties, dynamic clips, geometry).

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "swf/text/EditText.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

struct MovieInstance::Impl {
    std::shared_ptr<const Movie> movie;
    ObjectRegistry registry;  // declared before the objects so it outlives them
    std::shared_ptr<const SpriteDefinition> emptySprite;  // what createEmptyMovieClip places
    std::unique_ptr<DisplayObject> rootObject;  // _level0
    std::map<int, std::unique_ptr<DisplayObject>> levels;  // _level1 and above, by number
    // Movies whose last object went while their unload events may still be
    // queued (the events point into them); freed by releaseRetiredMovies.
    std::vector<std::shared_ptr<const Movie>> retired;
    std::vector<std::weak_ptr<MovieContent>> loaded;  // every content made by a load
    uint64_t tickSerial = 0;
    uint64_t nextSerial = 0;
    uint32_t unnamedCount = 0;  // instanceN numbering, per movie
    bool dirty = true;
    bool needsTicks = false;
    bool destroying = false;
    std::vector<MovieInstance::SoundStart> startedSounds;
    std::vector<MovieInstance::ClipStreamFrame> clipStreamFrames;
    std::vector<const Movie*> unloadedMovies;
    // Ids redefined so far by each movie's main timeline, by movie.
    std::unordered_map<const Movie*, CharacterBindings> bindings;
    uint64_t bindingsSerial = 0;

    std::vector<ScriptEvent> events;
    std::vector<ScriptEvent>* sink = &events;  // where events go right now

    // Movie-wide properties.
    Point mouse;
    std::string url, dropTarget;
    std::string quality = "HIGH";
    bool focusRect = true;
    double soundBufTime = 5;
    VariableSource variableSource;
    // Glyph outlines text fields and static text are laid out with.
    TextGlyphCaches textGlyphs;
    SharedTextPictures sharedTextPictures;

    explicit Impl(std::shared_ptr<const Movie> m);
    ~Impl();

    TimelineState& root() { return *rootObject->sprite; }
    const TimelineState& root() const { return *rootObject->sprite; }
    DisplayObject* resolve(ObjectHandle h) const { return registry.resolve(h); }
    TimelineState* timelineOf(ObjectHandle h) const {
        DisplayObject* o = resolve(h);
        return o ? o->sprite.get() : nullptr;
    }
    // Names compare with case from SWF 7 on, as the movie holding them says.
    static bool caseSensitive(const TimelineState& tl) { return tl.content->version() >= 7; }
    // The content whose dictionary names the object's character (its parent's).
    static const MovieContent& contentOf(const DisplayObject& object);
    // Level 0 first, then the other levels upwards (drawing order).
    std::vector<DisplayObject*> levelRoots() const;
    // A level's root object showing `content`'s main timeline; the caller puts
    // it in its place, then enters its first frame.
    std::unique_ptr<DisplayObject> makeLevelRoot(int level, std::shared_ptr<MovieContent> content);

    // Events.
    void queue(ScriptEvent event);
    void queueUnload(DisplayObject& object);
    std::string targetPath(const DisplayObject& object) const;

    // Objects.
    std::unique_ptr<DisplayObject> makeObject(const Character& character, TimelineState& parent,
                                              int32_t depth, std::string name);
    std::unique_ptr<DisplayObject> createFromPlacement(const Placement& p, TimelineState& parent,
                                                       int32_t depth, bool deliverSounds);
    // Gives `object` its own timeline of `def` and enters its first frame.
    void startClip(DisplayObject& object, const SpriteDefinition& def, TimelineState& parent,
                   bool deliverSounds);
    DisplayObject* insert(TimelineState& parent, std::unique_ptr<DisplayObject> object);
    void removeAt(TimelineState& parent, int32_t depth);
    void setTimelinePlacement(DisplayObject& object, const Placement& next);
    DisplayObject* findChild(const TimelineState& parent, std::string_view name);

    // Buttons (ButtonParts.cpp): the records of the state shown become live
    // objects; the hit area is tested against the records' own geometry.
    void startButton(DisplayObject& object, std::shared_ptr<const ButtonDefinition> def, TimelineState& parent,
                     bool deliverSounds);
    void syncButtonParts(DisplayObject& object, bool deliverSounds);
    bool buttonHitArea(const DisplayObject& button, const Matrix& toStage, Point stage) const;
    // Whether character `id` of `movie` drawn with `toSpace` covers `p` (sprites by their first frame).
    bool characterHit(const Movie& movie, uint16_t id, const Matrix& toSpace, Point p, int level) const;

    // The pointer (PointerTargets.cpp) and dragging (Dragging.cpp).
    DisplayObject* pointerTargetIn(TimelineState& tl, const Matrix& toStage, Point stage,
                                   const PointerRoleOf& roleOf) const;
    bool insideMasks(const TimelineState& tl, int32_t depth, const Matrix& toStage, Point stage) const;
    DisplayObject* dropTargetIn(TimelineState& tl, const Matrix& toStage, Point stage, const DisplayObject* dragged) const;
    ObjectHandle dragHandle;
    bool dragLockCenter = false;
    std::optional<Bounds> dragLimits;  // in the parent's twips
    Point dragOffset;                  // clip origin minus pointer, in the parent's twips

    // Playback: every way of reaching a frame ends in frameEntered.
    void runFrame(TimelineState& tl, uint32_t index, bool deliverSounds);
    void frameEntered(TimelineState& tl, uint32_t index, std::vector<ScriptEvent>& childEvents);
    void reconcile(TimelineState& tl, const PlacementMap& target, uint32_t targetFrame, bool deliverSounds);
    void rebuildTo(TimelineState& tl, uint32_t target, bool deliverSounds);
    void jumpForward(TimelineState& tl, uint32_t target, bool deliverSounds);
    void gotoFrame(TimelineState& tl, uint32_t target);
    void step(TimelineState& tl);
    void advance(TimelineState& tl, bool stepOwn);
    void queueEnterFrames();
    bool canChange(const TimelineState& tl) const;

    // Sound ids name sounds of the movie whose timeline starts them.
    void queueSound(const TimelineState& tl, const StartSoundCommand& start);
    void queueFrameSounds(const TimelineState& tl, uint32_t index);
    // The first movie's main stream is played apart (it drives the clock);
    // every other timeline with a stream is reported as a clip stream.
    bool playsClipStream(const TimelineState& tl) const {
        return tl.timeline && tl.timeline->soundStream && !(&tl == &root() && tl.content->movie == movie);
    }
    // A movie's main timeline redefines the ids of its movie (RebindCommand).
    static bool isMainTimeline(const TimelineState& tl) { return tl.timeline == &tl.content->movie->timeline; }
    void bind(const TimelineState& tl, const RebindCommand& rebind);
    void rebindTo(const TimelineState& tl, uint32_t target);
    static bool movieHasRebinds(MovieContent& content);
    // A movie leaves the stage: its sounds stop, its redefinitions go.
    void forgetMovie(const Movie* m);

    // Geometry.
    Matrix globalMatrix(const DisplayObject& object) const;
    Bounds localBounds(DisplayObject& object) const;
    // Whether `stage` lies on what `object` shows, `toStage` mapping its space to
    // the stage. One rule for every caller (hitTest, masks, button-like clips,
    // drop targets) and the buttons' hit areas: each fill style's own winding, a
    // stroke never thinner than a pixel, morphs at their ratio, text by its box.
    bool hitsObject(DisplayObject& object, const Matrix& toStage, Point stage) const;
    std::shared_ptr<const ShapeDefinition> drawnShape(DisplayObject& object) const;
};

// What the timeline itself placed on a live list, keyed by timeline depth.
inline PlacementMap timelinePlacements(const TimelineState& tl) {
    PlacementMap map;
    for (const auto& [depth, object] : tl.objects)
        if (!object->scriptOwned && depth + kTimelineDepthOffset >= 0 && depth + kTimelineDepthOffset <= 0xFFFF)
            map.emplace(static_cast<uint16_t>(depth + kTimelineDepthOffset), object->placement);
    return map;
}

}  // namespace swf
