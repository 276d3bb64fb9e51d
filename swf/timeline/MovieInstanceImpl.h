#pragma once
// Internal state of MovieInstance, shared by the files that implement it
// (playback, properties, dynamic clips, geometry).

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

struct MovieInstance::Impl {
    std::shared_ptr<const Movie> movie;
    ObjectRegistry registry;  // declared before the objects so it outlives them
    std::shared_ptr<const SpriteDefinition> emptySprite;  // what createEmptyMovieClip places
    std::unique_ptr<DisplayObject> rootObject;
    uint64_t tickSerial = 0;
    uint64_t nextSerial = 0;
    uint32_t unnamedCount = 0;  // instanceN numbering, per movie
    bool dirty = true;
    bool needsTicks = false;
    bool destroying = false;
    std::vector<StartSoundCommand> startedSounds;
    std::vector<MovieInstance::ClipStreamFrame> clipStreamFrames;
    CharacterBindings bindings;  // ids redefined by the main timeline so far
    uint64_t bindingsSerial = 0;
    std::optional<bool> hasRebinds;

    std::vector<ScriptEvent> events;
    std::vector<ScriptEvent>* sink = &events;  // where events go right now
    std::unordered_set<uint16_t> initActionsRun;

    // Movie-wide properties.
    Point mouse;
    std::string url, dropTarget;
    std::string quality = "HIGH";
    bool focusRect = true;
    double soundBufTime = 5;
    VariableSource variableSource;

    explicit Impl(std::shared_ptr<const Movie> m);
    ~Impl();

    TimelineState& root() { return *rootObject->sprite; }
    const TimelineState& root() const { return *rootObject->sprite; }
    DisplayObject* resolve(ObjectHandle h) const { return registry.resolve(h); }
    TimelineState* timelineOf(ObjectHandle h) const {
        DisplayObject* o = resolve(h);
        return o ? o->sprite.get() : nullptr;
    }
    bool caseSensitive() const { return movie->header.version >= 7; }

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

    void queueSound(const StartSoundCommand& start);
    void queueFrameSounds(const TimelineState& tl, uint32_t index);
    void bind(const RebindCommand& rebind);
    void rebindTo(uint32_t target);
    bool movieHasRebinds();

    // Geometry.
    Matrix globalMatrix(const DisplayObject& object) const;
    Bounds localBounds(DisplayObject& object) const;
    bool hitLocal(DisplayObject& object, Point local, bool byShape) const;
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
