#include "swf/render/FrameDiff.h"

#include <algorithm>

namespace swf {
namespace {

// How far ahead on either side a match is looked for before an item counts as changed.
constexpr size_t kLookahead = 16;
// More changed rectangles than this are merged into fewer, larger ones.
constexpr size_t kMaxAreas = 8;

int64_t area(const QRect& r) { return r.isEmpty() ? 0 : int64_t(r.width()) * r.height(); }

}  // namespace

std::vector<QRect> mergeRects(std::vector<QRect> rects, size_t maxCount) {
    std::erase_if(rects, [](const QRect& r) { return r.isEmpty(); });
    if (rects.size() > 256) {  // many small changes: one box around them all
        QRect all;
        for (const QRect& r : rects) all |= r;
        return {all};
    }
    // Join any two whose union costs little more than the two apart; then,
    // while there are too many, the pair whose union wastes the least.
    bool merged = true;
    while (merged || rects.size() > maxCount) {
        merged = false;
        size_t bi = 0, bj = 0;
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const QRect u = rects[i] | rects[j];
                const int64_t waste = area(u) - area(rects[i]) - area(rects[j]) + area(rects[i] & rects[j]);
                if (rects[i].intersects(rects[j]) || waste <= 0) {
                    rects[i] = u;
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
                if (waste < best) {
                    best = waste;
                    bi = i;
                    bj = j;
                }
            }
        if (!merged && rects.size() > maxCount) {
            rects[bi] |= rects[bj];
            rects.erase(rects.begin() + std::ptrdiff_t(bj));
            merged = true;
        }
    }
    return rects;
}

std::vector<QRect> changedAreas(const std::vector<ItemStamp>& before, const std::vector<ItemStamp>& after,
                                const QRect& bounds) {
    std::vector<QRect> changed;
    size_t i = 0, j = 0;
    while (i < before.size() || j < after.size()) {
        if (i < before.size() && j < after.size() && before[i] == after[j]) {
            if (before[i].box != after[j].box) {  // same item, but the view moved it
                changed.push_back(before[i].box);
                changed.push_back(after[j].box);
            }
            ++i;
            ++j;
            continue;
        }
        // Look a little ahead on both sides for the nearest resynchronisation.
        size_t skipOld = SIZE_MAX, skipNew = SIZE_MAX;
        for (size_t k = 1; k <= kLookahead && skipOld == SIZE_MAX && skipNew == SIZE_MAX; ++k) {
            if (j < after.size() && i + k < before.size() && before[i + k] == after[j]) skipOld = k;
            else if (i < before.size() && j + k < after.size() && before[i] == after[j + k]) skipNew = k;
        }
        if (skipOld != SIZE_MAX) {
            for (size_t k = 0; k < skipOld; ++k) changed.push_back(before[i + k].box);
            i += skipOld;
        } else if (skipNew != SIZE_MAX) {
            for (size_t k = 0; k < skipNew; ++k) changed.push_back(after[j + k].box);
            j += skipNew;
        } else {
            if (i < before.size()) changed.push_back(before[i++].box);
            if (j < after.size()) changed.push_back(after[j++].box);
        }
    }
    for (QRect& r : changed) r &= bounds;
    return mergeRects(std::move(changed), kMaxAreas);
}

}  // namespace swf
