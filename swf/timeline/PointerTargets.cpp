// What lies under the pointer: the topmost interactive object (a button, or
// a clip scripts made button-like) for pointer routing, and the topmost clip
// under a dragged one (_droptarget).

#include "swf/core/MatrixInverse.h"
#include "swf/timeline/MovieInstanceImpl.h"

namespace swf {

bool MovieInstance::Impl::insideMasks(const TimelineState& tl, int32_t depth, const Matrix& toStage,
                                      Point stage) const {
    for (const auto& [maskDepth, mask] : tl.objects) {
        if (maskDepth >= depth) break;
        if (mask->placement.clipDepth == 0 || depthFromTimeline(mask->placement.clipDepth) < depth) continue;
        if (!hitsObject(*mask, toStage * mask->placement.matrix, stage)) return false;
    }
    return true;
}

DisplayObject* MovieInstance::Impl::pointerTargetIn(TimelineState& tl, const Matrix& toStage, Point stage,
                                                    const PointerRoleOf& roleOf) const {
    for (auto it = tl.objects.rbegin(); it != tl.objects.rend(); ++it) {
        DisplayObject& o = *it->second;
        if (o.placement.clipDepth != 0 || !o.placement.visible) continue;
        if (!o.button && !o.sprite) continue;
        const Matrix m = toStage * o.placement.matrix;
        const PointerRole role = roleOf ? roleOf(o.handle) : PointerRole{};
        if (o.button) {
            if (role.enabled && buttonHitArea(o, m, stage) && insideMasks(tl, it->first, toStage, stage)) return &o;
            continue;
        }
        if (role.interactive && role.enabled) {
            // A button-like clip takes the pointer for everything inside it.
            bool hit = false;
            if (DisplayObject* area = resolve(role.hitArea)) hit = hitsObject(*area, globalMatrix(*area), stage);
            else hit = hitsObject(o, m, stage);
            if (hit && insideMasks(tl, it->first, toStage, stage)) return &o;
            continue;
        }
        if (DisplayObject* found = pointerTargetIn(*o.sprite, m, stage, roleOf))
            if (insideMasks(tl, it->first, toStage, stage)) return found;
    }
    return nullptr;
}

DisplayObject* MovieInstance::Impl::dropTargetIn(TimelineState& tl, const Matrix& toStage, Point stage,
                                                 const DisplayObject* dragged) const {
    for (auto it = tl.objects.rbegin(); it != tl.objects.rend(); ++it) {
        DisplayObject& o = *it->second;
        if (&o == dragged || o.placement.clipDepth != 0 || !o.placement.visible) continue;
        const Matrix m = toStage * o.placement.matrix;
        if (!inverted(m) || !insideMasks(tl, it->first, toStage, stage)) continue;
        if (o.sprite) {
            if (DisplayObject* found = dropTargetIn(*o.sprite, m, stage, dragged)) return found;
            if (o.drawing && hitsObject(o, m, stage)) return &o;
            continue;
        }
        // Shapes, text and buttons name the clip that holds them.
        if (hitsObject(o, m, stage)) return tl.owner;
    }
    return nullptr;
}

ObjectHandle MovieInstance::pointerTarget(Point stage, const PointerRoleOf& roleOf) const {
    // Higher levels lie in front.
    const auto levels = impl_->levelRoots();
    for (auto it = levels.rbegin(); it != levels.rend(); ++it)
        if (DisplayObject* found = impl_->pointerTargetIn(*(*it)->sprite, Matrix{}, stage, roleOf))
            return found->handle;
    return {};
}

}  // namespace swf
