#pragma once
// Date objects for other built-ins (SharedObject keeps dates as dates).

#include <optional>

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// The time of a Date object (ms since 1970 UTC, NaN for an invalid date); nothing for any other value.
std::optional<double> dateTimeOf(Value v);
// A new Date object holding `time` (clipped to the dates a Date can hold).
Object* newDateObject(Vm& vm, double time);

}  // namespace swf::avm1
