#pragma once
// Reads the FILTERLIST of PlaceObject3 and of button records into values.

#include <string>
#include <vector>

#include "swf/core/Filter.h"
#include "swf/format/ByteReader.h"

namespace swf::format {

struct FilterListResult {
    std::vector<Filter> filters;
    // False for an unknown filter id or data cut short: the reader is then at an
    // unknown position and the fields after the list cannot be trusted.
    bool readable = true;
    // Filters dropped or trimmed (oversized convolution matrix, too many gradient colours).
    std::vector<std::string> warnings;
};

// Reads the count byte and the filters. Values are clamped to the ranges the
// filter descriptions give (blur and strength 0..255, at most kMaxFilterPasses passes,
// non-finite floats made neutral).
FilterListResult readFilterList(ByteReader& r);

}  // namespace swf::format
