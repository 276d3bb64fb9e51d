#pragma once
// Tags that act on the current frame: PlaceObject 1/2/3, RemoveObject 1/2,
// FrameLabel, DoAction, DoInitAction, StartSound, SoundStreamHead/Block.

#include "swf/core/Timeline.h"
#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

// version 1, 2 or 3; appends a PlaceCommand to `frame` unless the tag is unusable.
void decodePlaceObject(DecodeContext& ctx, const RawTag& t, int version, Frame& frame);
void decodeRemoveObject(DecodeContext& ctx, const RawTag& t, int version, Frame& frame);
void decodeFrameLabel(DecodeContext& ctx, const RawTag& t, Frame& frame);
void decodeDoAction(DecodeContext& ctx, const RawTag& t, Frame& frame);
void decodeDoInitAction(DecodeContext& ctx, const RawTag& t, Frame& frame);
void decodeStartSound(DecodeContext& ctx, const RawTag& t, Frame& frame);
void decodeSoundStreamHead(DecodeContext& ctx, const RawTag& t, Timeline& timeline);
void decodeSoundStreamBlock(DecodeContext& ctx, const RawTag& t, Frame& frame);

}  // namespace swf::format
