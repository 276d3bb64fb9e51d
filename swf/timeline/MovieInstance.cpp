#include "swf/timeline/MovieInstance.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/DrawListBuilder.h"
#include "swf/timeline/Placement.h"

namespace swf {

namespace {
// Started sounds wait here until the sound stage takes them; a host that never
// does must not let the queue grow without end.
constexpr size_t kMaxQueuedSounds = 256;
}  // namespace

struct MovieInstance::Impl {
    std::shared_ptr<const Movie> movie;
    size_t liveObjects = 0;  // declared before `root` so it outlives every object
    TimelineState root;
    uint64_t tickSerial = 0;
    bool dirty = true;
    std::vector<StartSoundCommand> startedSounds;
    CharacterBindings bindings;  // ids redefined by the main timeline so far
    uint64_t bindingsSerial = 0;

    explicit Impl(std::shared_ptr<const Movie> m) : movie(std::move(m)) {
        if (!movie) movie = std::make_shared<const Movie>();
        root.timeline = &movie->timeline;
        enterFrame(root, 0, true);
    }

    void queueSound(const StartSoundCommand& start) {
        if (startedSounds.size() < kMaxQueuedSounds) startedSounds.push_back(start);
    }

    void queueFrameSounds(const TimelineState& tl, uint32_t index) {
        const Frame* frame = tl.frameAt(index);
        if (!frame) return;
        for (const FrameCommand& command : frame->commands)
            if (const auto* start = std::get_if<StartSoundCommand>(&command)) queueSound(*start);
    }

    // A new object for `p` at the given nesting level, or null at the object limit.
    // A sprite shows its first frame at once.
    std::unique_ptr<DisplayObject> createObject(const Placement& p, int nesting, bool deliverSounds) {
        if (liveObjects >= kMaxLiveObjects) return nullptr;
        const Character* character = movie->find(p.characterId);
        if (!character) return nullptr;
        auto object = std::make_unique<DisplayObject>(liveObjects, p, *character);
        object->bornTick = tickSerial;
        if (auto* def = std::get_if<std::shared_ptr<const SpriteDefinition>>(character);
            def && *def && nesting < kMaxNesting) {
            object->sprite = std::make_unique<TimelineState>();
            object->sprite->timeline = &(*def)->timeline;
            object->sprite->nesting = nesting + 1;
            enterFrame(*object->sprite, 0, deliverSounds);
        }
        dirty = true;
        return object;
    }

    void placeObject(TimelineState& tl, uint16_t depth, const Placement& p, bool deliverSounds) {
        // Drop the old object first so its slots count towards the new one.
        tl.objects.erase(depth);
        if (auto object = createObject(p, tl.nesting, deliverSounds))
            tl.objects.emplace(depth, std::move(object));
        dirty = true;
    }

    // Applies the commands of frame `index` to the live list, as playback does.
    void enterFrame(TimelineState& tl, uint32_t index, bool deliverSounds) {
        tl.frame = index;
        const Frame* frame = tl.frameAt(index);
        if (!frame) return;
        for (const FrameCommand& command : frame->commands) {
            if (const auto* place = std::get_if<PlaceCommand>(&command)) {
                auto it = tl.objects.find(place->depth);
                const Placement* existing = it == tl.objects.end() ? nullptr : &it->second->placement;
                Placement next;
                switch (resolvePlace(*movie, *place, existing, index, next)) {
                case PlaceEffect::Ignore:
                    break;
                case PlaceEffect::Update:
                    if (it->second->placement != next) {
                        it->second->placement = std::move(next);
                        dirty = true;
                    }
                    break;
                case PlaceEffect::Create:
                    placeObject(tl, place->depth, next, deliverSounds);
                    break;
                }
            } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
                if (tl.objects.erase(remove->depth)) dirty = true;
            } else if (const auto* start = std::get_if<StartSoundCommand>(&command)) {
                if (deliverSounds) queueSound(*start);
            } else if (const auto* rebind = std::get_if<RebindCommand>(&command)) {
                if (&tl == &root) bind(*rebind);
            }
        }
    }

    void bind(const RebindCommand& rebind) {
        bindings[rebind.id] = rebind.definitionId;
        ++bindingsSerial;
        dirty = true;
    }

    // The bindings in force at main-timeline frame `target`, replayed from the start.
    void rebindTo(uint32_t target) {
        if (bindings.empty() && !movieHasRebinds()) return;
        bindings.clear();
        ++bindingsSerial;
        dirty = true;
        for (uint32_t f = 0; f <= target; ++f)
            if (const Frame* frame = root.frameAt(f))
                for (const FrameCommand& command : frame->commands)
                    if (const auto* rebind = std::get_if<RebindCommand>(&command))
                        bindings[rebind->id] = rebind->definitionId;
    }

    bool movieHasRebinds() {
        if (!hasRebinds) {
            hasRebinds = false;
            for (const Frame& frame : movie->timeline.frames)
                for (const FrameCommand& command : frame.commands)
                    if (std::holds_alternative<RebindCommand>(command)) hasRebinds = true;
        }
        return *hasRebinds;
    }
    std::optional<bool> hasRebinds;

