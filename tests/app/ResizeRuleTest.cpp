/*
 * Table test for app::resizeActions, which turns a window state (minimised flag, outer width and
 * height in twips, panel shown) into an ordered list of resize steps. A minimised window gets
 * none; a window below 6540 twips high gets only a height step, and this is checked before the
 * width; one below 8175 wide gets only a width step. Otherwise the component takes the full width
 * and the height less 700, and a shown panel also takes the full size with each of the twelve
 * labels 120 twips narrower.
 */
#include <gtest/gtest.h>

#include "app/ResizeRule.h"

#include <ostream>

namespace app {
// gtest finds this PrintTo in namespace app by argument lookup and uses it for actions in failure
// messages; names is indexed by the step's enum value, so its order follows ResizeStep's order.
void PrintTo(const ResizeAction& action, std::ostream* out) {
    static const char* const names[] = {"WindowHeight", "WindowWidth", "ComponentWidth", "ComponentHeight",
                                        "PanelWidth",   "PanelHeight", "LabelWidth"};
    *out << names[static_cast<int>(action.step)] << "(" << action.twips;
    // Only label steps carry a meaningful index.
    if (action.step == ResizeStep::SetLabelWidth) *out << ", label " << action.index;
    *out << ")";
}
}  // namespace app

namespace {

using app::ResizeAction;
using app::ResizeStep;
using Actions = std::vector<ResizeAction>;

// The component steps come first, width before height.
Actions component(float width, float height) {
    return {{ResizeStep::SetComponentWidth, width}, {ResizeStep::SetComponentHeight, height}};
}

// height is the window's: the component gets height - 700, so 6540 gives 5840; the panel steps
// follow, then one label step for each label from 0 to 11 in order.
Actions componentAndPanel(float width, float height, float labelWidth) {
    Actions actions = component(width, height - 700);
    actions.push_back({ResizeStep::SetPanelWidth, width});
    actions.push_back({ResizeStep::SetPanelHeight, height});
    for (int i = 0; i < 12; ++i) actions.push_back({ResizeStep::SetLabelWidth, labelWidth, i});
    return actions;
}

struct Case {
    const char* name;
    app::WindowState state;
    Actions expected;
};

TEST(ResizeRule, Cases) {
    const Case cases[] = {
        {"minimised: nothing", {true, 1000, 1000, true}, {}},
        {"minimised at a normal size: nothing", {true, 9000, 7000, false}, {}},
        {"bottom edge dragged to 6000: height back to 6540", {false, 8175, 6000, true},
         {{ResizeStep::SetWindowHeight, 6540}}},
        {"height 6539: mended", {false, 9000, 6539, false}, {{ResizeStep::SetWindowHeight, 6540}}},
        {"too low and too narrow: height first", {false, 5000, 4000, true}, {{ResizeStep::SetWindowHeight, 6540}}},
        {"too narrow only: width", {false, 8000, 6540, true}, {{ResizeStep::SetWindowWidth, 8175}}},
        {"width 8174: mended", {false, 8174, 9000, false}, {{ResizeStep::SetWindowWidth, 8175}}},
        {"exactly the minimum, panel shown", {false, 8175, 6540, true}, componentAndPanel(8175, 6540, 8055)},
        {"exactly the minimum, panel hidden", {false, 8175, 6540, false}, component(8175, 5840)},
        {"1500 wider with the panel: everything 1500 wider", {false, 9675, 6540, true},
         componentAndPanel(9675, 6540, 9555)},
        {"maximised, after a movie was opened", {false, 19200, 15360, false}, component(19200, 14660)},
        {"maximised with the panel", {false, 19200, 15360, true}, componentAndPanel(19200, 15360, 19080)},
    };
    // Each case's name is printed when it fails.
    for (const Case& c : cases) EXPECT_EQ(app::resizeActions(c.state), c.expected) << c.name;
}

}  // namespace
