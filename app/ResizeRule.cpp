#include "app/ResizeRule.h"

namespace app {

std::vector<ResizeAction> resizeActions(const WindowState& state) {
    if (state.minimised) return {};
    // A change of the window's size raises the resize event again; that run
    // does the layout. The height is mended before the width.
    if (state.outerHeight < kMinWindowHeight) return {{ResizeStep::SetWindowHeight, kMinWindowHeight}};
    if (state.outerWidth < kMinWindowWidth) return {{ResizeStep::SetWindowWidth, kMinWindowWidth}};

    std::vector<ResizeAction> actions{
        {ResizeStep::SetComponentWidth, state.outerWidth},
        {ResizeStep::SetComponentHeight, state.outerHeight - kComponentHeightCut},
    };
    if (!state.panelVisible) return actions;

    actions.push_back({ResizeStep::SetPanelWidth, state.outerWidth});
    actions.push_back({ResizeStep::SetPanelHeight, state.outerHeight});
    for (int index = 0; index < kLabelCount; ++index)
        actions.push_back({ResizeStep::SetLabelWidth, state.outerWidth - kLabelWidthCut, index});
    return actions;
}

}  // namespace app
