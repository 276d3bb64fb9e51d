#pragma once
// The main window's resize rule as a pure function: from the window's state
// and outer size (twips, single precision) to the list of changes to make, in
// order. Form_Resize applies the list.

#include <vector>

namespace app {

inline constexpr float kMinWindowWidth = 8175;   // twips, outer size
inline constexpr float kMinWindowHeight = 6540;
inline constexpr float kComponentHeightCut = 700;  // window height less this
inline constexpr float kLabelWidthCut = 120;       // panel width less this
inline constexpr int kLabelCount = 12;

enum class ResizeStep {
    SetWindowHeight,     // then stop: the resize event comes again
    SetWindowWidth,      // then stop: the resize event comes again
    SetComponentWidth,   // site Width
    SetComponentHeight,  // site Height
    SetPanelWidth,
    SetPanelHeight,
    SetLabelWidth,       // label `index`
};

struct ResizeAction {
    ResizeStep step;
    float twips;
    int index = 0;  // label index for SetLabelWidth
    bool operator==(const ResizeAction&) const = default;
};

struct WindowState {
    bool minimised = false;
    float outerWidth = 0;   // twips, frame included
    float outerHeight = 0;
    bool panelVisible = false;
};

std::vector<ResizeAction> resizeActions(const WindowState& state);

}  // namespace app
