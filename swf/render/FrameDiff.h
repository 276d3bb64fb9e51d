#pragma once
// What changed between two frames: each drawn item is summed up by what it
// shows (content, matrix, colour transform) and where it lands; the items of
// the new frame are matched in order against the old one, and the device
// areas of everything unmatched (old and new places) must be drawn again.

#include <QRect>
#include <cstdint>
#include <vector>

#include "swf/core/Geometry.h"

namespace swf {

struct ItemStamp {
    uint8_t kind = 0;
    const void* content = nullptr;  // shape, text or field definition
    uint64_t extra = 0;             // what else the picture depends on (bitmaps, field text)
    Matrix matrix;
    ColorTransform cx;
    QRect box;                      // device pixels it may touch
    friend bool operator==(const ItemStamp& a, const ItemStamp& b) {
        return a.kind == b.kind && a.content == b.content && a.extra == b.extra && a.matrix == b.matrix &&
               a.cx == b.cx;
    }
};

// Rectangles (within `bounds`) whose pixels may differ between the frames
// `before` and `after`, merged into a few. Items are matched in order (an
// item may be skipped on either side), so a pixel outside the result is
// covered by the same items in the same order in both frames.
std::vector<QRect> changedAreas(const std::vector<ItemStamp>& before, const std::vector<ItemStamp>& after,
                                const QRect& bounds);

// Merges overlapping or nearby rectangles until at most `maxCount` remain.
std::vector<QRect> mergeRects(std::vector<QRect> rects, size_t maxCount);

}  // namespace swf
