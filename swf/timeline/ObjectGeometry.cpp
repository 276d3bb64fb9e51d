// Where display objects are: bounds in any clip's space, conversions between
// a clip's space and the stage, and hit tests by bounds or by filled shape.

#include <cmath>

#include "swf/core/MatrixInverse.h"
#include "swf/input/HitTest.h"
#include "swf/timeline/MovieInstanceImpl.h"
#include "swf/timeline/ShapeDrawing.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

// The first point sets both corners and clears `empty`; each later point only widens the box, so
// adding (3,4) then (1,9) gives x 1..3, y 4..9.
void Bounds::add(Point p) {
    if (empty) {
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        empty = false;
        return;
    }
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y);
    yMax = std::max(yMax, p.y);
}

// The two corners of a non-empty box span it, so adding them is enough; an empty box adds nothing
// instead of pulling in its unset corners.
void Bounds::add(const Bounds& b) {
    if (b.empty) return;
    add(Point{b.xMin, b.yMin});
    add(Point{b.xMax, b.yMax});
}

// All four corners are mapped, because a rotation or skew can carry any of them to an extreme; the
// result is the axis-aligned box around them, so a rotated box comes out larger than the box it
// was made from.
Bounds Bounds::transformed(const Matrix& m) const {
    Bounds out;
    if (empty) return out;
    for (Point p : {Point{xMin, yMin}, Point{xMax, yMin}, Point{xMin, yMax}, Point{xMax, yMax}})
        out.add(m.apply(p));
    return out;
}

namespace {

// A rectangle whose maximum lies below its minimum gives an empty box rather than an inverted one.
Bounds fromRect(const Rect& r) {
    Bounds b;
    if (r.xMax < r.xMin || r.yMax < r.yMin) return b;
    b.add(Point{double(r.xMin), double(r.yMin)});
    b.add(Point{double(r.xMax), double(r.yMax)});
    return b;
}

// Edges count as inside, and an empty box contains nothing.
bool insideBounds(const Bounds& b, Point p) {
    return !b.empty && p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax;
}

}  // namespace

// Each parent's matrix multiplies on the left, so the nearest parent applies first and the result
// maps the object's own coordinates through every ancestor, the root included.
Matrix MovieInstance::Impl::globalMatrix(const DisplayObject& object) const {
    Matrix m = object.placement.matrix;
    for (const DisplayObject* p = object.parent; p; p = p->parent) m = p->placement.matrix * m;
    return m;
}

// A shape character placed with its own timeline draws nothing here. A morph is rebuilt only when
// the placement's ratio differs from the cached one; the 0..65535 ratio maps to 0..1, so 32768
// interpolates about halfway.
std::shared_ptr<const ShapeDefinition> MovieInstance::Impl::drawnShape(DisplayObject& object) const {
    if (auto* shape = std::get_if<std::shared_ptr<const ShapeDefinition>>(&object.character))
        return object.sprite ? nullptr : *shape;
    if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDefinition>>(&object.character)) {
        if (!*morph) return nullptr;
        if (!object.morphShape || object.morphRatio != object.placement.ratio) {
            object.morphShape = std::make_shared<const ShapeDefinition>((*morph)->at(object.placement.ratio / 65535.0));
            object.morphRatio = object.placement.ratio;
        }
        return object.morphShape;
    }
    return nullptr;
}

// Clips and buttons union their drawing with each child's bounds, mapped through that child's
// matrix, recursing down. Masks are left out. A text field uses its live definition when it has
// one, otherwise the placed one.
Bounds MovieInstance::Impl::localBounds(DisplayObject& object) const {
    Bounds b;
    if (TimelineState* children = object.sprite ? object.sprite.get() : object.buttonParts.get()) {
        if (object.drawing)
            if (auto shape = object.drawing->shape()) b.add(fromRect(shape->bounds));
        for (auto& [depth, child] : children->objects)
            if (child->placement.clipDepth == 0)  // a mask's area is not the clip's
                b.add(localBounds(*child).transformed(child->placement.matrix));
        return b;
    }
    if (auto shape = drawnShape(object)) return fromRect(shape->bounds);
    if (auto* text = std::get_if<std::shared_ptr<const TextDefinition>>(&object.character))
        return *text ? fromRect((*text)->bounds) : b;
    if (auto* edit = std::get_if<std::shared_ptr<const EditTextDefinition>>(&object.character)) {
        const auto& def = object.textField ? object.textField->definition : *edit;
        return def ? fromRect(def->bounds) : b;
    }
    return b;
}

