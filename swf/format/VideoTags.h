#pragma once
// DefineVideoStream and VideoFrame. Frames are added to their stream's
// definition while the file is decoded; finishVideoStreams() puts them in order.

#include "swf/format/DecodeContext.h"
#include "swf/format/TagReader.h"

namespace swf::format {

void decodeDefineVideoStream(DecodeContext& ctx, const RawTag& t);
void decodeVideoFrame(DecodeContext& ctx, const RawTag& t);
void finishVideoStreams(DecodeContext& ctx);

// Whether a coded picture can be decoded on its own, from its first bytes.
bool isVideoKeyFrame(VideoCodec codec, std::span<const uint8_t> data);

}  // namespace swf::format
