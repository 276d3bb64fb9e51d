/*
 * Turns a SoundDefinition's coded bytes into interleaved 16-bit PCM at the mix rate and channel
 * count, with FFmpeg decoders and libswresample; raw PCM codings go straight to the resampler.
 * Impl owns every FFmpeg object: open picks a decoder per coding, close frees them all, and reset
 * does both. decode splits the input per coding and appends each packet's resampled frames to out,
 * never past maxFrames. flush drains the MP3 parser and the resampler, and decodeSound runs both,
 * then trims the MP3 seek prefix.
 */
#include "swf/sound/SoundDecoder.h"

#include "swf/sound/SpeexFrames.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace swf {

namespace {

// The three Nellymoser variants share one decoder; codings with no case map to NONE, which open
// reports as an error.
AVCodecID codecFor(SoundCoding c) {
    switch (c) {
    case SoundCoding::Adpcm: return AV_CODEC_ID_ADPCM_SWF;
    case SoundCoding::Mp3: return AV_CODEC_ID_MP3;
    case SoundCoding::Nellymoser16k:
    case SoundCoding::Nellymoser8k:
    case SoundCoding::Nellymoser: return AV_CODEC_ID_NELLYMOSER;
    case SoundCoding::Speex: return AV_CODEC_ID_SPEEX;
    default: return AV_CODEC_ID_NONE;
    }
}

// These codings skip FFmpeg decoding and go straight to the resampler.
bool isPcm(SoundCoding c) { return c == SoundCoding::PcmNativeEndian || c == SoundCoding::PcmLittleEndian; }

// Nellymoser packs 256 samples in 64 bytes; the decoder takes a few packets at a time.
constexpr size_t kNellymoserChunk = 64 * 32;
// Speex data that does not parse as frames goes to the decoder as it is, up to
// the size of the decoder's own bit buffer.
constexpr size_t kMaxUnsplitSpeex = 2000;

}  // namespace

struct SoundDecoder::Impl {
    SoundFormat format;
    std::string error;
    const AVCodec* codec = nullptr;
    AVCodecContext* ctx = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* swr = nullptr;
    // What the resampler was set up for.
    int swrRate = 0, swrChannels = 0, swrFormat = -1;

    // Failure here shows only through ok() and error.
    explicit Impl(const SoundFormat& f) : format(f) { open(); }
    ~Impl() { close(); }

    // FFmpeg's free functions take null and reset the pointers, so close can run on a half-opened
    // state or twice.
    void close() {
        av_parser_close(parser);
        parser = nullptr;
        avcodec_free_context(&ctx);
        av_packet_free(&packet);
        av_frame_free(&frame);
        swr_free(&swr);
        swrFormat = -1;
    }

