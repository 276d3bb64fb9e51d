#pragma once
// One decoder per video stream on screen, kept while it is drawn: the least
// recently drawn streams are dropped beyond a count and a pixel budget (each
// decoder holds its codec's reference pictures and its last picture).

#include <QImage>
#include <cstdint>
#include <list>
#include <memory>

#include "swf/media/VideoDecoder.h"

namespace swf {

class VideoCache {
public:
    explicit VideoCache(size_t maxStreams = 8, int64_t pixelBudget = 16ll * 1024 * 1024)
        : maxStreams_(maxStreams), pixelBudget_(pixelBudget) {}

    // The picture of `video` at frame `number` (null image when there is none).
    QImage frame(const std::shared_ptr<const VideoStreamDefinition>& video, uint32_t number);
    void clear() { decoders_.clear(); }
    size_t streams() const { return decoders_.size(); }

private:
    size_t maxStreams_;
    int64_t pixelBudget_;
    std::list<std::unique_ptr<VideoDecoder>> decoders_;  // most recently drawn first
};

}  // namespace swf
