#pragma once
// The filter classes (global, by their class names, all sharing BitmapFilter's
// prototype), and the conversions between their instances and the display list's
// filters.

#include <optional>

#include "swf/core/Filter.h"
#include "swf/avm1/Vm.h"

namespace swf::avm1 {


// The filter an instance of one of the classes describes; nothing for other values.
std::optional<Filter> filterFromObject(Vm& vm, Value v);
// A new instance of the class of `filter`, describing it.
Value objectFromFilter(Vm& vm, const Filter& filter);

}  // namespace swf::avm1
