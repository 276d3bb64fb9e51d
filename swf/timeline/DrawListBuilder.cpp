#include "swf/timeline/DrawListBuilder.h"

#include <algorithm>
#include <variant>

#include "swf/timeline/ShapeDrawing.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

void DrawListBuilder::push(DrawItem::Kind kind) {
    DrawItem item;
    item.kind = kind;
    out_.push_back(std::move(item));
}

void DrawListBuilder::addRoot(DisplayObject& root) {
    addObject(root, Matrix{}, ColorTransform{}, false);
}

void DrawListBuilder::addChildren(TimelineState& timeline, const Matrix& matrix,
                                  const ColorTransform& colorTransform, bool maskGeometry) {
    if (maskGeometry) {
        for (auto& [depth, object] : timeline.objects)
            if (object->placement.clipDepth == 0 && object->placement.visible)
                addObject(*object, matrix, colorTransform, true);
        return;
    }

    // Clip depths of the masks open in this list, innermost last. A mask that
    // reaches past the one enclosing it is cut to the enclosing one's range, so
    // the brackets always nest and each mask's geometry is emitted once.
    std::vector<int32_t> openMasks;
    for (auto& [depth, object] : timeline.objects) {
        while (!openMasks.empty() && depth > openMasks.back()) {
            push(DrawItem::Kind::PopMask);
            openMasks.pop_back();
        }
        const Placement& p = object->placement;
        if (p.clipDepth != 0) {
            // A mask covers the depths above it up to clipDepth; one that covers
            // nothing is not drawn at all. Visibility does not switch a mask off.
            const int32_t clipDepth = depthFromTimeline(p.clipDepth);
            if (clipDepth <= depth) continue;
            int32_t reach = openMasks.empty() ? clipDepth : std::min(clipDepth, openMasks.back());
            push(DrawItem::Kind::BeginMask);
            addObject(*object, matrix, colorTransform, true);
            push(DrawItem::Kind::EndMaskShapes);
            openMasks.push_back(reach);
            continue;
        }
        if (p.visible) addObject(*object, matrix, colorTransform, false);
    }
    for (size_t i = 0; i < openMasks.size(); ++i) push(DrawItem::Kind::PopMask);
}

void DrawListBuilder::addObject(DisplayObject& object, const Matrix& parentMatrix,
                                const ColorTransform& parentColor, bool maskGeometry) {
    const Matrix matrix = parentMatrix * object.placement.matrix;
    const ColorTransform color = parentColor * object.placement.colorTransform;
    auto drawItem = [&](DrawItem::Kind kind) -> DrawItem& {
        DrawItem& item = out_.emplace_back();
        item.kind = kind;
        item.matrix = matrix;
        item.colorTransform = color;
        return item;
    };

    if (object.sprite) {
        // Clips (the main timeline and script-made ones included): drawing first.
        if (object.drawing) {
            if (auto drawn = object.drawing->shape()) drawItem(DrawItem::Kind::Shape).shape = std::move(drawn);
        }
        addChildren(*object.sprite, matrix, color, maskGeometry);
    } else if (object.buttonParts) {
        addChildren(*object.buttonParts, matrix, color, maskGeometry);
    } else if (auto* shape = std::get_if<std::shared_ptr<const ShapeDefinition>>(&object.character)) {
        if (*shape) drawItem(DrawItem::Kind::Shape).shape = *shape;
    } else if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDefinition>>(&object.character)) {
        if (!*morph) return;
        if (!object.morphShape || object.morphRatio != object.placement.ratio) {
            object.morphShape = std::make_shared<const ShapeDefinition>(
                (*morph)->at(object.placement.ratio / 65535.0));
            object.morphRatio = object.placement.ratio;
        }
        drawItem(DrawItem::Kind::Shape).shape = object.morphShape;
    } else if (auto* video = std::get_if<std::shared_ptr<const VideoStreamDefinition>>(&object.character)) {
        if (!*video) return;
        DrawItem& item = drawItem(DrawItem::Kind::Video);
        item.video = *video;
        item.videoFrame = object.placement.ratio;
    } else if (auto* text = std::get_if<std::shared_ptr<const TextDefinition>>(&object.character)) {
        if (*text) drawItem(DrawItem::Kind::Text).text = *text;
    } else if (auto* edit = std::get_if<std::shared_ptr<const EditTextDefinition>>(&object.character)) {
        if (!*edit) return;
        DrawItem& item = drawItem(DrawItem::Kind::EditText);
        const TextFieldState* field = object.textField.get();
        item.editText = field ? field->definition : *edit;
        item.editTextContent = field ? field->content() : (*edit)->initialText;
        if (field) item.editView = field->view;
        if (variables_ && *variables_ && !item.editText->variableName.empty() && object.parent) {
            if (auto value = (*variables_)(object.parent->handle, item.editText->variableName))
                item.editTextContent = std::move(*value);
        }
    }
    // Bitmaps placed directly and fonts draw nothing: bitmaps reach the screen
    // through shapes with bitmap fills.
}

}  // namespace swf
