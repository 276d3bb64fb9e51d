#pragma once
// ExportAssets: names under which characters can be attached by scripts.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

// Adds the tag's name -> character id pairs to the movie's exports. A name
// exported twice keeps its first character.
void decodeExportAssets(DecodeContext& ctx, const RawTag& t);

}  // namespace swf::format
