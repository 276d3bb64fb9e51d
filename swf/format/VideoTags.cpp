/*
 * Collects video streams and their frames. decodeDefineVideoStream registers each stream both as a
 * character and in ctx.videoStreams. decodeVideoFrame finds the stream by ID and appends frames to
 * that same definition while tags are read, marking key frames with isVideoKeyFrame and keeping
 * the running total in ctx.videoBytes under kMaxVideoBytes. finishVideoStreams must run after all
 * tags: it sorts each stream's frames by number, drops repeated numbers, forces the first frame to
 * be a key frame and clears the map.
 */
#include "swf/format/VideoTags.h"

#include <algorithm>
#include <memory>

#include "swf/format/ByteReader.h"
#include "swf/format/ScreenVideoPacket.h"

namespace swf::format {

namespace {
// A movie's coded video may not exceed this in total; later frames are dropped.
constexpr uint64_t kMaxVideoBytes = 512ull * 1024 * 1024;
}  // namespace

// For Sorenson, size code 0 adds 8-bit width and height (16 bits) and code 1 adds 16-bit ones (32
// bits); other codes add no bits before the picture type.
bool isVideoKeyFrame(VideoCodec codec, std::span<const uint8_t> data) {
    switch (codec) {
    case VideoCodec::SorensonH263: {
        // 17-bit start code, 5-bit version, 8-bit reference, 3-bit size code
        // (with 16 or 32 bits of custom size), then the 2-bit picture type (0 = intra).
        ByteReader r(data);
        // The 17-bit start code must read exactly 1; anything else is not a key frame.
        if (r.ub(17) != 1) return false;
        r.ub(5);
        r.ub(8);
        const uint32_t size = r.ub(3);
        if (size == 0) r.ub(16);
        else if (size == 1) r.ub(32);
        const uint32_t type = r.ub(2);
        // A header that is cut short counts as not a key frame.
        return !r.error() && type == 0;
    }
    case VideoCodec::Vp6:
        // For VP6, a clear top bit in the first byte marks an intra frame; empty data is not a key
        // frame.
        return !data.empty() && !(data[0] & 0x80);
    case VideoCodec::Vp6Alpha:
        // The same bit is tested in byte 3, after three leading bytes, so data of 3 bytes or fewer
        // is not a key frame.
        return data.size() > 3 && !(data[3] & 0x80);
    case VideoCodec::ScreenVideo:
    case VideoCodec::ScreenVideo2:
        return isScreenVideoKeyFrame(data, codec == VideoCodec::ScreenVideo2);
    }
    return false;
}

void decodeDefineVideoStream(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    auto video = std::make_shared<VideoStreamDefinition>();
    video->id = r.u16();
    video->declaredFrameCount = r.u16();
    video->width = r.u16();
    video->height = r.u16();
    const uint8_t flags = r.u8();
    const uint8_t codec = r.u8();
    if (r.error()) {
        ctx.warn("DefineVideoStream cut short; skipped");
        return;
    }
    // Bits 1-3 of the flags are the deblocking value and bit 0 is smoothing.
    video->deblocking = (flags >> 1) & 7;
    video->smoothing = flags & 1;
    // Only codes 2-6 are accepted. Otherwise the stream is neither stored nor defined, so its
    // VideoFrame tags are skipped as undefined.
    if (codec < 2 || codec > 6) {
        ctx.warn("video " + std::to_string(video->id) + " has an unknown codec; it is not shown");
        return;
    }
    video->codec = static_cast<VideoCodec>(codec);
    // The map and the defined character share one definition object, so frames appended later
    // through the map reach the defined character.
    ctx.videoStreams[video->id] = video;
    ctx.define(std::move(video));
}

void decodeVideoFrame(DecodeContext& ctx, const RawTag& t) {
    ByteReader r(t.body);
    const uint16_t streamId = r.u16();
    VideoFrameData frame;
    frame.number = r.u16();
    if (r.error()) {
        ctx.warn("VideoFrame cut short; skipped");
        return;
    }
    auto it = ctx.videoStreams.find(streamId);
    if (it == ctx.videoStreams.end()) {
        ctx.warn("VideoFrame for an undefined video stream; skipped");
        return;
    }
    const auto data = r.rest();
    // The cap is checked before adding. For example, with 511 MiB stored, a 2 MiB frame is dropped
    // while a later, smaller frame can still fit.
    if (ctx.videoBytes + data.size() > kMaxVideoBytes) {
        ctx.warn("too much video data; frame dropped");
        return;
    }
    // videoBytes grows only for frames that pass both the cap and the budget.
    if (!ctx.charge(1)) return;
    ctx.videoBytes += data.size();
    VideoStreamDefinition& video = *it->second;
    // The first frame to arrive for a stream is marked key whatever its bytes.
    frame.keyFrame = video.frames.empty() || isVideoKeyFrame(video.codec, data);
    frame.data.assign(data.begin(), data.end());
    video.frames.push_back(std::move(frame));
}

void finishVideoStreams(DecodeContext& ctx) {
    for (auto& [id, video] : ctx.videoStreams) {
        auto& frames = video->frames;
        // The stable sort keeps arrival order among equal numbers, so the unique step below keeps
        // the earliest arrival.
        std::stable_sort(frames.begin(), frames.end(),
                         [](const VideoFrameData& a, const VideoFrameData& b) { return a.number < b.number; });
        // A repeated number keeps its first picture.
        frames.erase(std::unique(frames.begin(), frames.end(),
                                 [](const VideoFrameData& a, const VideoFrameData& b) { return a.number == b.number; }),
                     frames.end());
        // After sorting, the first frame is forced to be a key frame because playback starts from
        // it.
        if (!frames.empty()) frames.front().keyFrame = true;
    }
    // Once the map is cleared, any later VideoFrame finds no stream and is skipped.
    ctx.videoStreams.clear();
}

}  // namespace swf::format
