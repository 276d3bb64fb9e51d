#pragma once
// Flattens a live display list into draw items: depth order, matrices and
// colour transforms concatenated through clips, a clip's drawing before its
// children, masks as bracketed runs.

#include <cstdint>
#include <vector>

#include "swf/render/DrawList.h"
#include "swf/text/EditText.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

class DrawListBuilder {
public:
    // `variables` (may be null) gives edit text bound to a variable its value;
    // text is laid out with glyphs from `glyphs`, and objects showing the same
    // text share their pictures through `shared`.
    DrawListBuilder(std::vector<DrawItem>& out, const MovieInstance::VariableSource* variables,
                    TextGlyphCaches& glyphs, SharedTextPictures& shared)
        : out_(out), variables_(variables), glyphs_(glyphs), shared_(shared) {}

    // Appends a level's root object and everything below it. Items name the
    // movie whose ids they use (loaded movies have dictionaries of their own).
    void addRoot(DisplayObject& root);

    // An object with filters, a blend mode or cacheAsBitmap draws into a layer
    // of its own: beginObjectLayer opens the bracket (nothing when none is
    // needed) and takes the object's opacity out of `color` into the layer;
    // endObjectLayer closes it with the bounds of what was drawn in between
    // and `matrix`, the object's matrix to the stage. Placed objects and
    // button records alike.
    struct LayerLook {
        const std::vector<Filter>* filters = nullptr;  // must outlive the bracket
        BlendMode blendMode = BlendMode::Normal;
        bool cacheAsBitmap = false;
    };
    struct OpenLayer {
        size_t begin = SIZE_MAX;
        float opacity = 1;
        LayerLook look;
    };
    OpenLayer beginObjectLayer(const LayerLook& look, ColorTransform& color);
    void endObjectLayer(const OpenLayer& open, const Matrix& matrix);

private:
    // Appends what `object` draws. In mask geometry mode nested masks are left
    // out: a mask's own content is all that shapes the clip.
    void addObject(DisplayObject& object, const Matrix& parentMatrix,
                   const ColorTransform& parentColor, bool maskGeometry);
    void addChildren(TimelineState& timeline, const Matrix& matrix,
                     const ColorTransform& colorTransform, bool maskGeometry);
    // What the object itself draws (its character, a clip's drawing and children).
    void addContent(DisplayObject& object, const Matrix& matrix, const ColorTransform& color, bool maskGeometry);
    // A solid rectangle of the object's bounds below what it draws from `contentBegin` on.
    void addOpaqueBackground(DisplayObject& object, size_t slot, const Matrix& matrix);
    // Nine-slice: the shape of `object` (a child of a clip with a scaling grid) mapped through the grid.
    std::shared_ptr<const ShapeDefinition> slicedShape(DisplayObject& object,
                                                       const std::shared_ptr<const ShapeDefinition>& shape);
    void push(DrawItem::Kind kind);
    // The object's text laid out: the one made on an earlier frame while its
    // text, formats, box and view stay the same.
    std::shared_ptr<const TextPicture> staticTextPicture(DisplayObject& object,
                                                         const std::shared_ptr<const TextDefinition>& text);
    std::shared_ptr<const TextPicture> fieldPicture(DisplayObject& object,
                                                    const std::shared_ptr<const EditTextDefinition>& edit);

    std::vector<DrawItem>& out_;
    const MovieInstance::VariableSource* variables_;
    TextGlyphCaches& glyphs_;
    SharedTextPictures& shared_;
    const Movie* movie_ = nullptr;  // of the timeline being added: ids, scaling grids
    // The clip whose scaling grid applies to its shapes while its children are added.
    struct Slicing {
        const DisplayObject* clip = nullptr;
        Rect bounds, grid;
        Matrix matrix;  // the clip's matrix to the stage
    };
    Slicing slicing_;
};

}  // namespace swf
