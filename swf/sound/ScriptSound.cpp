/*
 * Drives one script Sound object through the owner's mixer and cache. A sound is attached from a
 * movie's exports or built from MP3 bytes; each start plays it as one voice in this object's own
 * group and registers a completion callback with the owner. Stopping records the position first,
 * so positionMs still answers after the voice ends. The shared alive_ flag lets a callback that
 * runs after destruction see this and return.
 */
#include "swf/sound/ScriptSound.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace swf {

namespace {
// A local MP3 larger than this is not loaded.
constexpr std::streamoff kMaxMp3Bytes = 64 << 20;
}  // namespace

// The group comes from the owner's counter, so stopping this group touches no other object's
// voices.
ScriptSound::ScriptSound(MovieSound& owner) : owner_(owner), group_(owner.newGroup()) {}

ScriptSound::~ScriptSound() {
    *alive_ = false;
    if (voice_) owner_.mixer().stop(voice_);
}

bool ScriptSound::attachSound(const std::string& name, const Movie* movie) {
    // A failed lookup leaves the current sound and voice untouched.
    auto sound = owner_.soundByName(name, movie);
    if (!sound) return false;
    stop();
    sound_ = std::move(sound);
    source_ = owner_.sourceOf(movie);
    // The decoded buffer is dropped; start fetches it again from the cache.
    pcm_.reset();
    return true;
}

bool ScriptSound::loadMp3File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The size is found by seeking, so an empty file or one over 64 MiB fails before anything is
    // allocated.
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxMp3Bytes) return false;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
    return loadMp3Bytes(std::move(bytes));
}

bool ScriptSound::loadMp3Bytes(std::vector<uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > size_t(kMaxMp3Bytes)) return false;
    auto sound = std::make_shared<SoundDefinition>();
    // These format fields describe the MP3 nominally; the decoder resamples from each decoded
    // frame's own rate and channels.
    sound->format.coding = SoundCoding::Mp3;
    sound->format.sampleRate = 44100;
    sound->format.stereo = true;
    sound->data = std::move(bytes);
    auto pcm = owner_.cache().get(sound);
    // Decoding first means a file that yields no samples leaves the previous sound in place.
    if (pcm->empty()) return false;
    stop();
    sound_ = std::move(sound);
    source_ = 0;
    pcm_ = std::move(pcm);
    return true;
}

void ScriptSound::start(double offsetSeconds, int loops) {
    if (!sound_) return;
    stop();
    if (!pcm_) pcm_ = owner_.cache().get(sound_);
    Mixer::EventParams p;
    p.soundId = sound_->id;
    p.source = source_;
    p.group = group_;
    // A negative offset starts at 0; 1.5 seconds becomes 1.5 × kMixRate frames.
    p.inFrame = size_t(std::max(0.0, offsetSeconds) * kMixRate);
    // Zero or negative loops play once.
    p.loops = uint32_t(std::clamp(loops, 1, 65535));
    p.transform = transform_;
    voice_ = owner_.mixer().play(pcm_, std::move(p));
    std::weak_ptr<bool> alive = alive_;
    owner_.onFinished(voice_, [this, alive] {
        // The alive_ pointer dies with this object, so a late callback finds it expired and
        // returns without touching members.
        if (alive.expired() || !*alive.lock()) return;
        // A voice that ran to its end reports the full duration as its position.
        lastPositionMs_ = durationMs();
        voice_ = 0;
        if (onComplete_) onComplete_();
    });
}

void ScriptSound::stop() {
    if (!voice_) return;
    // positionMs reads the live voice, so it must run before the voice is stopped and voice_
    // cleared.
    lastPositionMs_ = positionMs();
    owner_.mixer().stop(voice_);
    voice_ = 0;
}

// This also clears every callback in the owner, this object's included.
void ScriptSound::stopAllSounds() { owner_.stopAll(); }

void ScriptSound::setVolume(int percent) {
    transform_.volume = std::clamp(percent, 0, 1000);
    setTransform(transform_);
}

int ScriptSound::volume() const { return int(std::lround(transform_.volume)); }

void ScriptSound::setPan(int pan) {
    setTransform(SoundTransform::fromPan(std::clamp(pan, -100, 100), transform_.volume));
}

int ScriptSound::pan() const { return int(std::lround(transform_.pan())); }

void ScriptSound::setTransform(const SoundTransform& t) {
    transform_ = t;
    if (voice_) owner_.mixer().setTransform(voice_, t);
}

double ScriptSound::positionMs() const {
    if (!voice_) return lastPositionMs_;
    const auto pos = owner_.mixer().voicePosition(voice_);
    // When the mixer no longer knows the voice, the last stored position is returned.
    return pos ? double(*pos) * 1000.0 / kMixRate : lastPositionMs_;
}

double ScriptSound::durationMs() const {
    if (!sound_) return 0;
    // The decoded length reflects the ten-minute cut and any MP3 seek skip; without PCM, the
    // length is estimated from sampleCount at the coded rate.
    if (pcm_) return double(frameCountOf(*pcm_)) * 1000.0 / kMixRate;
    return double(sound_->sampleCount) * 1000.0 / std::max<uint32_t>(sound_->format.codedRate(), 1);
}

}  // namespace swf
