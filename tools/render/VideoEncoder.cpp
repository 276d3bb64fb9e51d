/*
 * Turns a series of ARGB pictures and interleaved 16-bit mixer samples into one muxed video file
 * using FFmpeg's libraries. open picks the first encoder pair this build has for the container. It
 * sets up both encoder contexts, two streams, a picture converter, a resampler and a sample queue
 * in the private State, then writes the header. addPicture converts and encodes one frame per
 * call; addSound resamples into the queue and encodes only whole encoder frames. finish drains the
 * resampler and the queue, flushes both encoders and writes the trailer; a State destroyed before
 * finish succeeds deletes the file it opened.
 */
#include "tools/render/VideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "swf/sound/Mixer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace quorvi {

namespace {

// Turns a libav error status into text for the messages below.
std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool isVp9(const AVCodec* codec) { return codec->id == AV_CODEC_ID_VP9; }

// Constant quality for the picture: x264's and libvpx's CRF scales differ.
int crfFor(const AVCodec* codec, EncodeQuality q) {
    // Lower numbers give higher quality on both scales: Medium gives 34 for VP9 and 23 for x264.
    if (isVp9(codec)) return q == EncodeQuality::Low ? 42 : q == EncodeQuality::Medium ? 34 : 26;
    return q == EncodeQuality::Low ? 30 : q == EncodeQuality::Medium ? 23 : 18;
}

int64_t audioBitRateFor(const AVCodec* codec, EncodeQuality q) {
    // Opus gets the smaller bit rates: Medium is 96 kb/s for Opus and 128 kb/s for any other
    // encoder.
    if (codec->id == AV_CODEC_ID_OPUS) return q == EncodeQuality::Low ? 64000 : q == EncodeQuality::Medium ? 96000 : 128000;
    return q == EncodeQuality::Low ? 96000 : q == EncodeQuality::Medium ? 128000 : 192000;
}

// The mixer's rate where the encoder takes it (AAC); Opus only takes 48 kHz
// and its divisors, so the sound is resampled there.
int sampleRateFor(const AVCodec* codec) {
    const int* rates = codec->supported_samplerates;
    // A null list means the encoder names no rates, so the mixer's rate is used unchanged.
    if (!rates) return swf::kMixRate;
    // Prefers the mixer's rate, then 48000, then the first listed rate. For a list of 96000,
    // 48000, 24000 that lacks the mixer's rate, best becomes 96000 on the first entry and 48000 on
    // the second, and 48000 is returned.
    int best = 0;
    for (const int* r = rates; *r; ++r) {
        if (*r == swf::kMixRate) return *r;
        if (*r == 48000) best = 48000;
        if (!best) best = *r;
    }
    return best ? best : swf::kMixRate;
}

AVSampleFormat sampleFormatFor(const AVCodec* codec) {
    // The resampler converts into whatever format this returns.
    return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
}

// Frame rates are 8.8 fixed point in the file: an exact fraction.
AVRational frameRateFraction(double rate) {
    // Denominators are capped at 65536, and a zero or negative rate falls back to 12 fps.
    AVRational r = av_d2q(rate, 1 << 16);
    return r.num > 0 && r.den > 0 ? r : AVRational{12, 1};
}

}  // namespace

// Owns every libav object of one output. Each pointer starts null, so the destructor frees
// whatever open had made before a failure.
struct VideoEncoder::State {
    std::string path;
    AVFormatContext* format = nullptr;
    const AVCodec* videoCodec = nullptr;
    const AVCodec* audioCodec = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* toYuv = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    int soundFrameSize = 1024;  // samples the audio encoder takes at once
    // Next audio pts, counted in samples because the audio time base is 1 / sample rate.
    int64_t soundPts = 0;
    // Set once avio_open succeeds; while `finished` is still false, the destructor deletes the
    // file.
    bool fileOpen = false;
    bool finished = false;

    ~State() {
        if (fileOpen) {
            // The I/O context is closed before the format context is freed, and only then is an
            // unfinished file removed.
            avio_closep(&format->pb);
            if (!finished) std::remove(path.c_str());
        }
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_audio_fifo_free(fifo);
        swr_free(&resampler);
        sws_freeContext(toYuv);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_free_context(format);
    }

