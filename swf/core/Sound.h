#pragma once
// Sounds as the file describes them: event sounds (DefineSound), how a start
// command plays one (SOUNDINFO), the sounds of button state changes, and the
// coding of a timeline's sound stream.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace swf {

enum class SoundCoding : uint8_t {
    PcmNativeEndian = 0, Adpcm = 1, Mp3 = 2, PcmLittleEndian = 3,
    Nellymoser16k = 4, Nellymoser8k = 5, Nellymoser = 6, Speex = 11,
};

// The format nibble and flag bits shared by DefineSound and the stream heads.
struct SoundFormat {
    SoundCoding coding = SoundCoding::PcmLittleEndian;
    uint32_t sampleRate = 5512;  // 5512, 11025, 22050 or 44100 as declared
    bool sixteenBit = true;
    bool stereo = false;

    // From the byte holding coding (4 bits), rate (2), size (1), type (1).
    static SoundFormat fromByte(uint8_t b) {
        static constexpr uint32_t kRates[4] = {5512, 11025, 22050, 44100};
        SoundFormat f;
        f.coding = static_cast<SoundCoding>(b >> 4);
        f.sampleRate = kRates[(b >> 2) & 3];
        f.sixteenBit = b & 2;
        f.stereo = b & 1;
        return f;
    }
    // The rate the samples really have: the Nellymoser variants fix their own.
    uint32_t codedRate() const {
        if (coding == SoundCoding::Nellymoser16k || coding == SoundCoding::Speex) return 16000;
        if (coding == SoundCoding::Nellymoser8k) return 8000;
        return sampleRate;
    }
    bool known() const {
        const auto c = static_cast<uint8_t>(coding);
        return c <= 6 || c == 11;
    }
};

struct SoundDefinition {
    uint16_t id = 0;
    SoundFormat format;
    uint32_t sampleCount = 0;  // per channel, at the declared rate
    int16_t mp3SeekSamples = 0;  // MP3 only: samples to skip at the start
    std::vector<uint8_t> data;   // coded samples (for MP3, the frames after the seek field)
};

// A point of a volume envelope: at `position44` (in samples at 44.1 kHz from
// the start of the sound) the left and right levels (0..32768).
struct EnvelopePoint {
    uint32_t position44 = 0;
    uint16_t left = 32768;
    uint16_t right = 32768;
};

// How a start command plays an event sound (SOUNDINFO).
struct SoundInfo {
    bool stop = false;        // stop every instance of the sound instead
    bool noMultiple = false;  // do not start when it is already playing
    std::optional<uint32_t> inPoint;   // samples at 44.1 kHz
    std::optional<uint32_t> outPoint;
    uint16_t loops = 1;
    std::vector<EnvelopePoint> envelope;
};

// DefineButtonSound: what a button plays on its four state changes.
struct ButtonSounds {
    enum Transition : uint8_t { OverToIdle = 0, IdleToOver = 1, OverToDown = 2, DownToOver = 3 };
    struct Entry {
        uint16_t soundId = 0;
        SoundInfo info;
    };
    std::array<std::optional<Entry>, 4> transitions;
};

}  // namespace swf
