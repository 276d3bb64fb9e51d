// Where display objects are: bounds in any clip's space, conversions between
// a clip's space and the stage, and hit tests by bounds or by filled shape.

#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>

#include "swf/render/ShapeGeometry.h"
#include "swf/timeline/MovieInstanceImpl.h"
#include "swf/timeline/ShapeDrawing.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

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

void Bounds::add(const Bounds& b) {
    if (b.empty) return;
    add(Point{b.xMin, b.yMin});
    add(Point{b.xMax, b.yMax});
}

Bounds Bounds::transformed(const Matrix& m) const {
    Bounds out;
    if (empty) return out;
    for (Point p : {Point{xMin, yMin}, Point{xMax, yMin}, Point{xMin, yMax}, Point{xMax, yMax}})
        out.add(m.apply(p));
    return out;
}

namespace {

Bounds fromRect(const Rect& r) {
    Bounds b;
    if (r.xMax < r.xMin || r.yMax < r.yMin) return b;
    b.add(Point{double(r.xMin), double(r.yMin)});
    b.add(Point{double(r.xMax), double(r.yMax)});
    return b;
}

std::optional<Matrix> inverse(const Matrix& m) {
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
    return Matrix{a, b, c, d, -(a * m.tx + c * m.ty), -(b * m.tx + d * m.ty)};
}

bool insideBounds(const Bounds& b, Point p) {
    return !b.empty && p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax;
}

// Inside a fill, or on a line, of `shape` (local twips).
bool insideShape(const ShapeDefinition& shape, Point p) {
    if (!insideBounds(fromRect(shape.bounds), p)) return false;
    const ShapeGeometry geometry = buildShapeGeometry(shape);
    const QPointF q(p.x, p.y);
    for (const StyleGroup& group : geometry.groups) {
        for (const FillPath& fill : group.fills)
            if (fill.path.contains(q)) return true;
        const StyleTable& table = shape.styleTables[group.table];
        for (const LinePath& line : group.lines) {
            QPainterPathStroker stroker;
            const uint32_t i = line.style - 1;
            stroker.setWidth(std::max<double>(i < table.lines.size() ? table.lines[i].width : 20, 20));
            if (stroker.createStroke(line.path).contains(q)) return true;
        }
    }
    return false;
}

}  // namespace

Matrix MovieInstance::Impl::globalMatrix(const DisplayObject& object) const {
    Matrix m = object.placement.matrix;
    for (const DisplayObject* p = object.parent; p; p = p->parent) m = p->placement.matrix * m;
    return m;
}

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

bool MovieInstance::Impl::hitLocal(DisplayObject& object, Point local, bool byShape) const {
    if (!byShape) return insideBounds(localBounds(object), local);
    if (TimelineState* children = object.sprite ? object.sprite.get() : object.buttonParts.get()) {
        if (object.drawing)
            if (auto shape = object.drawing->shape(); shape && insideShape(*shape, local)) return true;
        // Children in depth order; a child under a mask counts only inside the mask.
        std::vector<std::pair<int32_t, DisplayObject*>> masks;  // reach, mask
        for (auto& [depth, child] : children->objects) {
            while (!masks.empty() && depth > masks.back().first) masks.pop_back();
            auto inverted = inverse(child->placement.matrix);
            if (child->placement.clipDepth != 0) {
                masks.emplace_back(depthFromTimeline(child->placement.clipDepth), child.get());
                continue;
            }
            if (!child->placement.visible || !inverted) continue;
            if (!hitLocal(*child, inverted->apply(local), true)) continue;
            bool unmasked = true;
            for (auto& [reach, mask] : masks) {
                auto maskInverse = inverse(mask->placement.matrix);
                if (!maskInverse || !hitLocal(*mask, maskInverse->apply(local), true)) unmasked = false;
            }
            if (unmasked) return true;
        }
        return false;
    }
    if (auto shape = drawnShape(object)) return insideShape(*shape, local);
    return insideBounds(localBounds(object), local);  // text: its box
}

Bounds MovieInstance::bounds(ObjectHandle h, ObjectHandle targetSpace) const {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return {};
    const Bounds global = impl_->localBounds(*o).transformed(impl_->globalMatrix(*o));
    const DisplayObject* space = impl_->resolve(targetSpace);
    if (!space) return global;
    auto toSpace = inverse(impl_->globalMatrix(*space));
    return toSpace ? global.transformed(*toSpace) : Bounds{};
}

Point MovieInstance::localToGlobal(ObjectHandle h, Point local) const {
    const DisplayObject* o = impl_->resolve(h);
    return o ? impl_->globalMatrix(*o).apply(local) : local;
}

Point MovieInstance::globalToLocal(ObjectHandle h, Point stage) const {
    const DisplayObject* o = impl_->resolve(h);
    if (!o) return stage;
    auto inv = inverse(impl_->globalMatrix(*o));
    return inv ? inv->apply(stage) : Point{};
}

bool MovieInstance::hitTest(ObjectHandle h, Point stage, bool byShape) const {
    DisplayObject* o = impl_->resolve(h);
    if (!o) return false;
    if (!byShape) return insideBounds(bounds(h, {}), stage);
    auto inv = inverse(impl_->globalMatrix(*o));
    return inv && impl_->hitLocal(*o, inv->apply(stage), true);
}

bool MovieInstance::hitTest(ObjectHandle h, ObjectHandle other) const {
    const Bounds a = bounds(h, {}), b = bounds(other, {});
    if (a.empty || b.empty) return false;
    return a.xMin <= b.xMax && b.xMin <= a.xMax && a.yMin <= b.yMax && b.yMin <= a.yMax;
}

}  // namespace swf
