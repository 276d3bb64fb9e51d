#pragma once
// Sound and video tags for the test-only SWF writer, and small helpers to
// get coded samples from FFmpeg (an independent encoder) through FLV files.

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "swf/core/Sound.h"
#include "swf/core/Video.h"
#include "tests/support/SwfBuilder.h"

namespace swftest {

namespace soundtag {
enum : uint16_t {
    DefineSound = 14, StartSound = 15, DefineButtonSound = 17, SoundStreamHead = 18, SoundStreamBlock = 19,
    SoundStreamHead2 = 45, ExportAssets = 56, DefineVideoStream = 60, VideoFrame = 61, StartSound2 = 89,
};
}

// The format byte: coding (4 bits), rate index (2: 0=5.5k 1=11k 2=22k 3=44k), 16-bit, stereo.
uint8_t soundFormatByte(swf::SoundCoding coding, int rateIndex, bool sixteenBit, bool stereo);
Bytes encodeSoundInfo(const swf::SoundInfo& info);

// `data` is the coded sound; for MP3 the builder writes `mp3Seek` before it.
Tag defineSound(uint16_t id, uint8_t formatByte, uint32_t sampleCount, const Bytes& data, int16_t mp3Seek = 0);
Tag startSound(uint16_t soundId, const swf::SoundInfo& info = {});
Tag startSound2(const std::string& className, const swf::SoundInfo& info = {});
// version 1 = SoundStreamHead, 2 = SoundStreamHead2; MP3 heads carry `latencySeek`.
Tag soundStreamHead(uint8_t formatByte, uint16_t samplesPerBlock, int version = 2, int16_t latencySeek = 0);
Tag soundStreamBlock(const Bytes& data);
using ButtonSoundEntry = std::optional<std::pair<uint16_t, swf::SoundInfo>>;
Tag defineButtonSound(uint16_t buttonId, const std::array<ButtonSoundEntry, 4>& entries);
Tag exportAssets(const std::vector<std::pair<uint16_t, std::string>>& names);
Tag defineVideoStream(uint16_t id, uint16_t frames, uint16_t width, uint16_t height, swf::VideoCodec codec,
                      uint8_t deblocking = 0, bool smoothing = false);
Tag videoFrame(uint16_t streamId, uint16_t number, const Bytes& data);

// Interleaved 16-bit samples of a sine, computed from its definition.
std::vector<int16_t> sineSamples(double frequency, int rate, size_t frames, int channels, double amplitude);
// Little-endian bytes of 16-bit samples; unsigned 8-bit bytes of the same.
Bytes pcm16Bytes(const std::vector<int16_t>& samples);
Bytes pcm8Bytes(const std::vector<int16_t>& samples);

// The audio packets of an FLV file (each without its leading format byte),
// or nothing when the file is not FLV.
std::vector<Bytes> flvAudioPackets(const std::string& path);
// The same for video packets (each without its frame type and codec byte).
std::vector<Bytes> flvVideoPackets(const std::string& path);

// Runs FFmpeg with `args` (quiet, no prompts); true on success.
bool runFfmpeg(const std::string& args);
bool haveFfmpeg();

}  // namespace swftest
