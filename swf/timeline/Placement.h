#pragma once
// What a timeline says about one depth of its display list, and how a
// PlaceObject command changes it. Shared by live playback and by the
// rebuilds of gotoFrame and looping, so both follow the same rules.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "swf/core/Movie.h"

namespace swf {

struct Placement {
    uint16_t characterId = 0;
    // Frame (of the owning timeline) in which this character was placed at this
    // depth. Together with characterId it is the object's identity: after a
    // rebuild, a live object with the same identity is the same object.
    uint32_t placedFrame = 0;
    Matrix matrix;
    ColorTransform colorTransform;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;  // 0: not a mask
    bool visible = true;
    BlendMode blendMode = BlendMode::Normal;
    std::vector<Filter> filters;
    bool cacheAsBitmap = false;
    std::optional<Rgba> opaqueBackground;  // drawn opaque below the object, over its bounds
    std::string name;
    // Raw clip action records of the PlaceObject that made the object (owned by the movie).
    const std::vector<uint8_t>* clipActions = nullptr;

    bool sameIdentity(const Placement& o) const {
        return characterId == o.characterId && placedFrame == o.placedFrame;
    }
    friend bool operator==(const Placement&, const Placement&) = default;
};

using PlacementMap = std::map<uint16_t, Placement>;

enum class PlaceEffect : uint8_t {
    Ignore,  // nothing changes (missing character, move of an empty depth, ...)
    Update,  // same object, new properties
    Create,  // a new object replaces whatever was at the depth
};

// True for dictionary entries that can sit on a display list.
bool isPlaceable(const Character& character);

// Applies `cmd` in frame `frame` to the placement at its depth (`existing` is
// null when the depth is empty) and writes the resulting placement to `result`.
PlaceEffect resolvePlace(const Movie& movie, const PlaceCommand& cmd, const Placement* existing,
                         uint32_t frame, Placement& result);

// Applies the place and remove commands of one frame to a placement map.
void applyFrameToPlacements(const Movie& movie, const Frame& frame, uint32_t frameIndex,
                            PlacementMap& placements);

}  // namespace swf
