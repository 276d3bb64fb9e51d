#pragma once
// Encodes pictures and sound into one video file with libavcodec, muxed by
// libavformat: the back end of quorvi-render --video.

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/render/VideoContainer.h"

namespace quorvi {

enum class EncodeQuality { Low, Medium, High };

struct VideoEncoderSettings {
    std::string path;  // the file written; the container, not the name, sets the format
    VideoContainer container = VideoContainer::Mp4;
    int width = 0, height = 0;  // even: the pictures are stored as 4:2:0
    double frameRate = 12;
    EncodeQuality quality = EncodeQuality::High;
};

// Why a file could not be made, and the exit status that says so.
struct EncodeFailure {
    int exitStatus = 2;
    std::string message;
};

class VideoEncoder {
public:
    // Finds the encoders and opens the file. A failure leaves no file behind.
    static std::unique_ptr<VideoEncoder> open(const VideoEncoderSettings& settings, EncodeFailure& failure);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // The picture of frame `index` (counted from 0 at the frame rate): an opaque
    // ARGB32 image of the settings' size.
    bool addPicture(const QImage& image, int64_t index, std::string& error);
    // 44.1 kHz interleaved stereo samples (the mixer's output), following on
    // from the last call; sound starts at time 0 as the pictures do.
    bool addSound(const int16_t* samples, size_t frames, std::string& error);
    // Flushes the encoders and closes the file, which is then complete.
    bool finish(std::string& error);

    std::string codecNames() const;  // "libx264 + aac"

private:
    VideoEncoder();
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace quorvi
