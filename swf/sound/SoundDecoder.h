#pragma once
// Turns coded sound data of any format a movie may use into PCM at the mix
// format, through libavcodec (ADPCM, MP3, Nellymoser, Speex) and libswresample
// (every format, raw PCM included). One decoder per sound or per stream: MP3
// and ADPCM carry state from one block to the next.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "swf/core/Sound.h"
#include "swf/sound/MixFormat.h"

namespace swf {

class SoundDecoder {
public:
    explicit SoundDecoder(const SoundFormat& format);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // False when the format has no decoder here; decode() then yields nothing.
    bool ok() const;
    const std::string& error() const;

    // Decodes `data` (a whole DefineSound body or one stream block's samples)
    // and appends the result to `out`, which never grows past `maxFrames`.
    // Bad data is skipped; what decodes is kept.
    void decode(std::span<const uint8_t> data, PcmBuffer& out, size_t maxFrames);
    // Appends what the resampler still holds (the end of a sound).
    void flush(PcmBuffer& out, size_t maxFrames);
    // Forgets all state, as before the first block (a stream restarting elsewhere).
    void reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes a whole event sound: MP3 seek samples skipped, at most `maxFrames` frames.
PcmBuffer decodeSound(const SoundDefinition& sound, size_t maxFrames);

}  // namespace swf
