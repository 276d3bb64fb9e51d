#pragma once
// The video files quorvi-render --video writes, told apart by their extension,
// and the encoders each one takes.

#include <optional>
#include <string>
#include <vector>

namespace quorvi {

enum class VideoContainer { Mp4, WebM, Matroska };

struct CodecPair {
    const char* video;  // an encoder name of libavcodec
    const char* audio;
};

// From the file name's extension (.mp4, .webm, .mkv; any case); nothing for others.
std::optional<VideoContainer> videoContainerFor(const std::string& path);

// libavformat's name of the container's muxer.
const char* muxerName(VideoContainer container);

// The pairs of encoders the container takes, in order of preference: H.264
// with AAC in MP4, VP9 with Opus in WebM, either in Matroska.
std::vector<CodecPair> codecChoices(VideoContainer container);

}  // namespace quorvi
