#pragma once
// Steps over a PlaceObject3 filter list. Filters are not drawn by this engine,
// but their sizes must be known to reach the fields that follow them.

#include "swf/format/ByteReader.h"

namespace swf::format {

// Reads the count byte and the filters. False for an unknown filter id or
// data cut short; the reader is then left at an unknown position.
bool skipFilterList(ByteReader& r);

}  // namespace swf::format
