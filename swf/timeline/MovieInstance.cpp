// Playback: frames entered by ticks, jumps and rebuilds, the objects they
// make and remove, and the script events they queue.

#include "swf/timeline/MovieInstance.h"

#include <algorithm>
#include <utility>

#include "swf/timeline/DrawListBuilder.h"
#include "swf/timeline/MovieInstanceImpl.h"
#include "swf/timeline/Placement.h"

namespace swf {

namespace {
// Started sounds wait here until the sound stage takes them; a host that never
// does must not let the queue grow without end.
constexpr size_t kMaxQueuedSounds = 256;
}  // namespace

// Builds the first movie's state: a null movie becomes an empty Movie so `movie` can always be
// dereferenced. Level 0 is made from a content that holds the movie, and frame 0 runs at once with
// sounds delivered. Its placements, sounds and events are therefore queued before the first tick.
MovieInstance::Impl::Impl(std::shared_ptr<const Movie> m) : movie(std::move(m)) {
    if (!movie) movie = std::make_shared<const Movie>();
    bindings[movie.get()];  // the first movie's stay in place: characterBindings() hands them out
    // A sprite definition with exactly one empty frame, so frameAt(0) on its timeline finds a
    // frame.
    auto empty = std::make_shared<SpriteDefinition>();
    empty->timeline.frames.resize(1);
    emptySprite = std::move(empty);
    auto content = std::make_shared<MovieContent>();
    content->movie = movie;
    // The content's ownership moves into the root object (ownContent). The timeline state keeps
    // only a raw pointer to that content, valid while the object lives.
    rootObject = makeLevelRoot(0, std::move(content));
    runFrame(root(), 0, true);
}

// destroying is set first: while it is set, queueUnload returns at once, so tearing down levels
// and then the root queues nothing.
MovieInstance::Impl::~Impl() {
    destroying = true;  // no unload events while everything goes
    levels.clear();
    rootObject.reset();
}

// Makes a parentless object at depth `level` whose own timeline shows the content's main timeline.
// bornTick is the current tickSerial, so tick() skips a level made during that tick.
std::unique_ptr<DisplayObject> MovieInstance::Impl::makeLevelRoot(int level, std::shared_ptr<MovieContent> content) {
    auto object = std::make_unique<DisplayObject>(registry, Character{});
    object->depth = level;
    // Serials only grow, so a larger serial means a newer object; queueEnterFrames sorts on this.
    object->serial = ++nextSerial;
    object->bornTick = tickSerial;
    object->sprite = std::make_unique<TimelineState>();
    object->sprite->timeline = &content->movie->timeline;
    object->sprite->owner = object.get();
    object->sprite->content = content.get();
    object->ownContent = std::move(content);
    dirty = true;
    return object;
}

// Finds the content whose dictionary names the object's character: that of the parent's timeline
// or button parts. A parentless object, or a parent with neither, falls back to the object's own
// sprite, which must then exist.
const MovieContent& MovieInstance::Impl::contentOf(const DisplayObject& object) {
    if (const DisplayObject* p = object.parent) {
        if (p->sprite) return *p->sprite->content;
        if (p->buttonParts) return *p->buttonParts->content;
    }
    return *object.sprite->content;
}

// Level 0 first, then every other level in the iteration order of `levels`.
std::vector<DisplayObject*> MovieInstance::Impl::levelRoots() const {
    std::vector<DisplayObject*> out{rootObject.get()};
    for (const auto& [n, level] : levels) out.push_back(level.get());
    return out;
}

// ---------------------------------------------------------------- events

void MovieInstance::Impl::queue(ScriptEvent event) {
    // Events past kMaxQueuedEvents are dropped silently. During runFrame and reconcile, `sink`
    // points at a temporary child-event vector, so the cap then counts that vector, not the whole
    // queue.
    if (sink->size() < kMaxQueuedEvents) sink->push_back(std::move(event));
}

// Walks the subtree in pre-order: a button's parts, then the clip's own Unload, then its children.
// Objects without a timeline get no Unload event of their own.
void MovieInstance::Impl::queueUnload(DisplayObject& object) {
    if (destroying) return;
    if (object.buttonParts)
        for (auto& [depth, part] : object.buttonParts->objects) queueUnload(*part);
    if (!object.sprite) return;
    // Events about to be queued point into the movie this clip shows.
    if (object.ownContent && object.ownContent->movie != movie) {
        // `retired` keeps the loaded movie alive, so the queued events that point into it stay
        // valid after the clip goes.
        retired.push_back(object.ownContent->movie);
        forgetMovie(object.ownContent->movie.get());
    }
    ScriptEvent e;
    e.kind = ScriptEventKind::Unload;
    e.target = object.handle;
    e.clipActions = object.placement.clipActions;
    e.targetPath = targetPath(object);
    queue(std::move(e));
    for (auto& [depth, child] : object.sprite->objects) queueUnload(*child);
}

// Level roots are "/" (the first root) or "_levelN". Nested objects join their names below the top
// object. For example, b inside a on the root gives "/a/b"; the same clips on level 2 give
// "_level2/a/b".
std::string MovieInstance::Impl::targetPath(const DisplayObject& object) const {
    if (!object.parent) return &object == rootObject.get() ? "/" : "_level" + std::to_string(object.depth);
    std::vector<const std::string*> names;
    // Only objects that have a parent contribute a name, so the top object's name never appears.
    for (const DisplayObject* o = &object; o && o->parent; o = o->parent) names.push_back(&o->name);
    std::string path;
    const DisplayObject* top = &object;
    while (top->parent) top = top->parent;
    if (top != rootObject.get()) path = "_level" + std::to_string(top->depth);
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + **it;
    return path;
}

// ---------------------------------------------------------------- objects

std::unique_ptr<DisplayObject> MovieInstance::Impl::makeObject(const Character& character,
                                                               TimelineState& parent, int32_t depth,
                                                               std::string name) {
    // A null result makes the caller skip the placement. Level roots are also in the registry, so
    // they count against the limit.
    if (registry.size() > kMaxLiveObjects) return nullptr;  // the main timeline's object is extra
    auto object = std::make_unique<DisplayObject>(registry, character);
    object->parent = parent.owner;
    object->depth = depth;
    // Unnamed objects take "instance" plus a counter that is never reset, for example instance1,
    // then instance2.
    object->name = name.empty() ? "instance" + std::to_string(++unnamedCount) : std::move(name);
    object->serial = ++nextSerial;
    object->bornTick = tickSerial;
    dirty = true;
    return object;
}

std::unique_ptr<DisplayObject> MovieInstance::Impl::createFromPlacement(const Placement& p,
                                                                        TimelineState& parent,
                                                                        int32_t depth,
                                                                        bool deliverSounds) {
    // Ids are looked up in the dictionary of the movie the parent's timeline shows. An unknown id
    // places nothing.
    const Character* character = parent.movie().find(p.characterId);
    if (!character) return nullptr;
    auto object = makeObject(*character, parent, depth, p.name);
    if (!object) return nullptr;
    object->placement = p;
    object->placement.name.clear();  // the object's name is kept in one place
    // Only sprite and button definitions get a timeline or parts. Any other character, or a null
    // definition pointer, stays a plain object.
    if (auto* def = std::get_if<std::shared_ptr<const SpriteDefinition>>(character); def && *def)
        startClip(*object, **def, parent, deliverSounds);
    else if (auto* button = std::get_if<std::shared_ptr<const ButtonDefinition>>(character); button && *button)
        startButton(*object, *button, parent, deliverSounds);
    return object;
}

void MovieInstance::Impl::startClip(DisplayObject& object, const SpriteDefinition& def,
                                    TimelineState& parent, bool deliverSounds) {
    // At the nesting limit the object gets no timeline and stays an empty object.
    if (parent.nesting >= kMaxNesting) return;
    object.sprite = std::make_unique<TimelineState>();
    object.sprite->timeline = &def.timeline;
    object.sprite->owner = &object;
    // The clip shares its parent's content, so its ids name characters of the same movie.
    object.sprite->content = parent.content;
    object.sprite->nesting = parent.nesting + 1;
    // A new clip's events, then its first frame. When a frame placed the clip
    // they run after that frame's actions (see frameEntered).
    for (ScriptEventKind kind : {ScriptEventKind::Construct, ScriptEventKind::Initialize, ScriptEventKind::Load})
        queue(ScriptEvent{kind, object.handle, nullptr, object.placement.clipActions, {}});
    // Because runFrame diverts and then re-queues, the clip's Construct, Initialize and Load come
    // before its frame-0 actions, which come before its children's events.
    runFrame(*object.sprite, 0, deliverSounds);
}

DisplayObject* MovieInstance::Impl::insert(TimelineState& parent, std::unique_ptr<DisplayObject> object) {
    // Any occupant at this depth goes first, with its unload events. This is needed because
    // emplace below never overwrites an existing key.
    removeAt(parent, object->depth);
    object->parent = parent.owner;
    DisplayObject* raw = object.get();
    parent.objects.emplace(raw->depth, std::move(object));
    parent.nameIndexValid = false;
    dirty = true;
    return raw;
}

// Unload events are built before the erase, while the object and its parents still exist;
// targetPath walks those parents. A free depth is a no-op.
void MovieInstance::Impl::removeAt(TimelineState& parent, int32_t depth) {
    auto it = parent.objects.find(depth);
    if (it == parent.objects.end()) return;
    queueUnload(*it->second);
    parent.objects.erase(it);
    parent.nameIndexValid = false;
    dirty = true;
}

// Applies a timeline placement. When a script has set the transform, the script's matrix and
// colour transform win. Only a real change raises dirty, and only a matrix change clears
// partsValid.
void MovieInstance::Impl::setTimelinePlacement(DisplayObject& object, const Placement& next) {
    Placement p = next;
    if (object.scriptTransform) {
        p.matrix = object.placement.matrix;
        p.colorTransform = object.placement.colorTransform;
    }
    if (!p.name.empty() && p.name != object.name) {
        object.name = p.name;
        if (object.parent) object.parent->sprite->nameIndexValid = false;
    }
    // Clearing the name makes the comparison below ignore it and keeps the stored placement
    // nameless, as createFromPlacement does.
    p.name.clear();
    if (p == object.placement) return;
    if (!(p.matrix == object.placement.matrix)) object.partsValid = false;
    object.placement = std::move(p);
    dirty = true;
}

namespace {
// Lower-cases ASCII letters only, for example "MyClip" becomes "myclip"; other bytes are
// unchanged.
std::string folded(std::string_view name, bool caseSensitive) {
    std::string s(name);
    if (!caseSensitive)
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

// The name index is a cache rebuilt lazily after any insert, removal or rename, hence the
// const_cast. Both the stored names and the query are folded by the timeline's case rule.
DisplayObject* MovieInstance::Impl::findChild(const TimelineState& parent, std::string_view name) {
    auto& tl = const_cast<TimelineState&>(parent);
    if (!tl.nameIndexValid) {
        tl.nameIndex.clear();
        for (auto& [depth, object] : tl.objects)
            tl.nameIndex.emplace(folded(object->name, caseSensitive(tl)), object.get());  // lowest depth wins
        tl.nameIndexValid = true;
    }
    auto it = tl.nameIndex.find(folded(name, caseSensitive(tl)));
    return it == tl.nameIndex.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- playback

void MovieInstance::Impl::queueSound(const TimelineState& tl, const StartSoundCommand& start) {
    // Past kMaxQueuedSounds, starts are dropped. Each start records the movie whose dictionary
    // names its sound.
    if (startedSounds.size() < kMaxQueuedSounds) startedSounds.push_back({&tl.movie(), start});
}

// Queues only the StartSound commands of one frame; reconcile uses it for the frame it lands on.
void MovieInstance::Impl::queueFrameSounds(const TimelineState& tl, uint32_t index) {
    const Frame* frame = tl.frameAt(index);
    if (!frame) return;
    for (const FrameCommand& command : frame->commands)
        if (const auto* start = std::get_if<StartSoundCommand>(&command)) queueSound(tl, *start);
}

// Drops everything that still names the movie: its bindings, its pending starts and its stream
// frames. Only the raw pointer goes to unloadedMovies, capped like the sound queue.
void MovieInstance::Impl::forgetMovie(const Movie* m) {
    bindings.erase(m);
    // What its timelines started earlier in this tick is not heard either.
    std::erase_if(startedSounds, [&](const SoundStart& s) { return s.movie == m; });
    std::erase_if(clipStreamFrames, [&](const ClipStreamFrame& f) { return f.movie.get() == m; });
    if (unloadedMovies.size() < kMaxQueuedSounds) unloadedMovies.push_back(m);
}

// Enters one frame's commands in their order. Events of clips created here are diverted into
// childEvents, so frameEntered can queue them after this frame's own actions, into the sink that
// was current on entry.
void MovieInstance::Impl::runFrame(TimelineState& tl, uint32_t index, bool deliverSounds) {
    tl.frame = index;
    std::vector<ScriptEvent> childEvents;
    std::vector<ScriptEvent>* outer = std::exchange(sink, &childEvents);
    if (const Frame* frame = tl.frameAt(index)) {
        for (const FrameCommand& command : frame->commands) {
            if (const auto* place = std::get_if<PlaceCommand>(&command)) {
                // Timeline depths map to object depths here; reconcile maps back by adding
                // kTimelineDepthOffset.
                const int32_t depth = depthFromTimeline(place->depth);
                auto it = tl.objects.find(depth);
                if (it != tl.objects.end() && it->second->scriptOwned) continue;  // not the timeline's
                DisplayObject* existing = it == tl.objects.end() ? nullptr : it->second.get();
                Placement next;
                // Update dereferences `existing`, so resolvePlace must return it only when an
                // object occupied the depth.
                switch (resolvePlace(tl.movie(), *place, existing ? &existing->placement : nullptr, index, next)) {
                case PlaceEffect::Ignore:
                    break;
                case PlaceEffect::Update:
                    setTimelinePlacement(*existing, next);
                    break;
                case PlaceEffect::Create:
                    // Drop the old object first so its slot counts towards the new one.
                    removeAt(tl, depth);
                    if (auto object = createFromPlacement(next, tl, depth, deliverSounds))
                        insert(tl, std::move(object));
                    break;
                }
            } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
                auto it = tl.objects.find(depthFromTimeline(remove->depth));
                // A remove command never touches objects owned by scripts; a free depth does
                // nothing.
                if (it != tl.objects.end() && !it->second->scriptOwned) removeAt(tl, it->first);
            } else if (const auto* start = std::get_if<StartSoundCommand>(&command)) {
                if (deliverSounds) queueSound(tl, *start);
            } else if (const auto* rebind = std::get_if<RebindCommand>(&command)) {
                // Rebind commands count only on a main timeline; inside clips they are ignored.
                if (isMainTimeline(tl)) bind(tl, *rebind);
            }
        }
    }
    // The outer sink is restored before frameEntered, so this frame's events land where the caller
    // expects them.
    sink = outer;
    // The stream frame holds the movie through a shared pointer, which keeps `tl.timeline` valid
    // until it is taken.
    if (deliverSounds && playsClipStream(tl) && clipStreamFrames.size() < kMaxQueuedSounds)
        clipStreamFrames.push_back({tl.owner->handle, tl.timeline, index, tl.content->movie});
    frameEntered(tl, index, childEvents);
}

// The display list of frame `index` is built: its init actions (once per
// sprite), then its frame actions, then everything the clips it placed do.
void MovieInstance::Impl::frameEntered(TimelineState& tl, uint32_t index,
                                       std::vector<ScriptEvent>& childEvents) {
    // Init actions run once per sprite id per content, because a repeated insert returns false.
    // Entering a frame with an init block for sprite 5 a second time queues only its frame
    // actions.
    if (const Frame* frame = tl.frameAt(index)) {
        for (const ActionBlock& block : frame->actions)
            if (block.initSpriteId && tl.content->initActionsRun.insert(*block.initSpriteId).second)
                queue(ScriptEvent{ScriptEventKind::InitActions, tl.owner->handle, &block, nullptr, {}});
        for (const ActionBlock& block : frame->actions)
            if (!block.initSpriteId)
                queue(ScriptEvent{ScriptEventKind::FrameActions, tl.owner->handle, &block, nullptr, {}});
    }
    // Child events go last, through queue, so the event cap still applies.
    for (ScriptEvent& e : childEvents) queue(std::move(e));
}

// Records this movie's binding and bumps bindingsSerial so drawing code sees the change.
void MovieInstance::Impl::bind(const TimelineState& tl, const RebindCommand& rebind) {
    bindings[&tl.movie()][rebind.id] = rebind.definitionId;
    ++bindingsSerial;
    dirty = true;
}

// Recomputes bindings as of frame `target` by clearing them and replaying the rebinds of frames
// 0..target, so later ones override earlier ones. It returns early only when nothing is bound and
// the movie has no rebinds, since then there is nothing to reset.
void MovieInstance::Impl::rebindTo(const TimelineState& tl, uint32_t target) {
    auto found = bindings.find(&tl.movie());
    if ((found == bindings.end() || found->second.empty()) && !movieHasRebinds(*tl.content)) return;
    CharacterBindings& in = bindings[&tl.movie()];
    in.clear();
    ++bindingsSerial;
    dirty = true;
    for (uint32_t f = 0; f <= target; ++f)
        if (const Frame* frame = tl.frameAt(f))
            for (const FrameCommand& command : frame->commands)
                if (const auto* rebind = std::get_if<RebindCommand>(&command)) in[rebind->id] = rebind->definitionId;
}

// Scans the main timeline once per content and caches the answer in hasRebinds.
bool MovieInstance::Impl::movieHasRebinds(MovieContent& content) {
    if (!content.hasRebinds) {
        // The cache is set to false before the scan, so a movie without rebinds is not scanned
        // again.
        content.hasRebinds = false;
        for (const Frame& frame : content.movie->timeline.frames)
            for (const FrameCommand& command : frame.commands)
                if (std::holds_alternative<RebindCommand>(command)) content.hasRebinds = true;
    }
    return *content.hasRebinds;
}

// Makes the timeline's part of the live list match `target`: objects whose
// identity survives keep their state (clip frame, morph cache), the rest are
// dropped or created. Objects of scripts are not the timeline's to touch.
void MovieInstance::Impl::reconcile(TimelineState& tl, const PlacementMap& target, uint32_t targetFrame,
                                    bool deliverSounds) {
    // Works in two passes. The first keeps objects of unchanged identity, updating their
    // placement, and collects the depths to drop. Removal waits until after the loop, since
    // removeAt erases from the map being iterated.
    std::vector<ScriptEvent> childEvents;
    std::vector<ScriptEvent>* outer = std::exchange(sink, &childEvents);
    std::vector<int32_t> dropped;
    for (auto& [depth, object] : tl.objects) {
        if (object->scriptOwned) continue;
        // The target is keyed by timeline depth, so the object depth is shifted back.
        auto wanted = target.find(static_cast<uint16_t>(depth + kTimelineDepthOffset));
        if (wanted == target.end() || !wanted->second.sameIdentity(object->placement))
            dropped.push_back(depth);
        else
            setTimelinePlacement(*object, wanted->second);
    }
    for (int32_t depth : dropped) removeAt(tl, depth);
    for (const auto& [timelineDepth, placement] : target) {
        const int32_t depth = depthFromTimeline(timelineDepth);
        // An occupied depth is skipped: it holds either a kept object or a script's object, which
        // blocks the timeline's placement there.
        if (tl.objects.contains(depth)) continue;
        // Only objects placed in the frame being entered start their sounds.
        bool deliver = deliverSounds && placement.placedFrame == targetFrame;
        if (auto object = createFromPlacement(placement, tl, depth, deliver)) insert(tl, std::move(object));
    }
    tl.frame = targetFrame;
    sink = outer;
    // Then the target frame's own StartSound commands, when sounds are delivered.
    if (deliverSounds) queueFrameSounds(tl, targetFrame);
    frameEntered(tl, targetFrame, childEvents);
}

// Replays frames 0..target from scratch into a placement map. Backward gotos and the loop back to
// frame 0 use this. Rebinds are recomputed after the objects.
void MovieInstance::Impl::rebuildTo(TimelineState& tl, uint32_t target, bool deliverSounds) {
    PlacementMap placements;
    for (uint32_t f = 0; f <= target; ++f)
        if (const Frame* frame = tl.frameAt(f)) applyFrameToPlacements(tl.movie(), *frame, f, placements);
    reconcile(tl, placements, target, deliverSounds);
    if (isMainTimeline(tl)) rebindTo(tl, target);
}

// Shows a later frame without creating the objects of the frames skipped over.
void MovieInstance::Impl::jumpForward(TimelineState& tl, uint32_t target, bool deliverSounds) {
    // Starts from what the timeline shows now and applies only the frames after the current one.
    PlacementMap placements = timelinePlacements(tl);
    for (uint32_t f = tl.frame + 1; f <= target; ++f)
        if (const Frame* frame = tl.frameAt(f)) applyFrameToPlacements(tl.movie(), *frame, f, placements);
    reconcile(tl, placements, target, deliverSounds);
    if (isMainTimeline(tl)) rebindTo(tl, target);
}

// A backward goto starts no sounds; every goto runs the target frame's actions.
void MovieInstance::Impl::gotoFrame(TimelineState& tl, uint32_t target) {
    // Clamps to the last frame, so a target of 10 on a 5-frame timeline becomes 4. The current
    // frame is a no-op and runs no actions.
    target = std::min(target, tl.frameCount() - 1);
    if (target == tl.frame) return;
    // One frame ahead runs like a tick; further ahead uses jumpForward; backwards rebuilds without
    // sounds.
    if (target == tl.frame + 1)
        runFrame(tl, target, true);
    else if (target > tl.frame)
        jumpForward(tl, target, true);
    else
        rebuildTo(tl, target, false);
}

// One step of playback: the next frame, or back to the first at the end.
void MovieInstance::Impl::step(TimelineState& tl) {
    // A one-frame timeline never re-enters its frame. Past the last frame it rebuilds frame 0 with
    // sounds: with 3 frames, frame 2 steps to 0.
    uint32_t count = tl.frameCount();
    if (count <= 1) return;
    if (tl.frame + 1 < count)
        runFrame(tl, tl.frame + 1, true);
    else
        rebuildTo(tl, 0, true);
}

// Steps `tl` (when asked), then every playing clip inside it that was not placed during this tick.
void MovieInstance::Impl::advance(TimelineState& tl, bool stepOwn) {
    // Children born in this tick, including those just created by step, are skipped. A child steps
    // only when playing, but its own descendants are still visited. Button parts are visited but
    // never step.
    if (stepOwn) step(tl);
    for (auto& [depth, object] : tl.objects) {
        if (object->bornTick == tickSerial) continue;
        if (object->sprite) advance(*object->sprite, object->sprite->playing);
        if (object->buttonParts) advance(*object->buttonParts, false);  // the sprites a button shows
    }
}

// The player keeps clips in a list with the newest first and sends enterFrame
// down that list: children before their parents, later siblings first.
void MovieInstance::Impl::queueEnterFrames() {
    // Gathers every object with a timeline on all levels, including sprites inside buttons.
    // Sorting by descending serial puts the newest first: root 1, clip a 2, child b 3 gives b, a,
    // root.
    std::vector<DisplayObject*> clips;
    auto collect = [&](auto& self, DisplayObject& object) -> void {
        if (object.buttonParts)
            for (auto& [depth, part] : object.buttonParts->objects) self(self, *part);
        if (!object.sprite) return;
        clips.push_back(&object);
        for (auto& [depth, child] : object.sprite->objects) self(self, *child);
    };
    for (DisplayObject* level : levelRoots()) collect(collect, *level);
    std::sort(clips.begin(), clips.end(), [](auto* a, auto* b) { return a->serial > b->serial; });
    for (DisplayObject* clip : clips)
        queue(ScriptEvent{ScriptEventKind::EnterFrame, clip->handle, nullptr, clip->placement.clipActions, {}});
}

// True when this timeline or any timeline below it, including button parts, plays with more than
// one frame.
bool MovieInstance::Impl::canChange(const TimelineState& tl) const {
    if (tl.playing && tl.frameCount() > 1) return true;
    for (const auto& [depth, object] : tl.objects) {
        if (object->sprite && canChange(*object->sprite)) return true;
        if (object->buttonParts && canChange(*object->buttonParts)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- public

MovieInstance::MovieInstance(std::shared_ptr<const Movie> movie)
    : impl_(std::make_unique<Impl>(std::move(movie))) {}

// Defined here, where Impl is complete, as unique_ptr requires.
MovieInstance::~MovieInstance() = default;

size_t MovieInstance::frameCount() const { return impl_->root().frameCount(); }
size_t MovieInstance::currentFrame() const { return impl_->root().frame; }

// tickSerial increases first, so objects made in this tick's steps are skipped by advance.
// EnterFrame events are queued before any frame moves, so they precede this tick's frame actions.
// The root's children advance even when the main timeline does not step.
void MovieInstance::tick(bool advanceMain) {
    ++impl_->tickSerial;
    impl_->queueEnterFrames();
    impl_->advance(impl_->root(), advanceMain && impl_->root().playing);
    // Other levels play on their own; a level loaded during this tick waits for the next.
    for (auto& [n, level] : impl_->levels)
        if (level->bornTick != impl_->tickSerial) impl_->advance(*level->sprite, level->sprite->playing);
}

void MovieInstance::gotoFrame(size_t index) {
    // Indexes beyond uint32_t are clamped before the Impl clamps them to the last frame.
    impl_->gotoFrame(impl_->root(), static_cast<uint32_t>(std::min<size_t>(index, UINT32_MAX)));
}

bool MovieInstance::dirty() const { return impl_->dirty; }
void MovieInstance::markDirty() { impl_->dirty = true; }

void MovieInstance::buildDrawList(DrawList& out) {
    const Movie& m = *impl_->movie;
    // Without a background colour in the movie, the stage is opaque white.
    out.background = m.hasBackgroundColor ? m.backgroundColor : Rgba{255, 255, 255, 255};
    out.items.clear();
    // The variable source is passed only once one has been set.
    DrawListBuilder builder(out.items, impl_->variableSource ? &impl_->variableSource : nullptr, impl_->textGlyphs, impl_->sharedTextPictures);
    for (DisplayObject* level : impl_->levelRoots()) builder.addRoot(*level);
    // dirty is cleared only here, after the whole list is rebuilt.
    impl_->dirty = false;
}

const Movie& MovieInstance::movie() const { return *impl_->movie; }

std::vector<uint16_t> MovieInstance::takeStartedSounds() {
    std::vector<uint16_t> ids;
    // This drains the same queue as takeSoundStarts, so the full records are gone afterwards.
    for (const SoundStart& start : takeSoundStarts()) ids.push_back(start.command.soundId);
    return ids;
}

std::vector<MovieInstance::SoundStart> MovieInstance::takeSoundStarts() {
    return std::exchange(impl_->startedSounds, {});
}

std::vector<const Movie*> MovieInstance::takeUnloadedMovies() { return std::exchange(impl_->unloadedMovies, {}); }

std::vector<MovieInstance::ClipStreamFrame> MovieInstance::takeClipStreamFrames() {
    return std::exchange(impl_->clipStreamFrames, {});
}
std::vector<ScriptEvent> MovieInstance::takeScriptEvents() { return std::exchange(impl_->events, {}); }

// The registry also holds the first root and one root per level, which are not counted. For
// example, 10 entries with 2 levels gives 7.
size_t MovieInstance::liveObjectCount() const { return impl_->registry.size() - 1 - impl_->levels.size(); }

const CharacterBindings& MovieInstance::characterBindings() const {
    // Dereferenced without a check: an entry for `impl_->movie` must exist, as the constructor
    // makes for the first movie.
    return *characterBindings(impl_->movie.get());
}

const CharacterBindings* MovieInstance::characterBindings(const Movie* movie) const {
    auto it = impl_->bindings.find(movie);
    return it == impl_->bindings.end() ? nullptr : &it->second;
}
uint64_t MovieInstance::bindingsSerial() const { return impl_->bindingsSerial; }

ObjectHandle MovieInstance::root() const { return impl_->rootObject->handle; }
const DisplayObject* MovieInstance::object(ObjectHandle h) const { return impl_->resolve(h); }

// The frame is marked dirty even if the caller then changes nothing.
DisplayObject* MovieInstance::editDisplay(ObjectHandle h) {
    DisplayObject* o = impl_->resolve(h);
    if (o) impl_->dirty = true;
    return o;
}

ObjectHandle MovieInstance::parent(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    // Level roots and gone objects give a null handle.
    return o && o->parent ? o->parent->handle : ObjectHandle{};
}

std::vector<ObjectHandle> MovieInstance::children(ObjectHandle h) const {
    std::vector<ObjectHandle> out;
    // An object without a timeline gives no children.
    if (const TimelineState* tl = impl_->timelineOf(h))
        for (const auto& [depth, object] : tl->objects) out.push_back(object->handle);
    return out;
}

ObjectHandle MovieInstance::childByName(ObjectHandle parent, std::string_view name) const {
    const TimelineState* tl = impl_->timelineOf(parent);
    const DisplayObject* o = tl ? impl_->findChild(*tl, name) : nullptr;
    return o ? o->handle : ObjectHandle{};
}

std::string MovieInstance::targetPath(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? impl_->targetPath(*o) : std::string{};
}

const std::vector<uint8_t>* MovieInstance::clipActions(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? o->placement.clipActions : nullptr;
}

void MovieInstance::play(ObjectHandle clip) {
    // Only the flag changes; frames move on the next tick.
    if (TimelineState* tl = impl_->timelineOf(clip)) tl->playing = true;
}

void MovieInstance::stop(ObjectHandle clip) {
    if (TimelineState* tl = impl_->timelineOf(clip)) tl->playing = false;
}

bool MovieInstance::isPlaying(ObjectHandle clip) const {
    const TimelineState* tl = impl_->timelineOf(clip);
    return tl && tl->playing;
}

bool MovieInstance::gotoFrame(ObjectHandle clip, uint32_t frame, bool play) {
    TimelineState* tl = impl_->timelineOf(clip);
    if (!tl) return false;
    // The play state is set before the jump, so a target equal to the current frame still changes
    // it.
    tl->playing = play;
    impl_->gotoFrame(*tl, frame);
    return true;
}

bool MovieInstance::gotoLabel(ObjectHandle clip, std::string_view label, bool play) {
    TimelineState* tl = impl_->timelineOf(clip);
    if (!tl || !tl->timeline) return false;
    // Labels compare without case: movies name a frame in any case they like.
    const std::string wanted = folded(label, false);
    // The lowest-numbered frame with a matching label wins.
    for (uint32_t f = 0; f < tl->timeline->frames.size(); ++f) {
        const auto& l = tl->timeline->frames[f].label;
        if (l && folded(*l, false) == wanted) return gotoFrame(clip, f, play);
    }
    return false;
}

void MovieInstance::nextFrame(ObjectHandle clip) {
    // Because the Impl clamps the target, on the last frame nothing is entered and the clip just
    // stops.
    if (TimelineState* tl = impl_->timelineOf(clip)) gotoFrame(clip, tl->frame + 1, false);
}

void MovieInstance::prevFrame(ObjectHandle clip) {
    // At frame 0 the target stays 0, so the clip only stops.
    if (TimelineState* tl = impl_->timelineOf(clip)) gotoFrame(clip, tl->frame ? tl->frame - 1 : 0, false);
}

bool MovieInstance::canChange() const {
    // The script side asking for ticks decides alone; otherwise every level root's timeline is
    // checked.
    if (impl_->needsTicks) return true;
    for (DisplayObject* level : impl_->levelRoots())
        if (impl_->canChange(*level->sprite)) return true;
    return false;
}
void MovieInstance::setNeedsTicks(bool needsTicks) { impl_->needsTicks = needsTicks; }

void MovieInstance::setVariableSource(VariableSource source) {
    impl_->variableSource = std::move(source);
    // Text bound to variables may now draw differently, so the frame is marked dirty.
    impl_->dirty = true;
}

}  // namespace swf
