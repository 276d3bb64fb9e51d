#pragma once
// Walks a tag stream (the movie's or a sprite's), dispatching each tag to its
// decoder and collecting the frames.

#include "swf/core/Timeline.h"
#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

struct TimelineResult {
    bool sawEnd = false;     // an End tag closed the stream
    bool stopped = false;    // decoding stopped early (item budget spent)
};

// Decodes tags until End or the end of the data. Inside a sprite only the
// tags a sprite may hold are used; others are ignored with a diagnostic.
TimelineResult decodeTimeline(DecodeContext& ctx, TagReader& tags, Timeline& timeline, bool insideSprite);

}  // namespace swf::format
