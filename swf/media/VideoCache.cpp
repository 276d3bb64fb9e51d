#include "swf/media/VideoCache.h"

namespace swf {

namespace {
// Reference pictures and the output: a few pictures per stream.
int64_t pixelsOf(const VideoStreamDefinition& v) { return int64_t(v.width) * v.height * 4; }
}  // namespace

QImage VideoCache::frame(const std::shared_ptr<const VideoStreamDefinition>& video, uint32_t number) {
    if (!video) return {};
    auto it = decoders_.begin();
    while (it != decoders_.end() && &(*it)->definition() != video.get()) ++it;
    if (it == decoders_.end()) {
        decoders_.push_front(std::make_unique<VideoDecoder>(video));
        // Drop the least recently drawn beyond the limits; the new one always stays.
        int64_t pixels = 0;
        size_t kept = 0;
        for (auto d = decoders_.begin(); d != decoders_.end();) {
            pixels += pixelsOf((*d)->definition());
            if (kept > 0 && (kept >= maxStreams_ || pixels > pixelBudget_)) {
                d = decoders_.erase(d);
                continue;
            }
            ++kept;
            ++d;
        }
    } else if (it != decoders_.begin()) {
        decoders_.splice(decoders_.begin(), decoders_, it);
    }
    return decoders_.front()->frameAt(number);
}

}  // namespace swf
