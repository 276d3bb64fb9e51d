#pragma once
// The live display list: one TimelineState per timeline (the main movie and
// every movie clip), each owning the objects at its depths. Every object has a
// handle in the instance's registry, a name, a parent and a signed depth.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>

#include "swf/core/Movie.h"
#include "swf/input/ButtonInstance.h"
#include "swf/timeline/LaidOutText.h"
#include "swf/timeline/MovieContent.h"
#include "swf/timeline/ObjectHandle.h"
#include "swf/timeline/Placement.h"

namespace swf {

struct DisplayObject;
class ShapeDrawing;
struct TextFieldState;

// Depths as scripts see them: the timeline's depth 1 is -16383, script-made
// objects live at 0 and above.
constexpr int32_t kTimelineDepthOffset = 16384;
inline int32_t depthFromTimeline(uint16_t timelineDepth) {
    return int32_t(timelineDepth) - kTimelineDepthOffset;
}
// Scripts may remove (and the timeline never touches) objects in this range.
constexpr int32_t kMinRemovableDepth = 0;
constexpr int32_t kMaxRemovableDepth = 1048575;

struct TimelineState {
    const Timeline* timeline = nullptr;  // owned by the movie's dictionary (or the movie)
    DisplayObject* owner = nullptr;      // the clip this timeline belongs to
    MovieContent* content = nullptr;     // the movie whose ids it names (held by a level or loaded clip)
    uint32_t frame = 0;
    bool playing = true;
    int nesting = 0;  // 0 for the main timeline, parent + 1 for a clip
    std::map<int32_t, std::unique_ptr<DisplayObject>> objects;  // by depth, back to front

    // Children by name (folded below SWF 7), first in depth order; rebuilt on
    // lookup after any change to the children.
    std::unordered_map<std::string, DisplayObject*> nameIndex;
    bool nameIndexValid = false;

    const Movie& movie() const { return *content->movie; }
    uint32_t frameCount() const {
        size_t n = timeline ? timeline->frames.size() : 0;
        return n == 0 ? 1 : static_cast<uint32_t>(std::min<size_t>(n, UINT32_MAX));
    }
    const Frame* frameAt(uint32_t index) const {
        if (!timeline || index >= timeline->frames.size()) return nullptr;
        return &timeline->frames[index];
    }
};

// Scale and rotation as scripts read and write them. They are kept beside the
// matrix so values round-trip (a negative _xscale reads back negative), and
// recomputed from the matrix whenever the timeline sets it.
struct TransformParts {
    double xScale = 1, yScale = 1;  // factors (1 = 100 %)
    double rotation = 0;            // radians, of the x axis
    double skew = 0;                // radians, extra turn of the y axis
};

struct DisplayObject {
    DisplayObject(ObjectRegistry& registry, Character c);
    ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    ObjectHandle handle;
    DisplayObject* parent = nullptr;  // null for the main timeline's own object
    int32_t depth = 0;
    std::string name;
    uint64_t serial = 0;  // creation order within the instance

    Placement placement;
    Character character;
    uint64_t bornTick = 0;                  // ticks do not advance a clip placed during them
    std::unique_ptr<TimelineState> sprite;  // clips (and the main timeline) below the nesting limit
    // Level roots and clips loadMovie filled hold the movie their timeline shows.
    std::shared_ptr<MovieContent> ownContent;

    // Buttons: the state machine, and the records of the state shown as live
    // objects (sprites among them animate), keyed by their place in the
    // button's drawing order.
    std::unique_ptr<ButtonInstance> button;
    std::unique_ptr<TimelineState> buttonParts;

    // Made or moved by a script: timeline rebuilds leave it alone.
    bool scriptOwned = false;
    // A script set its matrix or colour transform: timeline moves no longer do.
    bool scriptTransform = false;
    TransformParts parts;
    bool partsValid = false;

    // Raw clip action records of the placement (in the movie's data), if any.
    const std::vector<uint8_t>* clipActions = nullptr;

    std::unique_ptr<ShapeDrawing> drawing;       // drawing API of a clip
    std::unique_ptr<TextFieldState> textField;  // text set by scripts on edit text

    // Morph shapes: the shape interpolated at morphRatio, kept until the ratio
    // changes so the renderer's caches keyed by shape pointer stay valid.
    std::shared_ptr<const ShapeDefinition> morphShape;
    uint16_t morphRatio = 0;

    // Video objects, as scripts set them: smoothing over the stream's flag, and
    // the picture hidden by clear() while the placement stays on this frame.
    std::optional<bool> videoSmoothing;
    std::optional<uint16_t> videoClearedAt;

    // Set by scripts: the clip shows this rectangle of its content (twips of
    // its own space) at its origin, cut to it.
    std::optional<Rect> scrollRect;
    // Shapes the display list made for this object (opaque background, the
    // scrollRect's cut, the nine-slice mapped shape), kept while unchanged so
    // the renderer's caches keyed by shape stay valid.
    struct MadeShape {
        std::shared_ptr<const ShapeDefinition> shape;
        uint64_t key = 0;
    };
    MadeShape backgroundShape, scrollShape, slicedShape;
    // Static and edit text: the picture the draw list last made for it.
    LaidOutText laidOutText;

    bool isClip() const { return sprite != nullptr; }

private:
    ObjectRegistry& registry_;
};

}  // namespace swf
