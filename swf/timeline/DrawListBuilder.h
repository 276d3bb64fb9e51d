#pragma once
// Flattens a live display list into draw items: depth order, matrices and
// colour transforms concatenated through clips, a clip's drawing before its
// children, masks as bracketed runs.

#include <cstdint>
#include <vector>

#include "swf/render/DrawList.h"
#include "swf/timeline/DisplayObject.h"
#include "swf/timeline/MovieInstance.h"

namespace swf {

class DrawListBuilder {
public:
    // `variables` (may be null) gives edit text bound to a variable its value.
    DrawListBuilder(std::vector<DrawItem>& out, const MovieInstance::VariableSource* variables)
        : out_(out), variables_(variables) {}

    // Appends the main timeline's object and everything below it.
    void addRoot(DisplayObject& root);

private:
    // Appends what `object` draws. In mask geometry mode nested masks are left
    // out: a mask's own content is all that shapes the clip.
    void addObject(DisplayObject& object, const Matrix& parentMatrix,
                   const ColorTransform& parentColor, bool maskGeometry);
    void addChildren(TimelineState& timeline, const Matrix& matrix,
                     const ColorTransform& colorTransform, bool maskGeometry);
    void push(DrawItem::Kind kind);

    std::vector<DrawItem>& out_;
    const MovieInstance::VariableSource* variables_;
};

}  // namespace swf
