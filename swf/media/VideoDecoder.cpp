#include "swf/media/VideoDecoder.h"

#include <algorithm>
#include <cstring>

#include "swf/media/ScreenVideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace swf {

namespace {

// The libavcodec decoder of a codec; none for screen video, which has its own.
AVCodecID codecFor(VideoCodec c) {
    switch (c) {
    case VideoCodec::SorensonH263: return AV_CODEC_ID_FLV1;
    case VideoCodec::Vp6: return AV_CODEC_ID_VP6F;
    case VideoCodec::Vp6Alpha: return AV_CODEC_ID_VP6A;
    case VideoCodec::ScreenVideo:
    case VideoCodec::ScreenVideo2: return AV_CODEC_ID_NONE;
    }
    return AV_CODEC_ID_NONE;
}

bool isScreenVideo(VideoCodec c) { return c == VideoCodec::ScreenVideo || c == VideoCodec::ScreenVideo2; }

// Pictures larger than this are not decoded (hostile sizes).
constexpr int kMaxSide = 4096;
// At most this many pictures are decoded to reach one target (a long run of
// non-key frames); beyond it the picture is shown from where decoding got to.
constexpr long kMaxCatchUp = 2000;
// swscale's vector code converts whole blocks of pixels (16 at a time here,
// 64 bytes of BGRA) and so writes past the end of a row narrower than that,
// and past the last row. Its output goes to a buffer from FFmpeg whose rows
// are padded to at least this many bytes, with spare rows below.
constexpr int kMinRowAlign = 64;

}  // namespace

struct VideoDecoder::Impl {
    std::shared_ptr<const VideoStreamDefinition> video;
    std::unique_ptr<media::ScreenVideoDecoder> screen;  // screen video, in place of libavcodec
    const AVCodec* codec = nullptr;
    AVCodecContext* ctx = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* bgra = nullptr;  // the converted picture, in swscale's padded buffer
    SwsContext* sws = nullptr;
    long decodedIndex = -1;  // index into video->frames of the picture in `image`
    QImage image;
    uint64_t decodes = 0;

    explicit Impl(std::shared_ptr<const VideoStreamDefinition> v) : video(std::move(v)) { open(); }
    ~Impl() { close(); }

    bool opened() const { return ctx || screen; }

    void open() {
        if (isScreenVideo(video->codec)) {
            // Only the declared area is ever shown: the decoder keeps no more of the picture.
            const QSize shown(std::min<int>(video->width, kMaxSide), std::min<int>(video->height, kMaxSide));
            screen = std::make_unique<media::ScreenVideoDecoder>(video->codec == VideoCodec::ScreenVideo2, shown);
            return;
        }
        const AVCodecID id = codecFor(video->codec);
        codec = avcodec_find_decoder(id);
        if (!codec) return;
        ctx = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        bgra = av_frame_alloc();
        if (!ctx || !packet || !frame || !bgra) return close();
        ctx->width = video->width;
        ctx->height = video->height;
        // Deblocking 1 turns the codec's loop filter off; 0 leaves it to the stream.
        if (video->deblocking == 1) ctx->skip_loop_filter = AVDISCARD_ALL;
        if (avcodec_open2(ctx, codec, nullptr) < 0) close();
    }

    void close() {
        screen.reset();
        avcodec_free_context(&ctx);
        av_packet_free(&packet);
        av_frame_free(&frame);
        av_frame_free(&bgra);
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
        if (screen) {
            screen->decode(data, video->frames[size_t(index)].keyFrame);
            return;
        }
        if (data.empty() || data.size() > INT32_MAX / 2 || av_new_packet(packet, int(data.size())) < 0) return;
        std::copy(data.begin(), data.end(), packet->data);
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
        if (!sws || !bgra) return;
        if (!bgra->data[0] || bgra->width != outW || bgra->height != outH) {
            av_frame_unref(bgra);
            bgra->format = AV_PIX_FMT_BGRA;
            bgra->width = outW;
            bgra->height = outH;
            if (av_frame_get_buffer(bgra, std::max(kMinRowAlign, int(av_cpu_max_align()))) < 0) {
                av_frame_unref(bgra);
                return;
            }
        }
        if (sws_scale(sws, frame->data, frame->linesize, 0, outH, bgra->data, bgra->linesize) != outH) return;
        // A read-only view of the padded rows: the conversion below copies them
        // into an image of the picture's own size.
        const bool hasAlpha = video->codec == VideoCodec::Vp6Alpha;
        const uchar* rowsBits = bgra->data[0];
        const QImage rows(rowsBits, outW, outH, bgra->linesize[0],
                          hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image = rows.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // The screen video picture at the declared size: cut to it, or padded with
    // transparent pixels where the coded picture does not reach (rather than
    // stretched by the renderer), at most kMaxSide a side.
    void convertScreen() {
        const QImage& coded = screen->picture();  // already cut to the declared size
        if (coded.isNull()) {
            image = QImage();
            return;
        }
        const int outW = std::min<int>(video->width ? video->width : coded.width(), kMaxSide);
        const int outH = std::min<int>(video->height ? video->height : coded.height(), kMaxSide);
        if (coded.size() == QSize(outW, outH)) {
            image = coded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            return;
        }
        QImage out(outW, outH, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull()) return;
        out.fill(Qt::transparent);
        const int w = std::min(outW, coded.width()), h = std::min(outH, coded.height());
        // Opaque RGB32 pixels are already premultiplied ARGB32.
        for (int y = 0; y < h; ++y) std::memcpy(out.scanLine(y), coded.constScanLine(y), size_t(w) * 4);
        image = std::move(out);
    }

    QImage frameAt(uint32_t number) {
        if (!opened()) return {};
        const long target = video->indexFor(number);
        if (target < 0) return {};
        if (target == decodedIndex) return image;
        long from = decodedIndex + 1;
        // Back in time, or key frames between here and there: start again from the last key frame.
        long key = target;
        while (key > 0 && !video->frames[size_t(key)].keyFrame) --key;
        if (target < decodedIndex || decodedIndex < 0 || key > decodedIndex) {
            if (decodedIndex >= 0 || key > 0) restart();
            if (!opened()) return {};
            from = key;
        }
        from = std::max(from, target - kMaxCatchUp);
        for (long i = from; i <= target; ++i) decodeOne(i);
        if (screen) convertScreen();
        decodedIndex = target;
        return image;
    }
};

VideoDecoder::VideoDecoder(std::shared_ptr<const VideoStreamDefinition> video)
    : impl_(std::make_unique<Impl>(std::move(video))) {}
VideoDecoder::~VideoDecoder() = default;
bool VideoDecoder::ok() const { return impl_->opened(); }
QImage VideoDecoder::frameAt(uint32_t number) { return impl_->frameAt(number); }
uint64_t VideoDecoder::decodedCount() const { return impl_->decodes; }
const VideoStreamDefinition& VideoDecoder::definition() const { return *impl_->video; }

}  // namespace swf
