#pragma once
#include <string>

#include "swf/core/Movie.h"

namespace quorvi {

// One JSON object describing a loaded movie (the --info output).
std::string movieInfoJson(const swf::Movie& movie);

}  // namespace quorvi
