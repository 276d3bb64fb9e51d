#pragma once
// Mixes every playing sound into one 44.1 kHz stereo stream. The audio
// output (or a tool) pulls samples with mix() on its own thread; the engine
// starts, stops and adjusts voices from the movie's thread. Completions are
// collected and handed to the movie's thread by takeFinished(), so callbacks
// never run on the audio thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "swf/core/Sound.h"
#include "swf/sound/MixFormat.h"
#include "swf/core/SoundTransform.h"

namespace swf {

class Mixer {
public:
    using VoiceId = uint64_t;
    static constexpr size_t kMaxVoices = 64;  // the oldest voice is dropped beyond this

    struct EventParams {
        uint16_t soundId = 0;          // for stop and no-multiple checks (0: none)
        uint32_t source = 0;           // the movie whose id `soundId` is (0: the first movie)
        uint32_t group = 0;            // who started it (0: the timeline)
        size_t inFrame = 0;            // first frame played, in the decoded sound
        std::optional<size_t> outFrame;  // one past the last frame played
        uint32_t loops = 1;
        std::vector<EnvelopePoint> envelope;
        SoundTransform transform;
    };

    Mixer();
    ~Mixer();

    // Event voices. A start with nothing to play returns a voice that is already finished.
    VoiceId play(std::shared_ptr<const PcmBuffer> pcm, EventParams params);
    // A stream voice: samples are pushed as they are decoded.
    VoiceId openStream(uint32_t group = 0);
    void pushStream(VoiceId id, const int16_t* samples, size_t frames);
    size_t streamQueued(VoiceId id) const;  // frames pushed but not yet mixed
    // Frames of the stream heard so far: mixed, less what the output still holds.
    uint64_t streamHeard(VoiceId id) const;

    void setPaused(VoiceId id, bool paused);
    void setTransform(VoiceId id, const SoundTransform& t);
    void stop(VoiceId id);
    void stopSound(uint16_t soundId, uint32_t source = 0);  // every voice of a sound
    void stopSource(uint32_t source);  // every voice of one movie's sounds
    void stopGroup(uint32_t group);
    void stopAll();
    // Applies to everything mixed: a script's Sound without a target sets the
    // whole movie's volume, pan and channel mix.
    void setMasterTransform(const SoundTransform& t);

    bool isPlaying(VoiceId id) const;
    bool isSoundPlaying(uint16_t soundId, uint32_t source = 0) const;
    // Frames into the decoded sound the voice has reached (event voices).
    std::optional<size_t> voicePosition(VoiceId id) const;
    size_t voiceCount() const;
    // Voices that ended on their own since the last call (not those stopped).
    std::vector<VoiceId> takeFinished();

    // Audio side: fills `frames` stereo frames (silence where nothing plays).
    void mix(int16_t* out, size_t frames);
    // True while some voice is playing and not paused.
    bool active() const;
    // Blocks until active() or `timeout`; the audio thread sleeps here while nothing plays.
    bool waitActive(std::chrono::milliseconds timeout) const;
    // Frames the output holds between mix() and the loudspeaker.
    void setOutputLatency(size_t frames);
    uint64_t framesMixed() const;

private:
    // A transform as the mix loop applies it: fractions of full level in the
    // loop's precision.
    struct Gains {
        float leftToLeft = 1, rightToLeft = 0, leftToRight = 0, rightToRight = 1;
        float volume = 1;
        bool operator==(const Gains&) const = default;
    };
    static Gains gainsOf(const SoundTransform& t);
    struct Voice;
    Voice* find(VoiceId id) const;
    void dropOldestIfFull();

    mutable std::mutex mutex_;
    Gains master_;
    mutable std::condition_variable wake_;
    std::vector<std::unique_ptr<Voice>> voices_;
    std::vector<VoiceId> finished_;
    std::vector<int32_t> accumulator_;
    VoiceId nextId_ = 1;
    size_t outputLatency_ = 0;
    uint64_t framesMixed_ = 0;
};

}  // namespace swf
