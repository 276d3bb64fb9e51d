// libFuzzer target for sound and video: tag decoding and the codecs behind it.
//
// Byte 0, bit 0 picks the mode:
//   0  the rest is a movie's tag stream (after a fixed header): every sound is
//      decoded, every start command's sound info read, the main timeline's
//      sound stream fed and mixed, and every video stream's pictures decoded.
//   1  byte 1 is a sound format byte and the rest one coded sound (bit 1 of
//      byte 0 clear), or byte 1 picks a video codec and the rest is cut into
//      three pictures of a small stream (bit 1 set). Codecs 3 and 6 (screen
//      video) go to our own decoder, the others to libavcodec; later pictures
//      are key frames when their bytes say so, as when a movie is loaded.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/format/MovieLoader.h"
#include "swf/format/SoundTags.h"
#include "swf/format/VideoTags.h"
#include "swf/media/VideoDecoder.h"
#include "swf/sound/Mixer.h"
#include "swf/sound/SoundDecoder.h"
#include "swf/sound/StreamFeeder.h"

namespace {

constexpr size_t kMaxFrames = 44100;  // a second of sound at most per decode

void playMovie(const uint8_t* data, size_t size) {
    // FWS, version 10, length, a 1x1 pixel stage (5-bit RECT), 12 fps, 1 frame.
    std::vector<uint8_t> file = {'F', 'W', 'S', 10, 0, 0, 0, 0, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x01, 0x00};
    file.insert(file.end(), data, data + size);
    const uint32_t length = uint32_t(file.size());
    for (int i = 0; i < 4; ++i) file[4 + i] = uint8_t(length >> (8 * i));
    const swf::LoadResult r = swf::loadMovie(file);
    if (!r.ok()) return;
    const swf::Movie& movie = *r.movie;
    for (const auto& [id, character] : movie.dictionary) {
        if (auto* sound = std::get_if<std::shared_ptr<const swf::SoundDefinition>>(&character)) {
            swf::decodeSound(**sound, kMaxFrames);
        } else if (auto* video = std::get_if<std::shared_ptr<const swf::VideoStreamDefinition>>(&character)) {
            swf::VideoDecoder decoder(*video);
            for (uint32_t n : {0u, 1u, 2u, 1u, 7u}) decoder.frameAt(n);
        }
    }
    for (const swf::Frame& frame : movie.timeline.frames)
        for (const swf::FrameCommand& command : frame.commands)
            if (auto* start = std::get_if<swf::StartSoundCommand>(&command)) swf::format::parseSoundInfo(start->soundInfo);
    swf::Mixer mixer;
    swf::StreamFeeder stream(movie.timeline, movie.header.frameRate, mixer);
    if (stream.hasStream()) {
        for (size_t f = 0; f < movie.timeline.frames.size() && f < 8; ++f)
            if (stream.covers(f)) {
                stream.start(f);
                break;
            }
        std::vector<int16_t> out(2 * 4096);
        for (int i = 0; i < 4; ++i) {
            stream.fill(8192);
            mixer.mix(out.data(), 4096);
            stream.takeDueFrames();
        }
    }
}

void decodeSound(uint8_t formatByte, const uint8_t* data, size_t size) {
    swf::SoundDefinition sound;
    sound.format = swf::SoundFormat::fromByte(formatByte);
    sound.data.assign(data, data + size);
    swf::decodeSound(sound, kMaxFrames);
}

void decodeVideo(uint8_t codecByte, const uint8_t* data, size_t size) {
    auto video = std::make_shared<swf::VideoStreamDefinition>();
    video->codec = swf::VideoCodec(2 + codecByte % 5);
    video->width = uint16_t(16 + (codecByte >> 3) % 4 * 16);
    video->height = 16;
    video->deblocking = (codecByte >> 5) & 3;
    const size_t third = size / 3;
    for (uint16_t i = 0; i < 3; ++i) {
        swf::VideoFrameData frame;
        frame.number = i;
        const size_t from = i * third, to = i == 2 ? size : from + third;
        frame.data.assign(data + from, data + to);
        frame.keyFrame = i == 0 || swf::format::isVideoKeyFrame(video->codec, frame.data);
        video->frames.push_back(std::move(frame));
    }
    swf::VideoDecoder decoder(video);
    for (uint32_t n : {0u, 1u, 2u, 0u, 2u}) decoder.frameAt(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    if (size < 2) return 0;
    if (!(input[0] & 1)) {
        playMovie(input + 1, size - 1);
    } else if (!(input[0] & 2)) {
        decodeSound(input[1], input + 2, size - 2);
    } else {
        decodeVideo(input[1], input + 2, size - 2);
    }
    return 0;
}
