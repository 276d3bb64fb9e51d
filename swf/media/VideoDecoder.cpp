#include "swf/media/VideoDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace swf {

namespace {

AVCodecID codecFor(VideoCodec c) {
    switch (c) {
    case VideoCodec::SorensonH263: return AV_CODEC_ID_FLV1;
    case VideoCodec::ScreenVideo: return AV_CODEC_ID_FLASHSV;
    case VideoCodec::Vp6: return AV_CODEC_ID_VP6F;
    case VideoCodec::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoCodec::ScreenVideo2: return AV_CODEC_ID_FLASHSV2;
    }
    return AV_CODEC_ID_NONE;
}

// Pictures larger than this are not decoded (hostile sizes).
constexpr int kMaxSide = 4096;
// At most this many pictures are decoded to reach one target (a long run of
// non-key frames); beyond it the picture is shown from where decoding got to.
constexpr long kMaxCatchUp = 2000;

}  // namespace

struct VideoDecoder::Impl {
    std::shared_ptr<const VideoStreamDefinition> video;
    const AVCodec* codec = nullptr;
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* sws = nullptr;
    long decodedIndex = -1;  // index into video->frames of the picture in `image`
    QImage image;
    uint64_t decodes = 0;

    explicit Impl(std::shared_ptr<const VideoStreamDefinition> v) : video(std::move(v)) { open(); }
    ~Impl() { close(); }

    void open() {
        const AVCodecID id = codecFor(video->codec);
        codec = avcodec_find_decoder(id);
        if (!codec) return;
        ctx = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!ctx || !packet || !frame) return close();
        ctx->width = video->width;
        ctx->height = video->height;
        // Deblocking 1 turns the codec's loop filter off; 0 leaves it to the stream.
        if (video->deblocking == 1) ctx->skip_loop_filter = AVDISCARD_ALL;
        if (avcodec_open2(ctx, codec, nullptr) < 0) close();
    }

    void close() {
        avcodec_free_context(&ctx);
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(sws);
        sws = nullptr;
    }

    void restart() {
        close();
        open();
        decodedIndex = -1;
    }

    // Sends one coded picture; keeps the decoded picture when one comes out.
    void decodeOne(long index) {
        const auto& data = video->frames[size_t(index)].data;
        ++decodes;
        if (data.empty() || data.size() > INT32_MAX / 2 || av_new_packet(packet, int(data.size())) < 0) return;
        std::copy(data.begin(), data.end(), packet->data);
        // Screen video 2 keeps the last key frame as the reference of later blocks.
        if (video->frames[size_t(index)].keyFrame) packet->flags |= AV_PKT_FLAG_KEY;
        const int sent = avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) return;
        while (avcodec_receive_frame(ctx, frame) == 0) {
            convert();
            av_frame_unref(frame);
        }
    }

    void convert() {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return;
        // The stream's declared size wins over the coded size (VP6 codes whole macroblocks).
        const int outW = std::clamp<int>(video->width ? video->width : w, 1, w);
        const int outH = std::clamp<int>(video->height ? video->height : h, 1, h);
        sws = sws_getCachedContext(sws, outW, outH, AVPixelFormat(frame->format), outW, outH, AV_PIX_FMT_BGRA,
                                   SWS_POINT, nullptr, nullptr, nullptr);
        if (!sws) return;
        QImage out(outW, outH, QImage::Format_ARGB32);
        if (out.isNull()) return;
        uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
        int dstStride[4] = {int(out.bytesPerLine()), 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, outH, dst, dstStride);
        const bool hasAlpha = video->codec == VideoCodec::Vp6Alpha;
        image = hasAlpha ? out.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                         : out.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    QImage frameAt(uint32_t number) {
        if (!ctx) return {};
        const long target = video->indexFor(number);
        if (target < 0) return {};
        if (target == decodedIndex) return image;
        long from = decodedIndex + 1;
        // Back in time, or key frames between here and there: start again from the last key frame.
        long key = target;
        while (key > 0 && !video->frames[size_t(key)].keyFrame) --key;
        if (target < decodedIndex || decodedIndex < 0 || key > decodedIndex) {
            if (decodedIndex >= 0 || key > 0) restart();
            if (!ctx) return {};
            from = key;
        }
        from = std::max(from, target - kMaxCatchUp);
        for (long i = from; i <= target; ++i) decodeOne(i);
        decodedIndex = target;
        return image;
    }
};

VideoDecoder::VideoDecoder(std::shared_ptr<const VideoStreamDefinition> video)
    : impl_(std::make_unique<Impl>(std::move(video))) {}
VideoDecoder::~VideoDecoder() = default;
bool VideoDecoder::ok() const { return impl_->ctx != nullptr; }
QImage VideoDecoder::frameAt(uint32_t number) { return impl_->frameAt(number); }
uint64_t VideoDecoder::decodedCount() const { return impl_->decodes; }
const VideoStreamDefinition& VideoDecoder::definition() const { return *impl_->video; }

}  // namespace swf
