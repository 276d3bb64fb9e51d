// The order Tab visits focusable objects in.

#include <gtest/gtest.h>

#include "swf/playback/Focusable.h"

namespace swf {
namespace {

// Each object is a 100-unit square with its top-left corner at (x, y), and tabIndex stays empty
// unless it is given.
Focusable at(int32_t x, int32_t y, std::optional<int> tabIndex = {}) {
    Focusable f;
    f.stageBounds = {x, x + 100, y, y + 100};
    f.tabIndex = tabIndex;
    return f;
}

TEST(TabOrderTest, TabIndexFirstElseTopToBottomThenLeftToRight) {
    struct Case {
        const char* name;
        std::vector<Focusable> objects;
        std::vector<size_t> order;
    } cases[] = {
        {"rows, then columns", {at(500, 500), at(900, 0), at(0, 0), at(0, 500)}, {2, 1, 3, 0}},
        {"tabIndex rules and leaves out the rest", {at(0, 0), at(0, 100, 2), at(0, 200, 1)}, {2, 1}},
        {"equal tabIndex keeps list order", {at(0, 0, 5), at(0, 0, 5), at(0, 0, -1)}, {2, 0, 1}},
        {"nothing to visit", {}, {}},
    };
    // Orders are indices into objects. In the first case, (0,0) and (900,0) form the top row, then
    // (0,500) and (500,500), giving 2, 1, 3, 0.
    for (const Case& c : cases) EXPECT_EQ(tabOrder(c.objects), c.order) << c.name;
}

}  // namespace
}  // namespace swf
