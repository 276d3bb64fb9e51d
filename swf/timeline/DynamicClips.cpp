// Objects scripts make, copy, move between depths and remove; the drawing
// API and text fields of a clip.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "swf/timeline/MovieInstanceImpl.h"
#include "swf/timeline/ShapeDrawing.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

namespace {

// Lowercases each byte through unsigned char, which keeps bytes above 127 out of tolower's
// undefined negative range. Names of different length never match, so "Ball" matches "ball" but
// not "Balls".
bool sameExportName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Returns an empty handle in three cases: the parent has no timeline, it already sits kMaxNesting
// deep, or makeObject returns nothing. Otherwise the new clip is marked script-owned and started
// on the shared empty sprite before insert places it at `depth`.
ObjectHandle MovieInstance::createEmptyMovieClip(ObjectHandle parent, std::string name, int32_t depth) {
    TimelineState* tl = impl_->timelineOf(parent);
    if (!tl || tl->nesting >= kMaxNesting) return {};
    auto object = impl_->makeObject(impl_->emptySprite, *tl, depth, std::move(name));
    if (!object) return {};
    object->scriptOwned = true;
    impl_->startClip(*object, *impl_->emptySprite, *tl, true);
    return impl_->insert(*tl, std::move(object))->handle;
}

ObjectHandle MovieInstance::attachMovie(ObjectHandle parent, std::string_view exportName, std::string name,
                                        int32_t depth) {
    TimelineState* tl = impl_->timelineOf(parent);
    if (!tl || tl->nesting >= kMaxNesting) return {};
    const Movie& movie = tl->movie();  // the parent's movie: its exports, its ids
    auto found = movie.exports.find(std::string(exportName));
    // The exact lookup runs first, and the linear scan runs only on a miss. The scan stops at the
    // first name equal without case, so among exports differing only in case, whichever the
    // container yields first wins.
    if (found == movie.exports.end()) {
        // Export names match without case, as linkage names do in the player.
        for (auto it = movie.exports.begin(); it != movie.exports.end() && found == movie.exports.end(); ++it)
            if (sameExportName(it->first, exportName)) found = it;
    }
    if (found == movie.exports.end()) return {};
    const Character* character = movie.find(found->second);
    // An id the movie doesn't hold, or a character that can't be placed, yields an empty handle.
    if (!character || !isPlaceable(*character)) return {};
    auto object = impl_->makeObject(*character, *tl, depth, std::move(name));
    if (!object) return {};
    object->scriptOwned = true;
    object->placement.characterId = found->second;
    // Only a non-null sprite definition gets a running timeline; other placeable characters are
    // inserted as they are.
    if (auto* def = std::get_if<std::shared_ptr<const SpriteDefinition>>(character); def && *def)
        impl_->startClip(*object, **def, *tl, true);
    return impl_->insert(*tl, std::move(object))->handle;
}

ObjectHandle MovieInstance::duplicateMovieClip(ObjectHandle h, std::string name, int32_t depth) {
    DisplayObject* original = impl_->resolve(h);
    if (!original || !original->parent) return {};  // the main timeline has no place to copy into
    TimelineState& tl = *original->parent->sprite;
    // The copy shows the original's character in the same parent timeline, at the new depth and
    // under the new name.
    auto copy = impl_->makeObject(original->character, tl, depth, std::move(name));
    if (!copy) return {};
    copy->scriptOwned = true;
    copy->placement = original->placement;
    // A clipDepth of 0 keeps the copy from masking anything, even when the original does; the rest
    // of the placement is copied as is.
    copy->placement.clipDepth = 0;
    copy->scriptTransform = original->scriptTransform;
    copy->parts = original->parts;
    copy->partsValid = original->partsValid;
    // The drawing and the field state are copied through their copy constructors, so later drawing
    // or text edits on one object leave the other as it is.
    if (original->drawing) copy->drawing = std::make_unique<ShapeDrawing>(*original->drawing);
    if (original->textField) copy->textField = std::make_unique<TextFieldState>(*original->textField);
    if (original->sprite) {
        // A copy starts on its first frame, whatever the original shows.
        const auto* def = std::get_if<std::shared_ptr<const SpriteDefinition>>(&original->character);
        // A sprite with no sprite definition behind it starts on the shared empty sprite instead.
        impl_->startClip(*copy, def && *def ? **def : *impl_->emptySprite, tl, true);
    }
    return impl_->insert(tl, std::move(copy))->handle;
}

bool MovieInstance::removeMovieClip(ObjectHandle h) {
    DisplayObject* o = impl_->resolve(h);
    // Level roots and depths outside [kMinRemovableDepth, kMaxRemovableDepth] are refused with
    // false.
    if (!o || !o->parent || o->depth < kMinRemovableDepth || o->depth > kMaxRemovableDepth) return false;
    impl_->removeAt(*o->parent->sprite, o->depth);
    return true;
}

bool MovieInstance::swapDepths(ObjectHandle h, int32_t depth) {
    DisplayObject* o = impl_->resolve(h);
    if (!o || !o->parent) return false;
    TimelineState& tl = *o->parent->sprite;
    const int32_t from = o->depth;
    // Both objects are the script's from now on: the timeline leaves them be.
    o->scriptOwned = true;
    if (from == depth) return true;
    // The map nodes are moved with extract and insert, so each object stays where it is in memory
    // and only its key changes. The object's own depth field is rewritten to match its key. When
    // `depth` is free, `other` is an empty node and only this object moves.
    auto self = tl.objects.extract(from);
    auto other = tl.objects.extract(depth);
    self.key() = depth;
    self.mapped()->depth = depth;
    tl.objects.insert(std::move(self));
    if (!other.empty()) {
        other.key() = from;
        other.mapped()->depth = from;
        other.mapped()->scriptOwned = true;
        tl.objects.insert(std::move(other));
    }
    // The depth order changed, so the name index is marked for rebuilding and the scene for
    // redrawing.
    tl.nameIndexValid = false;
    impl_->dirty = true;
    return true;
}

bool MovieInstance::swapDepths(ObjectHandle h, ObjectHandle other) {
    const DisplayObject* a = impl_->resolve(h);
    const DisplayObject* b = impl_->resolve(other);
    // Only siblings swap; the other object's depth is read here and the depth overload does the
    // work.
    if (!a || !b || a->parent != b->parent) return false;
    return swapDepths(h, b->depth);
}

std::optional<int32_t> MovieInstance::depth(ObjectHandle h) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? std::optional<int32_t>(o->depth) : std::nullopt;
}