// Inside a clip or button, a hit on the drawing wins at once. Otherwise each mask is kept with the
// highest depth it covers. A visible child counts only if every mask still covering its depth is
// also hit there. Masks are tested even when invisible, and never count as hits themselves.
bool MovieInstance::Impl::hitsObject(DisplayObject& object, const Matrix& toStage, Point stage) const {
    if (TimelineState* children = object.sprite ? object.sprite.get() : object.buttonParts.get()) {
        if (object.drawing)
            if (auto shape = object.drawing->shape(); shape && shapeContains(*shape, toStage, stage)) return true;
        // Children in depth order; a child under a mask counts only inside the mask.
        struct ActiveMask {
            int32_t reach;
            DisplayObject* mask;
            Matrix toStage;
        };
        std::vector<ActiveMask> masks;
        for (auto& [depth, child] : children->objects) {
            while (!masks.empty() && depth > masks.back().reach) masks.pop_back();
            const Matrix childToStage = toStage * child->placement.matrix;
            if (child->placement.clipDepth != 0) {
                masks.push_back({depthFromTimeline(child->placement.clipDepth), child.get(), childToStage});
                continue;
            }
            if (!child->placement.visible || !hitsObject(*child, childToStage, stage)) continue;
            bool unmasked = true;
            for (const ActiveMask& m : masks)
                if (!hitsObject(*m.mask, m.toStage, stage)) unmasked = false;
            if (unmasked) return true;
        }
        return false;
    }
    if (auto shape = drawnShape(object)) return shapeContains(*shape, toStage, stage);
    // With no shape, the point is taken into local space and tested against the object's box; a
    // matrix that cannot be inverted, such as one with zero scale, never hits.
    const auto toLocal = inverted(toStage);  // text: its box
    return toLocal && insideBounds(localBounds(object), toLocal->apply(stage));
}

// The stage box is mapped again into the target's space, so it can widen twice. A handle that
// resolves to nothing means stage space; a target whose matrix cannot be inverted gives an empty
// box.
Bounds MovieInstance::bounds(ObjectHandle h, ObjectHandle targetSpace) const {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return {};
    const Bounds global = impl_->localBounds(*o).transformed(impl_->globalMatrix(*o));
    const DisplayObject* space = impl_->resolve(targetSpace);
    if (!space) return global;
    auto toSpace = inverted(impl_->globalMatrix(*space));
    return toSpace ? global.transformed(*toSpace) : Bounds{};
}

Point MovieInstance::localToGlobal(ObjectHandle h, Point local) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? impl_->globalMatrix(*o).apply(local) : local;
}

// An unresolved handle returns the point unchanged; a matrix that cannot be inverted gives the
// origin.
Point MovieInstance::globalToLocal(ObjectHandle h, Point stage) const {
    const DisplayObject* o = impl_->resolve(h);
    if (!o) return stage;
    auto inv = inverted(impl_->globalMatrix(*o));
    return inv ? inv->apply(stage) : Point{};
}

bool MovieInstance::hitTest(ObjectHandle h, Point stage, bool byShape) const {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return false;
    // Without byShape only the stage-space bounding box is tested.
    if (!byShape) return insideBounds(bounds(h, {}), stage);
    return impl_->hitsObject(*o, impl_->globalMatrix(*o), stage);
}

bool MovieInstance::hitTest(ObjectHandle h, ObjectHandle other) const {
    const Bounds a = bounds(h, {}), b = bounds(other, {});
    if (a.empty || b.empty) return false;
    // Boxes that merely touch at an edge count as overlapping.
    return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

}  // namespace swf