    // Sends a frame (or nothing, to flush) and writes every packet that comes out.
    bool encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string& error) {
        // A null frame starts the flush, and the loop below then runs until AVERROR_EOF.
        int rc = avcodec_send_frame(codec, frame);
        if (rc < 0) {
            error = "encoding failed: " + avError(rc);
            return false;
        }
        for (;;) {
            rc = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input before it gives another packet; EOF comes
            // only after a flush.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
            if (rc < 0) {
                error = "encoding failed: " + avError(rc);
                return false;
            }
            // Packets carry the encoder's time base, and the muxer may have changed the stream's
            // time base in avformat_write_header, so they are rescaled.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The interleaving write takes over the packet's data and leaves it empty, so `packet`
            // can be reused in the next round.
            rc = av_interleaved_write_frame(format, packet);
            if (rc < 0) {
                error = "cannot write " + path + ": " + avError(rc);
                return false;
            }
        }
    }

    // Encodes `count` samples from the queue as one frame.
    bool encodeQueuedSound(int count, std::string& error) {
        // The encoder may still hold a reference to the previous frame's buffers; this gives the
        // frame buffers of its own before they are overwritten.
        int rc = av_frame_make_writable(sound);
        if (rc < 0) {
            error = "encoding failed: " + avError(rc);
            return false;
        }
        sound->nb_samples = count;
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count) != count) {
            error = "encoding failed: the sound queue ran short";
            return false;
        }
        // With 1024-sample frames the pts run 0, 1024, 2048 and so on, matching the sample-count
        // time base.
        sound->pts = soundPts;
        soundPts += count;
        return encode(audio, audioStream, sound, error);
    }

    // Resamples into the queue; `samples` null drains the resampler.
    bool queueSound(const int16_t* samples, int frames, std::string& error) {
        // Upper bound on the output for `frames` more input plus what the resampler still buffers;
        // during a drain this is only the buffered part.
        const int room = swr_get_out_samples(resampler, frames);
        if (room <= 0) return true;
        uint8_t** converted = nullptr;
        int rc = av_samples_alloc_array_and_samples(&converted, nullptr, audio->ch_layout.nb_channels, room,
                                                    audio->sample_fmt, 0);
        if (rc < 0) {
            error = "out of memory for the sound";
            return false;
        }
        const uint8_t* in = reinterpret_cast<const uint8_t*>(samples);
        // No input with a count of 0 flushes the resampler's delayed samples.
        const int made = swr_convert(resampler, converted, room, samples ? &in : nullptr, samples ? frames : 0);
        bool ok = made >= 0;
        if (!ok) error = "resampling failed: " + avError(made);
        if (ok && made > 0) ok = av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), made) == made;
        // The converted buffers are freed on every path, since the queue keeps its own copy.
        av_freep(&converted[0]);
        av_freep(&converted);
        if (!ok && error.empty()) error = "out of memory for the sound";
        return ok;
    }
};

VideoEncoder::VideoEncoder() : s_(std::make_unique<State>()) {}
VideoEncoder::~VideoEncoder() = default;

