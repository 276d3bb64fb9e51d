#pragma once
// Where the scan converter paints: a window of premultiplied pixels in device
// coordinates, a clip rectangle inside it, and an optional coverage mask that
// scales everything painted (masks, nested masks multiplied together).

#include <QRect>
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

struct Surface {
    uint32_t* bits = nullptr;
    int stride = 0;   // in pixels
    QRect rect;       // device pixels the buffer holds
    QRect clip;       // device pixels that may change (inside rect)
    const CoverageMask* mask = nullptr;

    uint32_t* row(int y) const { return bits + qsizetype(y - rect.top()) * stride - rect.left(); }
};

}  // namespace swf
