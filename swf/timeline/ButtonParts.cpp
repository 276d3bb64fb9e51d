// Buttons on the display list: the records of the state shown are live
// objects under the button (so sprites among them animate and keep their
// frame while a record stays shown), and the hit area is tested against the
// hit records' own geometry.

#include <algorithm>
#include <numeric>

#include "swf/core/MatrixInverse.h"
#include "swf/input/HitTest.h"
#include "swf/timeline/MovieInstanceImpl.h"
#include "swf/timeline/Placement.h"

namespace swf {

namespace {

// Hit records nested in sprites and buttons deeper than this count for nothing.
constexpr int kMaxHitNesting = 16;

bool insideRect(const Rect& r, const Matrix& toSpace, Point p) {
    const auto inv = inverted(toSpace);
    if (!inv) return false;
    const Point local = inv->apply(p);
    return local.x >= r.xMin && local.x <= r.xMax && local.y >= r.yMin && local.y <= r.yMax;
}

// Record indices in drawing order: by depth, then file order.
std::vector<size_t> drawingOrder(const ButtonDefinition& def) {
    std::vector<size_t> order(def.records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return def.records[a].depth < def.records[b].depth; });
    return order;
}

}  // namespace

void MovieInstance::Impl::startButton(DisplayObject& object, std::shared_ptr<const ButtonDefinition> def,
                                      TimelineState& parent, bool deliverSounds) {
    if (parent.nesting >= kMaxNesting) return;
    object.button = std::make_unique<ButtonInstance>(std::move(def));
    object.buttonParts = std::make_unique<TimelineState>();
    object.buttonParts->owner = &object;
    object.buttonParts->content = parent.content;
    object.buttonParts->nesting = parent.nesting + 1;
    object.buttonParts->playing = false;  // the parts' own clips play; the button has no frames
    syncButtonParts(object, deliverSounds);
}

void MovieInstance::Impl::syncButtonParts(DisplayObject& object, bool deliverSounds) {
    if (!object.button || !object.buttonParts) return;
    const ButtonDefinition& def = object.button->definition();
    const ButtonState state = object.button->tracker().shownState();
    TimelineState& parts = *object.buttonParts;
    const std::vector<size_t> order = drawingOrder(def);
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const ButtonRecord& record = def.records[order[rank]];
        const auto key = static_cast<int32_t>(rank);
        const bool shown = record.shownIn(state);
        const bool present = parts.objects.contains(key);
        if (!shown && present) removeAt(parts, key);
        if (!shown || present) continue;
        Placement p;
        p.characterId = record.characterId;
        p.matrix = record.matrix;
        p.colorTransform = record.colorTransform;
        // A record's filters and blend mode put its part in a layer, like any placement's.
        p.filters = record.filters;
        p.blendMode = record.blendMode;
        std::vector<ScriptEvent>* outer = sink;
        if (auto part = createFromPlacement(p, parts, key, deliverSounds)) insert(parts, std::move(part));
        sink = outer;
    }
    dirty = true;
}

bool MovieInstance::Impl::buttonHitArea(const DisplayObject& button, const Matrix& toStage, Point stage) const {
    if (!button.button) return false;
    return button.button->hitTest(toStage, stage, [&](uint16_t id, const Matrix& m, Point p) {
        return characterHit(*contentOf(button).movie, id, m, p, 0);
    });
}

bool MovieInstance::Impl::characterHit(const Movie& movie, uint16_t id, const Matrix& toSpace, Point p,
                                       int level) const {
    if (level > kMaxHitNesting) return false;
    const Character* c = movie.find(id);
    if (!c) return false;
    if (auto* shape = std::get_if<std::shared_ptr<const ShapeDefinition>>(c))
        return *shape && shapeContains(**shape, toSpace, p);
    if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDefinition>>(c))  // records show ratio 0
        return *morph && shapeContains((*morph)->at(0), toSpace, p);
    if (auto* text = std::get_if<std::shared_ptr<const TextDefinition>>(c))
        return *text && insideRect((*text)->bounds, toSpace, p);
    if (auto* edit = std::get_if<std::shared_ptr<const EditTextDefinition>>(c))
        return *edit && insideRect((*edit)->bounds, toSpace, p);
    if (auto* sprite = std::get_if<std::shared_ptr<const SpriteDefinition>>(c)) {
        // A sprite in a hit area counts by what its first frame shows.
        if (!*sprite || (*sprite)->timeline.frames.empty()) return false;
        PlacementMap placements;
        applyFrameToPlacements(movie, (*sprite)->timeline.frames[0], 0, placements);
        for (const auto& [depth, placement] : placements)
            if (placement.clipDepth == 0 && characterHit(movie, placement.characterId, toSpace * placement.matrix, p, level + 1))
                return true;
        return false;
    }
    if (auto* button = std::get_if<std::shared_ptr<const ButtonDefinition>>(c)) {
        if (!*button) return false;
        for (const ButtonRecord& r : (*button)->records)
            if (r.inHitArea() && characterHit(movie, r.characterId, toSpace * r.matrix, p, level + 1)) return true;
    }
    return false;
}

// ---------------------------------------------------------------- public

ButtonInstance* MovieInstance::button(ObjectHandle h) {
    DisplayObject* o = impl_->resolve(h);
    return o ? o->button.get() : nullptr;
}

void MovieInstance::buttonStateChanged(ObjectHandle h) {
    if (DisplayObject* o = impl_->resolve(h)) impl_->syncButtonParts(*o, true);
}

std::vector<ObjectHandle> MovieInstance::buttons() const {
    std::vector<ObjectHandle> out;
    auto walk = [&](auto& self, const TimelineState& tl) -> void {
        for (const auto& [depth, object] : tl.objects) {
            if (object->button) out.push_back(object->handle);
            if (object->sprite) self(self, *object->sprite);
            if (object->buttonParts) self(self, *object->buttonParts);
        }
    };
    for (DisplayObject* level : impl_->levelRoots()) walk(walk, *level->sprite);
    return out;
}

}  // namespace swf
