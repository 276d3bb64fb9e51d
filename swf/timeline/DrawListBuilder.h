#pragma once
// Flattens a live display list into draw items: depth order, matrices and
// colour transforms concatenated through sprites, masks as bracketed runs.

#include <cstdint>
#include <vector>

#include "swf/render/DrawList.h"
#include "swf/timeline/DisplayObject.h"

namespace swf {

class DrawListBuilder {
public:
    explicit DrawListBuilder(std::vector<DrawItem>& out) : out_(out) {}

    // Appends the objects of `timeline` drawn through `matrix` and `colorTransform`.
    void addTimeline(TimelineState& timeline, const Matrix& matrix, const ColorTransform& colorTransform);

private:
    // Appends what `object` draws. In mask geometry mode nested masks are left
    // out: a mask's own content is all that shapes the clip.
    void addObject(DisplayObject& object, const Matrix& parentMatrix,
                   const ColorTransform& parentColor, bool maskGeometry);
    void addChildren(TimelineState& timeline, const Matrix& matrix,
                     const ColorTransform& colorTransform, bool maskGeometry);
    void push(DrawItem::Kind kind);

    std::vector<DrawItem>& out_;
};

}  // namespace swf