    void open() {
        if (isPcm(format.coding)) return;
        const AVCodecID id = codecFor(format.coding);
        // libspeex decodes every frame of a run of frames; FFmpeg's own Speex decoder stops after one.
        if (id == AV_CODEC_ID_SPEEX) codec = avcodec_find_decoder_by_name("libspeex");
        if (!codec) codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
        if (!codec) {
            error = "no decoder for sound coding " + std::to_string(int(format.coding));
            return;
        }
        ctx = avcodec_alloc_context3(codec);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!ctx || !packet || !frame) {
            error = "out of memory";
            close();
            return;
        }
        // Set before avcodec_open2, which reads the rate and channel layout when opening.
        ctx->sample_rate = int(format.codedRate());
        // Speex and the fixed-rate Nellymoser codings open as mono, whatever the stereo flag says.
        const bool stereo = format.stereo && format.coding != SoundCoding::Speex &&
                            format.coding != SoundCoding::Nellymoser16k && format.coding != SoundCoding::Nellymoser8k;
        av_channel_layout_default(&ctx->ch_layout, stereo ? 2 : 1);
        if (avcodec_open2(ctx, codec, nullptr) < 0) {
            error = std::string("cannot open the ") + codec->name + " decoder";
            close();
            return;
        }
        // Only MP3 gets a parser; decode and flush test for the parser to take the MP3 path.
        if (id == AV_CODEC_ID_MP3) parser = av_parser_init(AV_CODEC_ID_MP3);
    }

    bool ok() const { return isPcm(format.coding) || ctx != nullptr; }

    bool setupResampler(int rate, int channels, AVSampleFormat sampleFormat) {
        // Identical parameters keep the current resampler; any change frees and rebuilds it. A
        // failed setup leaves swr null, so convert does nothing.
        if (swr && rate == swrRate && channels == swrChannels && sampleFormat == swrFormat) return true;
        swr_free(&swr);
        // Bounds decoded frame parameters before anything is allocated.
        if (rate <= 0 || rate > 384000 || channels < 1 || channels > 8) return false;
        AVChannelLayout in, out;
        av_channel_layout_default(&in, channels);
        av_channel_layout_default(&out, kMixChannels);
        if (swr_alloc_set_opts2(&swr, &out, AV_SAMPLE_FMT_S16, kMixRate, &in, sampleFormat, rate, 0, nullptr) < 0) {
            swr_free(&swr);
            return false;
        }
        // Mono goes to both sides at full level (the default would lower it by 3 dB).
        static const double kMonoToStereo[2] = {1.0, 1.0};
        // The matrix must be set before swr_init; only mono input gets it.
        if ((channels == 1 && swr_set_matrix(swr, kMonoToStereo, 1) < 0) || swr_init(swr) < 0) {
            swr_free(&swr);
            return false;
        }
        swrRate = rate;
        swrChannels = channels;
        swrFormat = sampleFormat;
        return true;
    }

    // Resamples `count` input frames (or drains, with no input) onto the end of `out`.
    void convert(const uint8_t** in, int count, PcmBuffer& out, size_t maxFrames) {
        if (!swr) return;
        const size_t have = frameCountOf(out);
        if (have >= maxFrames) return;
        // room is an upper bound on output for count inputs plus buffered ones. With have 100,
        // maxFrames 150 and room 80, want is 50: the buffer grows to 150 frames, then shrinks to
        // what swr_convert actually made.
        const int64_t room = swr_get_out_samples(swr, count);
        if (room <= 0) return;
        const size_t want = std::min<size_t>(size_t(room), maxFrames - have);
        out.resize((have + want) * kMixChannels);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + have * kMixChannels);
        const int made = swr_convert(swr, &dst, int(want), in, count);
        out.resize((have + size_t(std::max(made, 0))) * kMixChannels);
    }

    void decodePcm(std::span<const uint8_t> data, PcmBuffer& out, size_t maxFrames) {
        const int channels = format.stereo ? 2 : 1;
        // 8-bit PCM is taken as unsigned and 16-bit as signed; a stereo 16-bit frame is 4 bytes.
        const size_t frameBytes = size_t(channels) * (format.sixteenBit ? 2 : 1);
        if (!setupResampler(int(format.sampleRate), channels, format.sixteenBit ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_U8))
            return;
        // Feed in pieces so the output never has to hold much more than maxFrames.
        constexpr size_t kPiece = 16384;
        // A trailing partial frame is ignored: 10 bytes of stereo 16-bit give 2 frames.
        size_t frames = data.size() / frameBytes;
        for (size_t done = 0; done < frames && frameCountOf(out) < maxFrames;) {
            const size_t n = std::min(kPiece, frames - done);
            const uint8_t* in = data.data() + done * frameBytes;
            convert(&in, int(n), out, maxFrames);
            done += n;
        }
    }

    void receiveFrames(PcmBuffer& out, size_t maxFrames) {
        // Every ready frame is resampled by its own rate, channels and format; frames whose setup
        // fails are dropped.
        while (avcodec_receive_frame(ctx, frame) == 0) {
            if (setupResampler(frame->sample_rate, frame->ch_layout.nb_channels, AVSampleFormat(frame->format)))
                convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples, out, maxFrames);
            av_frame_unref(frame);
        }
    }

    void sendPacket(const uint8_t* data, size_t size, PcmBuffer& out, size_t maxFrames) {
        // av_new_packet takes an int and adds padding, so the data is copied into a packet-owned
        // buffer.
        if (size == 0 || size > INT32_MAX / 2) return;
        if (av_new_packet(packet, int(size)) < 0) return;
        std::copy(data, data + size, packet->data);
        int sent = avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        receiveFrames(out, maxFrames);
        if (sent == AVERROR(EAGAIN)) receiveFrames(out, maxFrames);
    }

    void decode(std::span<const uint8_t> data, PcmBuffer& out, size_t maxFrames) {
        if (isPcm(format.coding)) return decodePcm(data, out, maxFrames);
        if (!ctx) return;
        if (format.coding == SoundCoding::Adpcm) {
            // Every sample takes at least two bits: cap the input so a huge tag
            // cannot expand far beyond maxFrames.
            const size_t cap = maxFrames / 2 * size_t(ctx->ch_layout.nb_channels) + 64;
            sendPacket(data.data(), std::min(data.size(), cap), out, maxFrames);
            return;
        }
        if (parser) {
            const uint8_t* p = data.data();
            size_t left = data.size();
            while (left > 0 && frameCountOf(out) < maxFrames) {
                uint8_t* piece = nullptr;
                int pieceSize = 0;
                // The parser returns whole MP3 frames; input goes in at most 1 MiB per call.
                const int used = av_parser_parse2(parser, ctx, &piece, &pieceSize, p, int(std::min<size_t>(left, 1 << 20)),
                                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                if (used < 0) break;
                p += used;
                left -= size_t(used);
                if (pieceSize > 0) sendPacket(piece, size_t(pieceSize), out, maxFrames);
                // No bytes used and no frame out means no progress, so the loop would never end.
                if (used == 0 && pieceSize == 0) break;
            }
            return;
        }
        if (format.coding == SoundCoding::Speex) {
            // One packet per frame: the decoder cannot resume inside a run of frames.
            const bool split = forEachSpeexFrame(data, [&](std::span<const uint8_t> f) {
                if (frameCountOf(out) < maxFrames) sendPacket(f.data(), f.size(), out, maxFrames);
            });
            if (!split) sendPacket(data.data(), std::min<size_t>(data.size(), kMaxUnsplitSpeex), out, maxFrames);
            return;
        }
        // Each chunk is 32 packets of 64 bytes, 2048 bytes in all.
        for (size_t done = 0; done < data.size() && frameCountOf(out) < maxFrames; done += kNellymoserChunk)
            sendPacket(data.data() + done, std::min(kNellymoserChunk, data.size() - done), out, maxFrames);
    }

    void flush(PcmBuffer& out, size_t maxFrames) {
        if (parser && ctx) {
            // The parser holds the last frame until it sees the end.
            uint8_t* piece = nullptr;
            int pieceSize = 0;
            // A null, zero-length input tells the parser the stream has ended.
            av_parser_parse2(parser, ctx, &piece, &pieceSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (pieceSize > 0) sendPacket(piece, size_t(pieceSize), out, maxFrames);
        }
        // With no input, the resampler releases the samples it still holds.
        convert(nullptr, 0, out, maxFrames);
    }

    void reset() {
        close();
        // Clearing codec makes open search for a decoder again.
        codec = nullptr;
        error.clear();
        open();
    }
};

// The public class forwards each call to Impl, which keeps FFmpeg types out of the header.
SoundDecoder::SoundDecoder(const SoundFormat& format) : impl_(std::make_unique<Impl>(format)) {}
SoundDecoder::~SoundDecoder() = default;
bool SoundDecoder::ok() const { return impl_->ok(); }
const std::string& SoundDecoder::error() const { return impl_->error; }
void SoundDecoder::decode(std::span<const uint8_t> data, PcmBuffer& out, size_t maxFrames) {
    impl_->decode(data, out, maxFrames);
}
void SoundDecoder::flush(PcmBuffer& out, size_t maxFrames) { impl_->flush(out, maxFrames); }
void SoundDecoder::reset() { impl_->reset(); }

PcmBuffer decodeSound(const SoundDefinition& sound, size_t maxFrames) {
    PcmBuffer out;
    SoundDecoder decoder(sound.format);
    // A sound with no usable decoder yields an empty buffer.
    if (!decoder.ok()) return out;
    // Seek samples are counted at the sound's own rate.
    const size_t skip = sound.mp3SeekSamples > 0
                            ? size_t(int64_t(sound.mp3SeekSamples) * kMixRate / std::max<uint32_t>(sound.format.codedRate(), 1))
                            : 0;
    // The limit is raised by the skip, so up to maxFrames remain after the prefix is dropped.
    decoder.decode(sound.data, out, maxFrames + skip);
    decoder.flush(out, maxFrames + skip);
    const size_t drop = std::min(skip, frameCountOf(out));
    out.erase(out.begin(), out.begin() + ptrdiff_t(drop * kMixChannels));
    // Caps the result at maxFrames, which is what the cache's ten-minute limit relies on.
    if (frameCountOf(out) > maxFrames) out.resize(maxFrames * kMixChannels);
    return out;
}

}  // namespace swf
