#pragma once
// The sound of one playing movie: starts and stops the event sounds its
// timelines ask for, plays the main timeline's sound stream and lends its
// clock to the picture, plays button sounds, and gives scripts' Sound
// objects what they need. Lives as long as the movie is loaded; its voices
// stop with it.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "swf/core/Movie.h"
#include "swf/sound/Mixer.h"
#include "swf/sound/SoundCache.h"
#include "swf/sound/StreamFeeder.h"

namespace swf {

class MovieSound {
public:
    // Sound kept decoded ahead of the listener for the stream.
    static constexpr size_t kStreamAheadFrames = kMixRate / 2;

    MovieSound(std::shared_ptr<const Movie> movie, std::shared_ptr<Mixer> mixer, double frameRate);
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // Start commands of the frames just entered, in order.
    void startSounds(const std::vector<StartSoundCommand>& starts);
    // One start command of a timeline of `movie` (null: this movie's own), whose
    // dictionary names the sound: a movie loaded beside this one plays its own sounds.
    void startSound(const Movie* movie, const StartSoundCommand& start);
    // Plays the sound a button defines for a state change (for the input side).
    void playButtonSound(uint16_t buttonId, ButtonSounds::Transition transition);
    // Starts an event sound as a start command would; returns its voice (0 when nothing starts).
    Mixer::VoiceId startEvent(uint16_t soundId, const SoundInfo& info, uint32_t group = 0,
                              const SoundTransform& transform = {}, const Movie* movie = nullptr);
    // Movies other than this one play through this object too: the mixer tells
    // their voices apart by a source number each (0 for this movie).
    uint32_t sourceOf(const Movie* movie);
    // A loaded movie left the stage: every sound of it stops, and its streams.
    void forgetMovie(const Movie* movie);

    // The main timeline now shows `frame`: starts the stream when the frame
    // holds part of it, restarts it after a jump. Only while playing.
    void frameShown(size_t frame);
    // The stream is running and the picture follows its clock.
    bool streamDriving() const;
    // Frames the picture must advance now by the stream's clock.
    size_t takeStreamFrames();
    double secondsToNextStreamFrame() const;
    // Decodes a little more of the stream (call often while playing).
    void keepStreamFed();

    // Clips with a sound stream of their own: the frames they entered by
    // playing since the last call. Their streams play along (the picture does
    // not follow them); a clip that entered no frame has stopped, and so does
    // its stream.
    struct ClipFrame {
        uint64_t clip = 0;
        const Timeline* timeline = nullptr;  // lives as long as the movie
        uint32_t frame = 0;
        std::shared_ptr<const Movie> movie;  // the movie holding `timeline` (null: this one)
    };
    static constexpr size_t kMaxClipStreams = 32;
    void clipFramesEntered(const std::vector<ClipFrame>& frames);

    // StopPlay: event sounds stop, the stream pauses where it is. Play resumes it.
    void pause();
    void resume();
    // Every sound of this movie stops (rewind, stepping, unloading).
    void stopAll();

    // Runs the completion callbacks of voices that ended since the last call.
    void dispatchFinished();
    void onFinished(Mixer::VoiceId voice, std::function<void()> callback);

    // For scripts' Sound objects.
    Mixer& mixer() { return *mixer_; }
    SoundCache& cache() { return cache_; }
    const Movie& movie() const { return *movie_; }
    // Sounds of `movie`'s dictionary (null: this movie's).
    std::shared_ptr<const SoundDefinition> soundById(uint16_t id, const Movie* movie = nullptr) const;
    std::shared_ptr<const SoundDefinition> soundByName(const std::string& exportedName,
                                                       const Movie* movie = nullptr) const;
    uint32_t newGroup() { return nextGroup_++; }

private:
    std::shared_ptr<const Movie> movie_;
    std::shared_ptr<Mixer> mixer_;
    SoundCache cache_;
    StreamFeeder stream_;
    double frameRate_;
    struct ClipStream {
        std::shared_ptr<const Movie> movie;  // keeps the feeder's timeline; declared before it
        std::unique_ptr<StreamFeeder> feeder;
        uint32_t lastFrame = 0;
    };
    std::unordered_map<const Movie*, uint32_t> sources_;
    std::unordered_map<uint64_t, ClipStream> clipStreams_;
    bool paused_ = false;
    uint32_t nextGroup_ = 1;
    std::unordered_map<Mixer::VoiceId, std::function<void()>> callbacks_;
};

}  // namespace swf
