#pragma once
// What a script's Sound object does: attach an exported sound or load a
// local MP3, start and stop it, set its volume, pan and transform, ask its
// position and duration, and hear when it completes. Callbacks run on the
// movie's thread (MovieSound::dispatchFinished).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/sound/MovieSound.h"

namespace swf {

class ScriptSound {
public:
    explicit ScriptSound(MovieSound& owner);
    ~ScriptSound();
    ScriptSound(const ScriptSound&) = delete;
    ScriptSound& operator=(const ScriptSound&) = delete;

    // Attaches the sound `movie` (null: the owner's own) exports under `name`;
    // false (nothing attached) when there is none.
    bool attachSound(const std::string& name, const Movie* movie = nullptr);
    // Loads an MP3 file from disk as this object's sound; false when unreadable.
    bool loadMp3File(const std::string& path);
    // The same for an MP3 file already read.
    bool loadMp3Bytes(std::vector<uint8_t> bytes);
    bool hasSound() const { return sound_ != nullptr; }
    bool isPlaying() const { return voice_ != 0; }

    // Plays from `offsetSeconds`, `loops` times; a running start of this object stops first.
    void start(double offsetSeconds = 0, int loops = 1);
    void stop();
    // Stops every sound of the movie (the script's global stopAllSounds).
    void stopAllSounds();

    void setVolume(int percent);  // 0..100 (more amplifies)
    int volume() const;
    void setPan(int pan);         // -100 (left) .. 100 (right)
    int pan() const;
    void setTransform(const SoundTransform& t);
    SoundTransform transform() const { return transform_; }

    double positionMs() const;  // of the running start, or where the last one stopped
    double durationMs() const;  // of the attached sound
    void onComplete(std::function<void()> callback) { onComplete_ = std::move(callback); }

private:
    MovieSound& owner_;
    uint32_t group_;
    uint32_t source_ = 0;  // the mixer's number of the movie the attached sound belongs to
    std::shared_ptr<const SoundDefinition> sound_;
    std::shared_ptr<const PcmBuffer> pcm_;
    SoundTransform transform_;
    Mixer::VoiceId voice_ = 0;
    double lastPositionMs_ = 0;
    std::function<void()> onComplete_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace swf
