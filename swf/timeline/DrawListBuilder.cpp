/*
 * Flattens a level's display list into a sequence of draw items that the renderer plays back in
 * order. addChildren walks a timeline by depth and opens and closes mask brackets. addObject wraps
 * one object in an optional layer, opaque background and scrollRect mask, and addContent emits the
 * object's own items by character kind. movie_ and slicing_ are set on the way into a clip and
 * restored on the way out, so each item names the movie its ids belong to and only a grid clip's
 * direct shapes get sliced. Made shapes and text pictures are cached on the objects, so an
 * unchanged object hands the renderer the same pointers again.
 */
#include "swf/timeline/DrawListBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>

#include "swf/core/MatrixInverse.h"
#include "swf/render/effects/FilterSpread.h"
#include "swf/render/effects/NineSlice.h"
#include "swf/timeline/ItemBounds.h"
#include "swf/timeline/ShapeDrawing.h"
#include "swf/text/StaticText.h"
#include "swf/timeline/TextFieldState.h"

namespace swf {

// Marker items carry only their kind and movie; their matrix and colour transform keep their
// defaults unless filled in later.
void DrawListBuilder::push(DrawItem::Kind kind) {
    DrawItem item;
    item.kind = kind;
    item.movie = movie_;
    out_.push_back(std::move(item));
}

// The root's own movie is the starting movie_; with no timeline or content, items record null.
void DrawListBuilder::addRoot(DisplayObject& root) {
    movie_ = root.sprite && root.sprite->content ? root.sprite->content->movie.get() : nullptr;
    addObject(root, Matrix{}, ColorTransform{}, false);
}

void DrawListBuilder::addChildren(TimelineState& timeline, const Matrix& matrix,
                                  const ColorTransform& colorTransform, bool maskGeometry) {
    // Mask geometry only needs shapes, so nested masks and invisible children are skipped and no
    // brackets are opened.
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
        // Reaches nest, so only the innermost mask needs checking. Example: a mask at timeline
        // depth 1 with clipDepth 3 has reach -16381, so children at -16382 and -16381 draw under
        // it, and the child at -16380 pops it first.
        while (!openMasks.empty() && depth > openMasks.back()) {
            push(DrawItem::Kind::PopMask);
            openMasks.pop_back();
        }
        const Placement& p = object->placement;
        if (p.clipDepth != 0) {
            // A mask covers the depths above it up to clipDepth; one that covers
            // nothing is not drawn at all. Visibility does not switch a mask off.
            const int32_t clipDepth = depthFromTimeline(p.clipDepth);
            // Example: a clipDepth equal to the mask's own depth covers no depth above it.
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
    // Masks whose range runs past the last child are closed here, one PopMask each.
    for (size_t i = 0; i < openMasks.size(); ++i) push(DrawItem::Kind::PopMask);
}

void DrawListBuilder::addObject(DisplayObject& object, const Matrix& parentMatrix,
                                const ColorTransform& parentColor, bool maskGeometry) {
    const Placement& placement = object.placement;
    // The placement is applied inside the parent's matrix and colour, so items carry stage-space
    // transforms.
    const Matrix matrix = parentMatrix * placement.matrix;
    ColorTransform color = parentColor * placement.colorTransform;
    // scrollRect: the rectangle's top-left corner of the content shows at the clip's origin.
    const bool scrolled = object.sprite && object.scrollRect && !object.scrollRect->empty();
    // Children are shifted by the rectangle's top-left corner. Example: a scrollRect with xMin 200
    // draws content x 200 at the clip's x 0.
    const Matrix contentMatrix =
        scrolled ? matrix * Matrix::translate(-object.scrollRect->xMin, -object.scrollRect->yMin) : matrix;
    if (maskGeometry) {
        addContent(object, contentMatrix, color, true);
        return;
    }
    // color is taken by reference, because the layer may move the alpha multiplier out of it
    // before the content is drawn.
    const OpenLayer layer =
        beginObjectLayer({&placement.filters, placement.blendMode, placement.cacheAsBitmap}, color);
    size_t backgroundSlot = SIZE_MAX;
    // The background slot is reserved before the content so it draws behind it; its bounds are
    // only known after the content is emitted.
    if (placement.opaqueBackground) {
        backgroundSlot = out_.size();
        push(DrawItem::Kind::Shape);  // filled in once the bounds are known
    }
    if (scrolled) {
        const Rect cut{0, object.scrollRect->width(), 0, object.scrollRect->height()};
        // Only width and height enter the key, since the cut sits at the origin; scrolling to
        // another xMin/yMin reuses the cached shape.
        const uint64_t key = uint64_t(uint32_t(cut.xMax)) << 32 | uint32_t(cut.yMax);
        if (!object.scrollShape.shape || object.scrollShape.key != key)
            object.scrollShape = {rectangleShape(cut, Rgba{0, 0, 0, 255}), key};
        push(DrawItem::Kind::BeginMask);
        DrawItem& mask = out_.emplace_back();
        mask.shape = object.scrollShape.shape;
        // The cut uses the clip's own matrix, not the shifted content matrix, so it stays at the
        // clip's origin.
        mask.matrix = matrix;
        push(DrawItem::Kind::EndMaskShapes);
    }
    addContent(object, contentMatrix, color, false);
    // The mask is popped before the background is filled and the layer closed, so the layer's
    // bounds and contents include the whole bracket.
    if (scrolled) push(DrawItem::Kind::PopMask);
    if (backgroundSlot != SIZE_MAX) addOpaqueBackground(object, backgroundSlot, matrix);
    endObjectLayer(layer, matrix);
}

DrawListBuilder::OpenLayer DrawListBuilder::beginObjectLayer(const LayerLook& look, ColorTransform& color) {
    const bool filtered = look.filters && !look.filters->empty();
    // With no filters, normal blend and no caching, no layer is opened and endObjectLayer finds
    // nothing to close.
    if (!filtered && look.blendMode == BlendMode::Normal && !look.cacheAsBitmap) return {};
    OpenLayer open;
    open.begin = out_.size();
    open.look = look;
    // The layer fades as a whole (an object's shadow fades with it).
    if (color.aAdd == 0 && color.aMul >= 0 && color.aMul <= 1) {
        // Example: aMul 0.5 makes the layer opacity 0.5 and the content draws at full alpha. An
        // aAdd other than 0, or an aMul outside 0..1, stays in the colour transform instead.
        open.opacity = color.aMul;
        color.aMul = 1;
    }
    push(DrawItem::Kind::BeginLayer);
    return open;
}

void DrawListBuilder::endObjectLayer(const OpenLayer& open, const Matrix& matrix) {
    // This also covers the no-layer case returned by beginObjectLayer.
    if (open.begin == SIZE_MAX || open.begin >= out_.size()) return;
    // Bounds cover only the items after the BeginLayer marker.
    const Rect content = itemsBounds(out_, open.begin + 1, out_.size());
    // Truncating to the marker removes it and every item after it, which together drew nothing.
    if (content.empty()) {  // nothing drawn: no layer either
        out_.resize(open.begin);
        return;
    }
    auto params = std::make_shared<LayerParams>();
    params->contentBounds = content;
    params->matrix = matrix;
    params->opacity = open.opacity;
    params->blendMode = open.look.blendMode;
    if (open.look.filters) params->filters = *open.look.filters;
    params->cacheAsBitmap = open.look.cacheAsBitmap;
    // The filters' spread in stage pixels (object pixels scaled by the matrix), as twips.
    const Matrix toStagePixels{matrix.a / kTwipsPerPixel, matrix.b / kTwipsPerPixel,
                               matrix.c / kTwipsPerPixel, matrix.d / kTwipsPerPixel, 0, 0};
    // The translation is dropped because a filter's spread depends only on scale and rotation.
    const effects::Spread spread = effects::filterSpread(params->filters, effects::filterScaleFor(toStagePixels));
    // Results are clamped to half the int32 range, so a huge spread cannot wrap the bounds.
    auto grow = [](int32_t v, int64_t by) { return int32_t(std::clamp<int64_t>(v + by, INT32_MIN / 2, INT32_MAX / 2)); };
    const int64_t margin = kTwipsPerPixel;  // rounding of the spread
    // Each side grows by its spread in pixels times twips per pixel, plus one pixel. Example: a
    // left spread of 4 px at 20 twips per pixel moves xMin out by 100 twips.
    params->bounds = {grow(content.xMin, -(spread.left * int64_t(kTwipsPerPixel) + margin)),
                      grow(content.xMax, spread.right * int64_t(kTwipsPerPixel) + margin),
                      grow(content.yMin, -(spread.top * int64_t(kTwipsPerPixel) + margin)),
                      grow(content.yMax, spread.bottom * int64_t(kTwipsPerPixel) + margin)};
    // The BeginLayer item is filled in only now, because the content bounds and spread were not
    // known when it was pushed.
    DrawItem& begin = out_[open.begin];
    begin.matrix = matrix;
    begin.layer = std::move(params);
    push(DrawItem::Kind::EndLayer);
}

void DrawListBuilder::addOpaqueBackground(DisplayObject& object, size_t slot, const Matrix& matrix) {
    const auto toLocal = inverted(matrix);
    // Bounds of the content are taken in the object's own space, so the rectangle drawn with the
    // object's matrix fits it. A matrix with no inverse gives empty bounds.
    const Rect bounds = toLocal ? itemsBounds(out_, slot + 1, out_.size(), *toLocal) : Rect{};
    if (bounds.empty()) return;  // the slot stays an empty shape item, which draws nothing
    Rgba color = *object.placement.opaqueBackground;
    color.a = 255;  // the player draws it opaque
    // The key mixes all four bounds and the RGB colour, so a change to either builds a new
    // rectangle.
    const uint64_t key = (uint64_t(uint32_t(bounds.xMin)) * 31 + uint32_t(bounds.xMax)) * 1000003 +
                         (uint64_t(uint32_t(bounds.yMin)) * 31 + uint32_t(bounds.yMax)) * 7919 +
                         (uint64_t(color.r) << 16 | uint64_t(color.g) << 8 | color.b);
    if (!object.backgroundShape.shape || object.backgroundShape.key != key)
        object.backgroundShape = {rectangleShape(bounds, color), key};
    DrawItem& item = out_[slot];
    item.shape = object.backgroundShape.shape;
    item.matrix = matrix;
    // Reset so the parents' colour transforms do not tint the background.
    item.colorTransform = ColorTransform{};
}

std::shared_ptr<const ShapeDefinition> DrawListBuilder::slicedShape(
    DisplayObject& object, const std::shared_ptr<const ShapeDefinition>& shape) {
    const Matrix& m = slicing_.matrix;
    // The scales are the lengths of the matrix's x and y axes, so a rotated clip still slices by
    // its real scale.
    const double scaleX = std::hypot(m.a, m.b), scaleY = std::hypot(m.c, m.d);
    const effects::ScalingGridMap map(slicing_.bounds, slicing_.grid, scaleX, scaleY);
    // A null result tells addContent to draw the unsliced shape.
    if (map.identity()) return nullptr;
    uint64_t key = reinterpret_cast<uintptr_t>(shape.get());
    const Matrix& own = object.placement.matrix;
    for (double v : {scaleX, scaleY, own.a, own.b, own.c, own.d, own.tx, own.ty,
                     double(slicing_.grid.xMin), double(slicing_.grid.xMax), double(slicing_.grid.yMin),
                     double(slicing_.grid.yMax), double(slicing_.bounds.xMin), double(slicing_.bounds.xMax),
                     double(slicing_.bounds.yMin), double(slicing_.bounds.yMax)})
        key = (key ^ std::bit_cast<uint64_t>(v + 0.0)) * 0x100000001B3ull + (key >> 29);
    if (!object.slicedShape.shape || object.slicedShape.key != key)
        object.slicedShape = {
            std::make_shared<const ShapeDefinition>(effects::applyScalingGrid(*shape, map, own)), key};
    return object.slicedShape.shape;
}

void DrawListBuilder::addContent(DisplayObject& object, const Matrix& matrix, const ColorTransform& color,
                                 bool maskGeometry) {
    // Each content item starts with the object's full matrix and colour; the sliced case below
    // replaces the matrix.
    auto drawItem = [&](DrawItem::Kind kind) -> DrawItem& {
        DrawItem& item = out_.emplace_back();
        item.kind = kind;
        item.movie = movie_;
        item.matrix = matrix;
        item.colorTransform = color;
        return item;
    };

    // The drawing-API shape is pushed before the children, so it lies behind them.
    if (object.sprite) {
        // Clips (the main timeline and script-made ones included): drawing first.
        if (object.drawing) {
            if (auto drawn = object.drawing->shape()) drawItem(DrawItem::Kind::Shape).shape = std::move(drawn);
        }
        // Slicing is cleared for the children and restored after, so a grid acts only on its own
        // clip's direct shapes and not on a grandchild's.
        const Slicing outer = slicing_;
        slicing_ = {};
        const Rect* grid = nullptr;
        if (movie_ && object.placement.characterId != 0)
            if (auto it = movie_->scalingGrids.find(object.placement.characterId); it != movie_->scalingGrids.end())
                grid = &it->second;
        if (grid) {
            BoundsBuilder b;  // the grid cuts the clip's own shapes, in its space
            // Only direct shape children make the grid's bounds; nested clips and text do not
            // count.
            for (auto& [depth, child] : object.sprite->objects)
                if (auto* s = std::get_if<std::shared_ptr<const ShapeDefinition>>(&child->character); s && *s)
                    b.add((*s)->bounds, child->placement.matrix);
            slicing_ = {&object, b.rect(), *grid, matrix};
        }
        // Ids inside a clip that holds its own loaded movie name that movie's characters, so
        // movie_ is switched for its subtree and restored.
        const Movie* outerMovie = movie_;
        if (object.sprite->content) movie_ = object.sprite->content->movie.get();
        addChildren(*object.sprite, matrix, color, maskGeometry);
        movie_ = outerMovie;
        slicing_ = outer;
    } else if (object.buttonParts) {
        // Button parts are children like a clip's, including masks, at the button's own transform.
        addChildren(*object.buttonParts, matrix, color, maskGeometry);
    } else if (auto* shape = std::get_if<std::shared_ptr<const ShapeDefinition>>(&object.character)) {
        if (!*shape) return;
        if (slicing_.clip && object.parent == slicing_.clip) {
            if (auto sliced = slicedShape(object, *shape)) {
                DrawItem& item = drawItem(DrawItem::Kind::Shape);
                item.shape = std::move(sliced);
                // The sliced shape already has the child's own matrix baked in, so it is drawn
                // with the clip's matrix to avoid applying the placement twice.
                item.matrix = slicing_.matrix;
                return;
            }
        }
        drawItem(DrawItem::Kind::Shape).shape = *shape;
    } else if (auto* morph = std::get_if<std::shared_ptr<const MorphShapeDefinition>>(&object.character)) {
        if (!*morph) return;
        // The ratio 0..65535 maps to 0..1; for example, 32768 gives about 0.5. The interpolated
        // shape is rebuilt only when the ratio changes.
        if (!object.morphShape || object.morphRatio != object.placement.ratio) {
            object.morphShape = std::make_shared<const ShapeDefinition>(
                (*morph)->at(object.placement.ratio / 65535.0));
            object.morphRatio = object.placement.ratio;
        }
        drawItem(DrawItem::Kind::Shape).shape = object.morphShape;
    } else if (auto* video = std::get_if<std::shared_ptr<const VideoStreamDefinition>>(&object.character)) {
        // A clear() hides only the frame it was called on; when the ratio moves on, the video
        // draws again.
        if (!*video || object.videoClearedAt == object.placement.ratio) return;
        DrawItem& item = drawItem(DrawItem::Kind::Video);
        item.video = *video;
        item.videoFrame = object.placement.ratio;
        item.videoSmoothing = object.videoSmoothing;
    } else if (auto* text = std::get_if<std::shared_ptr<const TextDefinition>>(&object.character)) {
        if (!*text) return;
        DrawItem& item = drawItem(DrawItem::Kind::Text);
        item.text = *text;
        item.textPicture = staticTextPicture(object, *text);
    } else if (auto* edit = std::get_if<std::shared_ptr<const EditTextDefinition>>(&object.character)) {
        if (!*edit) return;
        DrawItem& item = drawItem(DrawItem::Kind::EditText);
        // A field that scripts changed draws with the definition held in its state.
        item.editText = object.textField ? object.textField->definition : *edit;
        item.textPicture = fieldPicture(object, *edit);
    }
    // Bitmaps placed directly and fonts draw nothing: bitmaps reach the screen
    // through shapes with bitmap fills.
}

std::shared_ptr<const TextPicture> DrawListBuilder::staticTextPicture(
    DisplayObject& object, const std::shared_ptr<const TextDefinition>& text) {
    LaidOutText::Key key;
    key.movie = movie_;
    key.staticText = text;
    LaidOutText& laid = object.laidOutText;
    // The object's own last picture is reused first; after that, the cache shared between objects
    // is tried, and text is laid out only when neither has it.
    if (laid.picture && laid.key == key) return laid.picture;
    std::shared_ptr<const TextPicture> picture = shared_.find(key);
    if (!picture) {
        picture = layOutStaticText(*text, movie_, glyphs_.embedded);
        shared_.store(key, picture);
    }
    laid = {std::move(key), std::move(picture)};
    return laid.picture;
}

std::shared_ptr<const TextPicture> DrawListBuilder::fieldPicture(DisplayObject& object,
                                                                 const std::shared_ptr<const EditTextDefinition>& edit) {
    const TextFieldState* field = object.textField.get();
    LaidOutText::Key key;
    key.movie = movie_;
    // A definition from the field's state takes precedence over the placed one.
    key.field = field ? field->definition : edit;
    if (!key.field) return nullptr;
    // Script state puts its styled text and view into the key; an untouched field is keyed by its
    // initial text.
    if (field) {
        key.styled = field->styled;
        if (field->view) key.view = *field->view;
    } else {
        key.content = edit->initialText;
    }
    // A bound variable's current value, looked up on the parent timeline, overrides the content so
    // the field shows it even before its text catches up.
    if (variables_ && *variables_ && !key.field->variableName.empty() && object.parent) {
        if (auto value = (*variables_)(object.parent->handle, key.field->variableName)) key.content = std::move(*value);
    }
    LaidOutText& laid = object.laidOutText;
    // Any difference in movie, definition, styled text, view or content changes the key and forces
    // a new layout.
    if (laid.picture && laid.key == key) return laid.picture;
    // A field nothing has changed shows what every other instance of it shows.
    const bool shareable = !field;
    // Only fields without script state use the shared cache, since a state-backed field's styled
    // text belongs to that object alone.
    if (shareable) {
        if (auto picture = shared_.find(key)) {
            laid = {std::move(key), std::move(picture)};
            return laid.picture;
        }
    }

    // With no content and no styled text, the field lays out as empty text in its own format.
    std::shared_ptr<const StyledText> shown = key.styled;
    // A value the field does not hold yet is drawn in the field's own format.
    if (key.content && (!field || *key.content != field->text()))
        shown = std::make_shared<const StyledText>(styledContent(*key.field, *key.content));
    else if (!shown)
        shown = std::make_shared<const StyledText>(styledContent(*key.field, std::string()));
    // The view is copied out before the key is moved into laid, which leaves key empty.
    const std::optional<EditTextView> view = key.view;
    laid = {std::move(key), nullptr};
    laid.picture = layOutEditText(*laid.key.field, std::move(shown), movie_, glyphs_, view ? &*view : nullptr);
    // The layout is stored under the same key that was looked up above, so other instances of the
    // untouched field reuse it.
    if (shareable) shared_.store(laid.key, laid.picture);
    return laid.picture;
}

}  // namespace swf