int32_t MovieInstance::nextHighestDepth(ObjectHandle parent) const {
    const TimelineState* tl = impl_->timelineOf(parent);
    // An empty timeline, or one holding only negative depths, gives 0. Otherwise the result is one
    // above the highest depth: depths {-16383, 3, 7} give 8. At INT32_MAX the value is returned
    // unchanged, so the addition can't overflow.
    if (!tl || tl->objects.empty()) return 0;
    const int32_t highest = tl->objects.rbegin()->first;
    if (highest < 0) return 0;
    return highest == INT32_MAX ? INT32_MAX : highest + 1;
}

ObjectHandle MovieInstance::instanceAtDepth(ObjectHandle parent, int32_t depth) const {
    const TimelineState* tl = impl_->timelineOf(parent);
    if (!tl) return {};
    auto it = tl->objects.find(depth);
    return it == tl->objects.end() ? ObjectHandle{} : it->second->handle;
}

ShapeDrawing* MovieInstance::drawing(ObjectHandle clip) {
    DisplayObject* o = impl_->resolve(clip);
    // Only clips (objects with a sprite) can draw; the first request creates an empty drawing. The
    // scene is marked dirty on every call, since the caller draws through the returned pointer.
    if (!o || !o->sprite) return nullptr;
    if (!o->drawing) o->drawing = std::make_unique<ShapeDrawing>();
    impl_->dirty = true;
    return o->drawing.get();
}

ObjectHandle MovieInstance::createTextField(ObjectHandle parent, std::string name, int32_t depth, double x,
                                            double y, double width, double height) {
    TimelineState* tl = impl_->timelineOf(parent);
    if (!tl) return {};
    auto definition = newTextFieldDefinition(width, height);
    auto object = impl_->makeObject(definition, *tl, depth, std::move(name));
    if (!object) return {};
    object->scriptOwned = true;
    // Pixel positions are clamped to ±1e7 and multiplied by 20 into twips; NaN or infinity gives
    // 0. For example, x = 12.5 becomes 250 twips.
    object->placement.matrix = Matrix::translate(std::isfinite(x) ? std::clamp(x, -1e7, 1e7) * 20 : 0,
                                                 std::isfinite(y) ? std::clamp(y, -1e7, 1e7) * 20 : 0);
    // The state is bound to the new definition; unlike textField(), no initial text is set here.
    object->textField = std::make_unique<TextFieldState>();
    object->textField->definition = definition;
    return impl_->insert(*tl, std::move(object))->handle;
}

TextFieldState* MovieInstance::textField(ObjectHandle field) {
    DisplayObject* o = impl_->resolve(field);
    if (!o) return nullptr;
    auto* edit = std::get_if<std::shared_ptr<const EditTextDefinition>>(&o->character);
    if (!edit || !*edit) return nullptr;
    // Field state is made on first access, filled from the definition's initialText, so a placed
    // field no script touches holds none.
    if (!o->textField) {
        o->textField = std::make_unique<TextFieldState>();
        o->textField->definition = *edit;
        o->textField->setContent((*edit)->initialText);
    }
    impl_->dirty = true;
    return o->textField.get();
}

}  // namespace swf
