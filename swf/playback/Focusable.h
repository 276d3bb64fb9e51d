#pragma once
// What keyboard focus can land on, as the stages that own such objects
// report it: input text fields, buttons, and clips that act as buttons.
// Tab visits them in tabOrder().

#include <functional>
#include <optional>
#include <vector>

#include "swf/core/Geometry.h"
#include "swf/timeline/ObjectHandle.h"

namespace swf {

struct Focusable {
    enum class Kind : uint8_t { TextField, Button, Clip };
    ObjectHandle handle;
    Kind kind = Kind::Clip;
    Rect stageBounds;              // twips
    std::optional<int> tabIndex;   // set by scripts
    // Enter or Space on the focused object (buttons and clips): press and release.
    std::function<void()> press;
};

// Indices into `objects` in the order Tab visits them. When any object has
// a tabIndex, only those with one take part, by tabIndex (ties in list
// order); otherwise every object does, top to bottom, then left to right.
std::vector<size_t> tabOrder(const std::vector<Focusable>& objects);

}  // namespace swf
