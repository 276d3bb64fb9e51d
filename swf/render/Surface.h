#pragma once
// Where the scan converter paints: a window of premultiplied pixels in device
// coordinates, a clip rectangle inside it, and an optional coverage mask that
// scales everything painted (masks, nested masks multiplied together).

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace swf {

// 8-bit coverage over a device rectangle; outside it the coverage is zero.
struct CoverageMask {
    QRect rect;
    std::vector<uint8_t> data;  // rect.width() bytes per row

    void reset(const QRect& area) {
        rect = area;
        data.assign(size_t(std::max(0, area.width())) * size_t(std::max(0, area.height())), 0);
    }
    uint8_t* row(int y) { return data.data() + size_t(y - rect.top()) * size_t(rect.width()); }
    const uint8_t* row(int y) const { return data.data() + size_t(y - rect.top()) * size_t(rect.width()); }
    int64_t bytes() const { return int64_t(data.size()); }
};

// The columns [begin, end) of a row that hold pixels; the rest of the row
// holds nothing defined.
struct RowExtent {
    int begin = 0, end = 0;
};

struct Surface {
    uint32_t* bits = nullptr;
    int stride = 0;   // in pixels
    QRect rect;       // device pixels the buffer holds
    QRect clip;       // device pixels that may change (inside rect)
    const CoverageMask* mask = nullptr;
    // When set (one per row of `rect`), the buffer was not cleared: each
    // row is transparent within its extent and undefined outside it, and
    // painters clear what they reach first (see reach()). Saves clearing
    // and measuring whole images of small shapes.
    RowExtent* extents = nullptr;

    uint32_t* row(int y) const { return bits + qsizetype(y - rect.top()) * stride - rect.left(); }

    // Before pixels [x, x + len) of row y are blended onto: with extents,
    // clears the part not reached before and widens the row's extent.
    void reach(int y, int x, int len) const {
        if (!extents || len <= 0) return;
        RowExtent& e = extents[y - rect.top()];
        uint32_t* r = row(y);
        if (e.begin >= e.end) {
            std::fill(r + x, r + x + len, 0u);
            e = {x, x + len};
            return;
        }
        if (x < e.begin) {
            std::fill(r + x, r + e.begin, 0u);
            e.begin = x;
        }
        if (x + len > e.end) {
            std::fill(r + e.end, r + x + len, 0u);
            e.end = x + len;
        }
    }
};

}  // namespace swf
