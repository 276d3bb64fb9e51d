#pragma once
// How far filters spread a layer beyond its content, so the renderer can size
// the layer before drawing into it.

#include <vector>

#include "swf/core/Filter.h"
#include "swf/render/effects/FilterScale.h"
#include "swf/render/effects/PixelBuffer.h"

namespace swf::effects {

// Filters after this many in one list are ignored: each may cost a full blur
// of the layer, and real movies use a handful.
constexpr size_t kMaxFiltersPerLayer = 16;

// Device pixels added on each side.
struct Spread {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool none() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    Spread& operator+=(const Spread& o) {
        left += o.left;
        top += o.top;
        right += o.right;
        bottom += o.bottom;
        return *this;
    }
    friend bool operator==(const Spread&, const Spread&) = default;
};

Spread filterSpread(const Filter& filter, FilterScale scale);
// Filters apply in order, each to the result of the one before: spreads add up.
// Every side is capped at kMaxLayerSide (the layer would be refused anyway).
Spread filterSpread(const std::vector<Filter>& filters, FilterScale scale);

// How far one pixel of content can influence pixels of the result, on each
// side: at least the spread, and also for filters that draw inside the
// object only (an inner glow sees the object's edge from that far).
Spread filterReach(const std::vector<Filter>& filters, FilterScale scale);
Spread singleFilterReach(const Filter& filter, FilterScale scale);

// `rect` grown by `spread` (sides capped so the result stays in int range).
PixelRect grow(const PixelRect& rect, const Spread& spread);

// The pixels whose effect through filters of this reach can land in `rect`:
// a pixel reaching `reach.right` to its right matters when it lies up to that
// far left of `rect`, so each side grows by the reach of the opposite side.
PixelRect reachingInto(const PixelRect& rect, const Spread& reach);

}  // namespace swf::effects
