/*
 * Orders the focusable objects for Tab and returns indices into the list rather than copies.
 */
#include "swf/playback/Focusable.h"

#include <algorithm>

namespace swf {

std::vector<size_t> tabOrder(const std::vector<Focusable>& objects) {
    std::vector<size_t> order;
    const bool byIndex = std::any_of(objects.begin(), objects.end(),
                                     [](const Focusable& f) { return f.tabIndex.has_value(); });
    for (size_t i = 0; i < objects.size(); ++i)
        if (!byIndex || objects[i].tabIndex) order.push_back(i);
    // stable_sort keeps list order for equal tabIndex values and for objects that share a top-left
    // corner.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Focusable& fa = objects[a];
        const Focusable& fb = objects[b];
        if (byIndex) return *fa.tabIndex < *fb.tabIndex;
        if (fa.stageBounds.yMin != fb.stageBounds.yMin) return fa.stageBounds.yMin < fb.stageBounds.yMin;
        return fa.stageBounds.xMin < fb.stageBounds.xMin;
    });
    return order;
}

}  // namespace swf
