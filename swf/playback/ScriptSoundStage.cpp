/*
 * Serves script Sound objects over the movie's sound. Each channel id maps to a ScriptSound made
 * on first use, and past kMaxChannels the least recently used idle channel is evicted. Per-target
 * mixes live in mix_ and are pushed to the channels playing for that target, while the whole-movie
 * key goes to the mixer's master transform. Each sound's completion callback queues its channel id
 * into completed_, which takeCompleted drains.
 */
#include "swf/playback/ScriptSoundStage.h"

#include <algorithm>

#include "swf/playback/LocalFiles.h"

namespace swf {

namespace {

// The whole movie's mix (a Sound made without a target) applies to every channel.
constexpr std::pair<uint32_t, uint32_t> kWholeMovie{0, 0};

}  // namespace

ScriptSoundStage::ScriptSoundStage(MovieSound& sound, std::string movieFolder)
    : sound_(sound), folder_(std::move(movieFolder)) {}

// Resetting the master transform keeps a whole-movie mix set by scripts from outliving the stage.
ScriptSoundStage::~ScriptSoundStage() { sound_.mixer().setMasterTransform({}); }

ScriptSoundStage::Channel& ScriptSoundStage::channel(uint32_t id) {
    auto it = channels_.find(id);
    if (it == channels_.end()) {
        if (channels_.size() >= kMaxChannels) {
            // Forget the longest-unused channel that is not sounding.
            auto victim = channels_.end();
            for (auto c = channels_.begin(); c != channels_.end(); ++c) {
                if (c->second.sound->isPlaying()) continue;
                if (victim == channels_.end() || c->second.lastUse < victim->second.lastUse) victim = c;
            }
            // When every channel is sounding, the map's first entry is dropped anyway so the new
            // channel still fits.
            if (victim == channels_.end()) victim = channels_.begin();
            channels_.erase(victim);
        }
        it = channels_.emplace(id, Channel{}).first;
        it->second.sound = std::make_unique<ScriptSound>(sound_);
        // A weak pointer means a sound finishing after the stage is gone pushes nothing. The list
        // holds at most kMaxChannels * 4 = 4096 ids between takeCompleted calls.
        std::weak_ptr<std::vector<uint32_t>> completed = completed_;
        it->second.sound->onComplete([completed, id] {
            if (auto list = completed.lock(); list && list->size() < kMaxChannels * 4) list->push_back(id);
        });
    }
    // lastUse comes from a running counter bumped on every lookup, and it sets the eviction order.
    it->second.lastUse = ++uses_;
    return it->second;
}

// A channel of the whole movie gets the identity transform so its mix is not applied twice. Other
// targets get their stored mix, or the default when none was set.
SoundTransform ScriptSoundStage::mixOf(TargetKey target) const {
    SoundTransform t;
    if (auto it = mix_.find(target); it != mix_.end()) t = it->second;
    // The mixer's master transform carries the whole movie's mix.
    return target == kWholeMovie ? SoundTransform{} : t;
}

std::optional<double> ScriptSoundStage::exportedSound(std::string_view exportName, const Movie* movie) {
    auto sound = sound_.soundByName(std::string(exportName), movie);
    if (!sound) return std::nullopt;
    // Duration in ms is samples * 1000 / rate, so 44100 samples at 22050 Hz gives 2000 ms. A rate
    // of 0 is clamped to 1 to avoid dividing by zero.
    return double(sound->sampleCount) * 1000.0 / std::max<uint32_t>(sound->format.codedRate(), 1);
}

std::optional<double> ScriptSoundStage::loadLocalSound(uint32_t id, std::string_view url, bool) {
    if (folder_.empty()) return std::nullopt;
    auto bytes = readLocalFile(folder_, url, kMaxLoadBytes);
    if (!bytes) return std::nullopt;
    Channel& c = channel(id);
    // Only a successful load clears the export name, so a later start with that name attaches it
    // again.
    if (!c.sound->loadMp3Bytes(std::vector<uint8_t>(bytes->begin(), bytes->end()))) return std::nullopt;
    c.attached.clear();
    return c.sound->durationMs();
}

void ScriptSoundStage::start(uint32_t id, avm1::ClipHandle target, std::string_view exportName,
                             double offsetSeconds, int loops, const Movie* movie) {
    Channel& c = channel(id);
    // The sound is re-attached only when the export name or its movie changed. An empty name plays
    // whatever the channel already holds.
    if (!exportName.empty() && (c.attached != exportName || c.attachedFrom != movie)) {
        if (!c.sound->attachSound(std::string(exportName), movie)) return;
        c.attached = std::string(exportName);
        c.attachedFrom = movie;
    }
    if (!c.sound->hasSound()) return;
    c.target = key(target);
    c.sound->setTransform(mixOf(c.target));
    c.sound->start(offsetSeconds, loops);
}

void ScriptSoundStage::stop(avm1::ClipHandle target, std::string_view exportName, const Movie* movie) {
    const TargetKey k = key(target);
    if (!exportName.empty()) {
        // A named sound stops wherever it plays, timelines included.
        if (auto sound = sound_.soundByName(std::string(exportName), movie))
            sound_.mixer().stopSound(sound->id, sound_.sourceOf(movie));
        for (auto& [id, c] : channels_)
            if (c.attached == exportName && c.attachedFrom == movie) c.sound->stop();
        return;
    }
    if (k == kWholeMovie) {
        sound_.stopAll();
        for (auto& [id, c] : channels_) c.sound->stop();
        return;
    }
    for (auto& [id, c] : channels_)
        if (c.target == k) c.sound->stop();
}

double ScriptSoundStage::positionMs(uint32_t id) {
    auto it = channels_.find(id);
    return it == channels_.end() ? 0 : it->second.sound->positionMs();
}

SoundTransform ScriptSoundStage::transform(avm1::ClipHandle target) {
    auto it = mix_.find(key(target));
    return it == mix_.end() ? SoundTransform{} : it->second;
}

void ScriptSoundStage::setTransform(avm1::ClipHandle target, const SoundTransform& t) {
    const TargetKey k = key(target);
    // Once 4096 targets have mixes, new targets are ignored while existing ones still update.
    if (mix_.size() >= 4096 && !mix_.count(k)) return;
    mix_[k] = t;
    if (k == kWholeMovie) sound_.mixer().setMasterTransform(t);
    for (auto& [id, c] : channels_)
        if (k == kWholeMovie || c.target == k) c.sound->setTransform(mixOf(c.target));
}

bool ScriptSoundStage::anyPlaying() const {
    return std::any_of(channels_.begin(), channels_.end(), [](const auto& c) { return c.second.sound->isPlaying(); });
}

std::vector<uint32_t> ScriptSoundStage::takeCompleted() {
    std::vector<uint32_t> out;
    // Swapping leaves completed_ empty but keeps the same shared vector that the callbacks point
    // to.
    out.swap(*completed_);
    return out;
}

}  // namespace swf
