#pragma once
// Decodes the pictures of one embedded video stream, in order: screen video
// with our own decoder, the other codecs with libavcodec. A jump back (or far
// ahead) decodes again from the last key frame before the target. The picture
// comes out as a premultiplied ARGB image of the stream's declared size.

#include <QImage>
#include <cstdint>
#include <memory>

#include "swf/core/Video.h"

namespace swf {

class VideoDecoder {
public:
    explicit VideoDecoder(std::shared_ptr<const VideoStreamDefinition> video);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool ok() const;
    // The picture for frame `number` (the last frame at or before it); a null
    // image before the first frame or when nothing could be decoded.
    QImage frameAt(uint32_t number);
    // Pictures decoded so far (for tests and benchmarks).
    uint64_t decodedCount() const;

    const VideoStreamDefinition& definition() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace swf
