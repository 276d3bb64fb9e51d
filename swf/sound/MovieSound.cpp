/*
 * Routes one movie's sound requests to a shared mixer. Timeline start commands, button transitions
 * and script calls all end in startEvent, which finds the sound in the right movie's dictionary,
 * converts sample points to mix frames and hands PCM from the cache to the mixer. The main stream,
 * and one StreamFeeder per clip, restart whenever the shown frame is not the one after the last;
 * keepStreamFed tops them up. Loaded movies draw source numbers from the same counter as groups,
 * and a paused flag gates the frame, feed and clip calls.
 */
#include "swf/sound/MovieSound.h"

#include <algorithm>
#include <unordered_set>

#include "swf/format/SoundTags.h"

namespace swf {

namespace {
// Points counted at a sound's own rate, as frames of the mix.
size_t toMixFrames(uint32_t samples, const SoundDefinition& sound) {
    // Multiplies in 64 bits before dividing so long sounds cannot overflow, and treats a zero
    // coded rate as 1; at a coded rate of half kMixRate, 100 samples become 200 mix frames.
    return size_t(uint64_t(samples) * kMixRate / std::max<uint32_t>(sound.format.codedRate(), 1));
}
}  // namespace

// stream_ is built from movie_ and *mixer_, which works only because both are declared before
// stream_ and so are already set.
MovieSound::MovieSound(std::shared_ptr<const Movie> movie, std::shared_ptr<Mixer> mixer, double frameRate)
    : movie_(std::move(movie)),
      mixer_(std::move(mixer)),
      stream_(movie_->timeline, frameRate, *mixer_),
      frameRate_(frameRate) {}

// Stops every voice in the mixer and drops all callbacks, so none runs after this object is gone.
MovieSound::~MovieSound() { stopAll(); }

std::shared_ptr<const SoundDefinition> MovieSound::soundById(uint16_t id, const Movie* movie) const {
    return (movie ? *movie : *movie_).get<SoundDefinition>(id);
}

std::shared_ptr<const SoundDefinition> MovieSound::soundByName(const std::string& exportedName,
                                                               const Movie* movie) const {
    const Movie& m = movie ? *movie : *movie_;
    auto it = m.exports.find(exportedName);
    return it == m.exports.end() ? nullptr : soundById(it->second, &m);
}

uint32_t MovieSound::sourceOf(const Movie* movie) {
    // This movie and null share source 0; any other movie keeps its number until forgetMovie or
    // stopAll clears the map.
    if (!movie || movie == movie_.get()) return 0;
    // One lookup either finds the movie or inserts it; the placeholder 0 is replaced at once when
    // it was added.
    auto [it, added] = sources_.try_emplace(movie, 0);
    if (added) it->second = newGroup();  // numbers from one counter never meet
    return it->second;
}

void MovieSound::forgetMovie(const Movie* movie) {
    if (!movie || movie == movie_.get()) return;
    // Clip streams are dropped even when the movie never got a source number, since creating one
    // does not call sourceOf.
    std::erase_if(clipStreams_, [&](const auto& entry) { return entry.second.movie.get() == movie; });
    auto it = sources_.find(movie);
    if (it == sources_.end()) return;
    mixer_->stopSource(it->second);
    sources_.erase(it);
}

Mixer::VoiceId MovieSound::startEvent(uint16_t soundId, const SoundInfo& info, uint32_t group,
                                      const SoundTransform& transform, const Movie* movie) {
    const auto sound = soundById(soundId, movie);
    if (!sound) return 0;
    const uint32_t source = sourceOf(movie);
    // A stop command ends the voices of this sound id under this source only, and starts nothing.
    if (info.stop) {
        mixer_->stopSound(soundId, source);
        return 0;
    }
    // Checked per source, so the same id playing in a loaded movie does not block this one.
    if (info.noMultiple && mixer_->isSoundPlaying(soundId, source)) return 0;
    Mixer::EventParams p;
    p.soundId = soundId;
    p.source = source;
    p.group = group;
    // In and out points are counted in samples at the sound's coded rate.
    if (info.inPoint) p.inFrame = toMixFrames(*info.inPoint, *sound);
    if (info.outPoint) p.outFrame = toMixFrames(*info.outPoint, *sound);
    p.loops = info.loops;
    p.envelope = info.envelope;
    p.transform = transform;
    // The cache decodes on first use; an undecodable sound comes back as an empty buffer.
    return mixer_->play(cache_.get(sound), std::move(p));
}

void MovieSound::startSounds(const std::vector<StartSoundCommand>& starts) {
    for (const StartSoundCommand& start : starts) startSound(nullptr, start);
}

void MovieSound::startSound(const Movie* movie, const StartSoundCommand& start) {
    const Movie& m = movie ? *movie : *movie_;
    uint16_t id = start.soundId;
    // A class name takes the place of the id; an unknown name or an unparsable info block starts
    // nothing.
    if (!start.className.empty()) {
        auto it = m.exports.find(start.className);
        if (it == m.exports.end()) return;
        id = it->second;
    }
    const auto info = format::parseSoundInfo(start.soundInfo);
    // Timeline starts go to group 0, the group pause stops.
    if (info) startEvent(id, *info, 0, {}, &m);
}

void MovieSound::playButtonSound(uint16_t buttonId, ButtonSounds::Transition transition) {
    auto it = movie_->buttonSounds.find(buttonId);
    // Transitions past DownToOver are rejected before they index the transitions array; an empty
    // slot plays nothing.
    if (it == movie_->buttonSounds.end() || transition > ButtonSounds::DownToOver) return;
    if (const auto& entry = it->second.transitions[transition]) startEvent(entry->soundId, entry->info);
}

void MovieSound::frameShown(size_t frame) {
    if (paused_ || !stream_.hasStream()) return;
    if (stream_.follows(frame)) return;
    // Not where the stream thought: a jump, a loop back, or the stream's first frame.
    if (stream_.covers(frame)) {
        stream_.start(frame);
        stream_.fill(kStreamAheadFrames);
    } else if (stream_.driving()) {
        stream_.stop();
    }
}

bool MovieSound::streamDriving() const { return !paused_ && stream_.driving(); }

size_t MovieSound::takeStreamFrames() { return paused_ ? 0 : stream_.takeDueFrames(); }

double MovieSound::secondsToNextStreamFrame() const { return stream_.secondsToNextFrame(); }

void MovieSound::keepStreamFed() {
    if (paused_) return;
    stream_.fill(kStreamAheadFrames);
    for (auto& [clip, stream] : clipStreams_) stream.feeder->fill(kStreamAheadFrames);
}

void MovieSound::clipFramesEntered(const std::vector<ClipFrame>& frames) {
    // Collects the clips seen in this call; any clip missing from it is erased at the end, so an
    // empty list, or a paused call, drops every clip stream.
    std::unordered_set<uint64_t> playing;
    for (const ClipFrame& f : frames) {
        if (paused_ || !f.timeline) continue;
        auto it = clipStreams_.find(f.clip);
        if (it == clipStreams_.end()) {
            // Only new clips are refused past the limit; clips already playing keep going.
            if (clipStreams_.size() >= kMaxClipStreams) continue;
            ClipStream fresh{f.movie, std::make_unique<StreamFeeder>(*f.timeline, frameRate_, *mixer_), f.frame};
            it = clipStreams_.emplace(f.clip, std::move(fresh)).first;
        }
        playing.insert(f.clip);
        ClipStream& stream = it->second;
        // With lastFrame 7, frame 8 continues a running feeder, while frame 3 or a feeder that is
        // not yet running restarts it. A fresh stream's lastFrame equals its frame, but it is not
        // running, so it starts.
        const bool next = stream.feeder->running() && f.frame == stream.lastFrame + 1;
        stream.lastFrame = f.frame;
        if (next) continue;
        // Its first frame, or a jump or a loop back: the stream restarts here.
        if (stream.feeder->covers(f.frame)) {
            stream.feeder->start(f.frame);
            stream.feeder->fill(kStreamAheadFrames);
        } else {
            stream.feeder->stop();
        }
    }
    std::erase_if(clipStreams_, [&](const auto& entry) { return !playing.count(entry.first); });
}

void MovieSound::pause() {
    paused_ = true;
    // Clip streams are discarded rather than paused; clipFramesEntered recreates them after
    // resume.
    clipStreams_.clear();
    mixer_->stopGroup(0);  // the timeline's event sounds; the stream keeps its place
    stream_.setPaused(true);
}

void MovieSound::resume() {
    paused_ = false;
    stream_.setPaused(false);
}

void MovieSound::stopAll() {
    stream_.stop();
    clipStreams_.clear();
    mixer_->stopAll();  // every voice is this movie's or a movie's loaded into it
    sources_.clear();
    // Stopped voices never finish normally, so their callbacks are dropped with them.
    callbacks_.clear();
}

void MovieSound::onFinished(Mixer::VoiceId voice, std::function<void()> callback) {
    if (voice) callbacks_[voice] = std::move(callback);
}

void MovieSound::dispatchFinished() {
    for (Mixer::VoiceId id : mixer_->takeFinished()) {
        auto it = callbacks_.find(id);
        if (it == callbacks_.end()) continue;
        // The callback is moved out and erased before it runs, so it may call onFinished or start
        // sounds without touching the entry being read.
        auto callback = std::move(it->second);
        callbacks_.erase(it);
        if (callback) callback();
    }
}

}  // namespace swf