std::unique_ptr<VideoEncoder> VideoEncoder::open(const VideoEncoderSettings& settings, EncodeFailure& failure) {
    // The encoders' statistics would bury the progress lines: errors only.
    av_log_set_level(AV_LOG_ERROR);
    // `encoder` owns the State, so every early return through fail destroys it and frees
    // everything made so far.
    std::unique_ptr<VideoEncoder> encoder(new VideoEncoder());
    State& s = *encoder->s_;
    s.path = settings.path;
    auto fail = [&](int status, std::string message) {
        failure = {status, std::move(message)};
        return nullptr;
    };

    // The first pair of encoders this FFmpeg has; a build without them is told apart
    // from a bad file so that the fix (another FFmpeg) is plain.
    std::string missing;
    for (const CodecPair& pair : codecChoices(settings.container)) {
        const AVCodec* v = avcodec_find_encoder_by_name(pair.video);
        const AVCodec* a = avcodec_find_encoder_by_name(pair.audio);
        if (v && a) {
            s.videoCodec = v;
            s.audioCodec = a;
            break;
        }
        // When no pair is complete, `missing` names each absent encoder of each pair: for Matroska
        // with neither libx264 nor libvpx-vp9 present, it reads "libx264, libvpx-vp9".
        for (const char* name : {v ? nullptr : pair.video, a ? nullptr : pair.audio})
            if (name) missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    if (!s.videoCodec)
        return fail(2, "this FFmpeg build has no " + missing + " encoder, which " + muxerName(settings.container) +
                           " files need here");

    int rc = avformat_alloc_output_context2(&s.format, nullptr, muxerName(settings.container), settings.path.c_str());
    if (rc < 0 || !s.format) return fail(2, "cannot make a " + std::string(muxerName(settings.container)) + " file: " + avError(rc));
    // Containers that keep codec headers at file level need the encoders to put those headers in
    // extradata, and this must be requested before avcodec_open2.
    const bool globalHeader = s.format->oformat->flags & AVFMT_GLOBALHEADER;

    // Picture: 4:2:0 with BT.601 coefficients in limited range, as the conversion below makes it.
    const AVRational rate = frameRateFraction(settings.frameRate);
    s.video = avcodec_alloc_context3(s.videoCodec);
    if (!s.video) return fail(2, "out of memory");
    s.video->width = settings.width;
    s.video->height = settings.height;
    s.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // Video pts are frame indices: with a 12 fps rate the time base is 1/12.
    s.video->time_base = av_inv_q(rate);
    s.video->framerate = rate;
    // At 12 fps this is 60; 200 fps would give 1000, which is held to 600.
    s.video->gop_size = std::clamp(int(std::lround(settings.frameRate * 5)), 1, 600);  // a key frame every 5 s
    s.video->colorspace = AVCOL_SPC_SMPTE170M;
    s.video->color_range = AVCOL_RANGE_MPEG;
    // Primaries and transfer are those of sRGB.
    s.video->color_primaries = AVCOL_PRI_BT709;
    s.video->color_trc = AVCOL_TRC_IEC61966_2_1;
    // 0 lets libavcodec choose the thread count.
    s.video->thread_count = 0;
    s.video->bit_rate = 0;  // constant quality
    if (globalHeader) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* videoOptions = nullptr;
    av_dict_set_int(&videoOptions, "crf", crfFor(s.videoCodec, settings.quality), 0);
    if (isVp9(s.videoCodec)) {
        // libvpx's good-quality modes run far below real time; its real-time mode with
        // row threads keeps an export quicker than playback.
        av_dict_set(&videoOptions, "deadline", "realtime", 0);
        av_dict_set(&videoOptions, "cpu-used", "8", 0);
        av_dict_set(&videoOptions, "row-mt", "1", 0);
    } else {
        av_dict_set(&videoOptions, "preset", "veryfast", 0);
    }
    // Options the encoder does not use are left in the dictionary rather than failing the call,
    // and the dictionary is freed either way.
    rc = avcodec_open2(s.video, s.videoCodec, &videoOptions);
    av_dict_free(&videoOptions);
    if (rc < 0) return fail(2, std::string("cannot start the ") + s.videoCodec->name + " encoder: " + avError(rc));

    // Sound: stereo, at the mixer's rate where the encoder takes it.
    s.audio = avcodec_alloc_context3(s.audioCodec);
    if (!s.audio) return fail(2, "out of memory");
    s.audio->sample_fmt = sampleFormatFor(s.audioCodec);
    s.audio->sample_rate = sampleRateFor(s.audioCodec);
    av_channel_layout_default(&s.audio->ch_layout, 2);
    s.audio->bit_rate = audioBitRateFor(s.audioCodec, settings.quality);
    s.audio->time_base = AVRational{1, s.audio->sample_rate};
    if (globalHeader) s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(s.audio, s.audioCodec, nullptr);
    if (rc < 0) return fail(2, std::string("cannot start the ") + s.audioCodec->name + " encoder: " + avError(rc));

    s.videoStream = avformat_new_stream(s.format, nullptr);
    s.audioStream = avformat_new_stream(s.format, nullptr);
    if (!s.videoStream || !s.audioStream) return fail(2, "out of memory");
    // Copied after avcodec_open2, so the streams get the opened encoders' parameters and any
    // extradata.
    avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
    avcodec_parameters_from_context(s.audioStream->codecpar, s.audio);
    // The muxer may still pick another stream time base when the header is written.
    s.videoStream->time_base = s.video->time_base;
    s.videoStream->avg_frame_rate = rate;
    s.audioStream->time_base = s.audio->time_base;

    // The size is the same in and out, so only the pixel format changes, from BGRA bytes to planar
    // 4:2:0.
    s.toYuv = sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width, settings.height,
                             AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    AVChannelLayout mixLayout;
    av_channel_layout_default(&mixLayout, swf::kMixChannels);
    // Converts from the mixer's layout, S16 format and rate to the encoder's layout, format and
    // rate in one step.
    rc = swr_alloc_set_opts2(&s.resampler, &s.audio->ch_layout, s.audio->sample_fmt, s.audio->sample_rate, &mixLayout,
                             AV_SAMPLE_FMT_S16, swf::kMixRate, 0, nullptr);
    if (!s.toYuv || rc < 0 || swr_init(s.resampler) < 0) return fail(2, "cannot set up the picture and sound conversion");
    // An encoder that takes any number of samples is given the usual 1024.
    s.soundFrameSize = s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
    // Starts with room for four encoder frames; av_audio_fifo_write grows the queue when needed.
    s.fifo = av_audio_fifo_alloc(s.audio->sample_fmt, s.audio->ch_layout.nb_channels, s.soundFrameSize * 4);
    s.picture = av_frame_alloc();
    s.sound = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.fifo || !s.picture || !s.sound || !s.packet) return fail(2, "out of memory");
    s.picture->format = AV_PIX_FMT_YUV420P;
    s.picture->width = settings.width;
    s.picture->height = settings.height;
    s.sound->format = s.audio->sample_fmt;
    s.sound->sample_rate = s.audio->sample_rate;
    // The buffer is sized for a whole frame; encodeQueuedSound sets a smaller count only for the
    // last frame.
    s.sound->nb_samples = s.soundFrameSize;
    av_channel_layout_copy(&s.sound->ch_layout, &s.audio->ch_layout);
    if (av_frame_get_buffer(s.picture, 0) < 0 || av_frame_get_buffer(s.sound, 0) < 0) return fail(2, "out of memory");

    // The file is created only after every other step has succeeded, so earlier failures leave
    // nothing on disk.
    rc = avio_open(&s.format->pb, settings.path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail(2, "cannot write " + settings.path + ": " + avError(rc));
    // From here on, a failure is cleaned up by the destructor, which deletes the file.
    s.fileOpen = true;
    rc = avformat_write_header(s.format, nullptr);
    if (rc < 0) return fail(2, "cannot write " + settings.path + ": " + avError(rc));
    return encoder;
}

bool VideoEncoder::addPicture(const QImage& image, int64_t index, std::string& error) {
    State& s = *s_;
    // The encoder context's size is the settings' size; an image of any other size is refused
    // rather than scaled.
    if (image.width() != s.video->width || image.height() != s.video->height) {
        error = "a picture of the wrong size";
        return false;
    }
    int rc = av_frame_make_writable(s.picture);
    if (rc < 0) {
        error = "encoding failed: " + avError(rc);
        return false;
    }
    // ARGB32 is B, G, R, A in memory on the little-endian machines this builds for.
    const uint8_t* planes[1] = {image.constBits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(s.toYuv, planes, strides, 0, image.height(), s.picture->data, s.picture->linesize);
    // The frame index is the pts in the 1 / frame-rate time base.
    s.picture->pts = index;
    return s.encode(s.video, s.videoStream, s.picture, error);
}

bool VideoEncoder::addSound(const int16_t* samples, size_t frames, std::string& error) {
    State& s = *s_;
    // In slices the resampler's int counts hold.
    while (frames > 0) {
        // For example, 150000 frames go in slices of 65536, 65536 and 18928.
        const int slice = int(std::min<size_t>(frames, 1 << 16));
        if (!s.queueSound(samples, slice, error)) return false;
        // The input is interleaved, so the pointer moves by frames times channels.
        samples += size_t(slice) * swf::kMixChannels;
        frames -= size_t(slice);
        // Only whole encoder frames are sent here; a remainder waits in the queue for the next
        // call or for finish.
        while (av_audio_fifo_size(s.fifo) >= s.soundFrameSize)
            if (!s.encodeQueuedSound(s.soundFrameSize, error)) return false;
    }
    return true;
}

bool VideoEncoder::finish(std::string& error) {
    State& s = *s_;
    // Drains the resampler's delayed samples into the queue first.
    if (!s.queueSound(nullptr, 0, error)) return false;
    while (av_audio_fifo_size(s.fifo) > 0)
        if (!s.encodeQueuedSound(std::min(s.soundFrameSize, av_audio_fifo_size(s.fifo)), error)) return false;
    // Flushing each encoder writes out the packets it was still holding back.
    if (!s.encode(s.video, s.videoStream, nullptr, error) || !s.encode(s.audio, s.audioStream, nullptr, error))
        return false;
    int rc = av_write_trailer(s.format);
    if (rc < 0) {
        error = "cannot write " + s.path + ": " + avError(rc);
        return false;
    }
    // Closing writes the last buffered bytes, so a failure here also means an incomplete file.
    rc = avio_closep(&s.format->pb);
    s.fileOpen = false;
    if (rc < 0) {
        std::remove(s.path.c_str());
        error = "cannot write " + s.path + ": " + avError(rc);
        return false;
    }
    // Keeps the destructor from deleting the finished file.
    s.finished = true;
    return true;
}

std::string VideoEncoder::codecNames() const {
    // open returns an encoder only after both codecs are set, so neither name is read from a null
    // codec.
    return std::string(s_->videoCodec->name) + " + " + s_->audioCodec->name;
}

}  // namespace quorvi