    // Makes the live list match `target`: objects whose identity survives keep
    // their state (sprite frame, morph cache), the rest are dropped or created.
    void reconcile(TimelineState& tl, const PlacementMap& target, uint32_t targetFrame,
                   bool deliverSounds) {
        for (auto it = tl.objects.begin(); it != tl.objects.end();) {
            auto wanted = target.find(it->first);
            if (wanted == target.end() || !wanted->second.sameIdentity(it->second->placement)) {
                it = tl.objects.erase(it);
                dirty = true;
                continue;
            }
            if (it->second->placement != wanted->second) {
                it->second->placement = wanted->second;
                dirty = true;
            }
            ++it;
        }
        for (const auto& [depth, placement] : target) {
            if (tl.objects.contains(depth)) continue;
            // Only objects placed in the frame being entered start their sounds.
            bool deliver = deliverSounds && placement.placedFrame == targetFrame;
            if (auto object = createObject(placement, tl.nesting, deliver))
                tl.objects.emplace(depth, std::move(object));
        }
        tl.frame = targetFrame;
        if (deliverSounds) queueFrameSounds(tl, targetFrame);
    }

    // Shows frame `target` by replaying the timeline from its first frame.
    void rebuildTo(TimelineState& tl, uint32_t target, bool deliverSounds) {
        PlacementMap placements;
        for (uint32_t f = 0; f <= target; ++f)
            if (const Frame* frame = tl.frameAt(f)) applyFrameToPlacements(*movie, *frame, f, placements);
        reconcile(tl, placements, target, deliverSounds);
        if (&tl == &root) rebindTo(target);
    }

    // Shows a later frame without creating the objects of the frames skipped over.
    void jumpForward(TimelineState& tl, uint32_t target, bool deliverSounds) {
        PlacementMap placements;
        for (const auto& [depth, object] : tl.objects) placements.emplace(depth, object->placement);
        for (uint32_t f = tl.frame + 1; f <= target; ++f)
            if (const Frame* frame = tl.frameAt(f)) applyFrameToPlacements(*movie, *frame, f, placements);
        reconcile(tl, placements, target, deliverSounds);
        if (&tl == &root) rebindTo(target);
    }

    // One step of playback: the next frame, or back to the first at the end.
    void step(TimelineState& tl) {
        uint32_t count = tl.frameCount();
        if (count <= 1) return;
        if (tl.frame + 1 < count)
            enterFrame(tl, tl.frame + 1, true);
        else
            rebuildTo(tl, 0, true);
    }

    // Steps `tl` (when asked), then every sprite inside it that was not placed during this tick.
    void advance(TimelineState& tl, bool stepOwn) {
        if (stepOwn) step(tl);
        for (auto& [depth, object] : tl.objects)
            if (object->sprite && object->bornTick != tickSerial) advance(*object->sprite, true);
    }
};

MovieInstance::MovieInstance(std::shared_ptr<const Movie> movie)
    : impl_(std::make_unique<Impl>(std::move(movie))) {}

MovieInstance::~MovieInstance() = default;

size_t MovieInstance::frameCount() const { return impl_->root.frameCount(); }
size_t MovieInstance::currentFrame() const { return impl_->root.frame; }

void MovieInstance::tick(bool advanceMain) {
    ++impl_->tickSerial;
    impl_->advance(impl_->root, advanceMain);
}

void MovieInstance::gotoFrame(size_t index) {
    TimelineState& root = impl_->root;
    const uint32_t target = static_cast<uint32_t>(std::min<size_t>(index, frameCount() - 1));
    if (target == root.frame) return;
    if (target == root.frame + 1)
        impl_->enterFrame(root, target, true);
    else if (target > root.frame)
        impl_->jumpForward(root, target, true);
    else
        impl_->rebuildTo(root, target, false);
}

bool MovieInstance::dirty() const { return impl_->dirty; }

void MovieInstance::buildDrawList(DrawList& out) {
    const Movie& m = *impl_->movie;
    out.background = m.hasBackgroundColor ? m.backgroundColor : Rgba{255, 255, 255, 255};
    out.items.clear();
    DrawListBuilder builder(out.items);
    builder.addTimeline(impl_->root, Matrix{}, ColorTransform{});
    impl_->dirty = false;
}

const Movie& MovieInstance::movie() const { return *impl_->movie; }

std::vector<uint16_t> MovieInstance::takeStartedSounds() {
    std::vector<uint16_t> ids;
    for (const StartSoundCommand& start : takeSoundStarts()) ids.push_back(start.soundId);
    return ids;
}

std::vector<StartSoundCommand> MovieInstance::takeSoundStarts() {
    return std::exchange(impl_->startedSounds, {});
}

size_t MovieInstance::liveObjectCount() const { return impl_->liveObjects; }

const CharacterBindings& MovieInstance::characterBindings() const { return impl_->bindings; }
uint64_t MovieInstance::bindingsSerial() const { return impl_->bindingsSerial; }

}  // namespace swf
