#pragma once
// Embedded video: DefineVideoStream and the VideoFrame tags that follow it.

#include <cstdint>
#include <vector>

namespace swf {

enum class VideoCodec : uint8_t {
    SorensonH263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideo2 = 6,
};

struct VideoFrameData {
    uint16_t number = 0;        // frame number in the stream (a placement's ratio selects it)
    bool keyFrame = false;      // decodable without the frames before it
    std::vector<uint8_t> data;  // one coded picture
};

struct VideoStreamDefinition {
    uint16_t id = 0;
    uint16_t declaredFrameCount = 0;
    uint16_t width = 0, height = 0;  // pixels; the character is width x height pixels in size
    uint8_t deblocking = 0;          // 0: as the stream says, 1: off, 2+: on
    bool smoothing = false;
    VideoCodec codec = VideoCodec::SorensonH263;
    // Frames in file order, sorted by number once decoding ends.
    std::vector<VideoFrameData> frames;

    // Index into `frames` of the frame shown for `number` (the last one at or
    // before it), or -1 when none.
    long indexFor(uint32_t number) const {
        long lo = 0, hi = static_cast<long>(frames.size()) - 1, found = -1;
        while (lo <= hi) {
            const long mid = (lo + hi) / 2;
            if (frames[mid].number <= number) { found = mid; lo = mid + 1; }
            else hi = mid - 1;
        }
        return found;
    }
};

}  // namespace swf
