// startDrag/stopDrag: one clip at a time follows the pointer, inside the
// limits the script gave (in its parent's space), and _droptarget names the
// clip under the pointer, the dragged one left out.

#include <algorithm>

#include "swf/core/MatrixInverse.h"
#include "swf/timeline/MovieInstanceImpl.h"

namespace swf {

namespace {

// The pointer in the space `object` is placed in.
std::optional<Point> pointerInParent(const MovieInstance::Impl& impl, const DisplayObject& object) {
    if (!object.parent) return impl.mouse;
    const auto inv = inverted(impl.globalMatrix(*object.parent));
    if (!inv) return std::nullopt;
    return inv->apply(impl.mouse);
}

}  // namespace

void MovieInstance::startDrag(ObjectHandle clip, bool lockCenter, std::optional<Bounds> limits) {
    Impl& s = *impl_;
    DisplayObject* o = s.resolve(clip);
    if (!o || !o->parent) return;  // the main timeline does not move
    s.dragHandle = clip;
    s.dragLockCenter = lockCenter;
    if (limits && !limits->empty) {
        // Limits given in any order are put right.
        if (limits->xMin > limits->xMax) std::swap(limits->xMin, limits->xMax);
        if (limits->yMin > limits->yMax) std::swap(limits->yMin, limits->yMax);
        s.dragLimits = limits;
    } else {
        s.dragLimits.reset();
    }
    s.dragOffset = {};
    if (!lockCenter)
        if (const auto pointer = pointerInParent(s, *o))
            s.dragOffset = {o->placement.matrix.tx - pointer->x, o->placement.matrix.ty - pointer->y};
    updateDrag();
}

void MovieInstance::stopDrag() { impl_->dragHandle = {}; }

ObjectHandle MovieInstance::dragged() const {
    return impl_->resolve(impl_->dragHandle) ? impl_->dragHandle : ObjectHandle{};
}

bool MovieInstance::updateDrag() {
    Impl& s = *impl_;
    DisplayObject* o = s.resolve(s.dragHandle);
    if (!o) return false;
    const auto pointer = pointerInParent(s, *o);
    if (!pointer) return false;
    double x = pointer->x + s.dragOffset.x, y = pointer->y + s.dragOffset.y;
    if (s.dragLimits) {
        x = std::clamp(x, s.dragLimits->xMin, s.dragLimits->xMax);
        y = std::clamp(y, s.dragLimits->yMin, s.dragLimits->yMax);
    }
    DisplayObject* target = nullptr;
    const auto levels = s.levelRoots();
    for (auto it = levels.rbegin(); it != levels.rend() && !target; ++it)
        target = s.dropTargetIn(*(*it)->sprite, Matrix{}, s.mouse, o);
    s.dropTarget = target && target->parent ? s.targetPath(*target) : std::string();
    Matrix& m = o->placement.matrix;
    if (m.tx == x && m.ty == y) return false;
    m.tx = x;
    m.ty = y;
    o->scriptTransform = true;
    s.dirty = true;
    return true;
}

}  // namespace swf
