/*
 * Mixes every voice into one interleaved stereo stream. Event voices play a range of a shared
 * decoded buffer, with loops and an optional envelope, and stream voices play samples pushed into
 * their own queue. Every public method takes mutex_, so the movie's thread and the audio thread
 * never touch voices_, finished_ or master_ at the same time. mix() adds each audible voice into a
 * 32-bit accumulator, moves finished voices' ids to finished_, applies the master gains and clips
 * to 16 bits. play, pushStream and setPaused notify wake_ so that a waitActive() caller re-checks
 * for sound.
 */
#include "swf/sound/Mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace swf {

// A script's percentages as fractions; out-of-range values are clamped here,
// once, so the mix loop multiplies by bounded gains. (Not a finite check: the
// master transform adds that.)
Mixer::Gains Mixer::gainsOf(const SoundTransform& t) {
    Gains g;
    // Volume is clamped to 0..1000 percent and becomes 0..10, so 150 gives 1.5. The channel terms
    // are clamped to ±1000 and become ±10.
    g.volume = float(std::clamp(t.volume, 0.0, 1000.0) / 100.0);
    g.leftToLeft = float(std::clamp(t.ll, -1000.0, 1000.0) / 100.0);
    g.rightToLeft = float(std::clamp(t.lr, -1000.0, 1000.0) / 100.0);
    g.rightToRight = float(std::clamp(t.rr, -1000.0, 1000.0) / 100.0);
    g.leftToRight = float(std::clamp(t.rl, -1000.0, 1000.0) / 100.0);
    return g;
}

struct Mixer::Voice {
    VoiceId id = 0;
    uint16_t soundId = 0;
    uint32_t source = 0;
    uint32_t group = 0;
    bool stream = false;
    bool paused = false;
    bool done = false;
    Gains gains;
    // Event voices.
    std::shared_ptr<const PcmBuffer> pcm;
    // `in`, `out` and `pos` are frame indices into pcm. play() keeps in <= out <= length, and pos
    // starts at in.
    size_t in = 0, out = 0, pos = 0;
    // This counts the passes left, including the current one, and is at least 1.
    uint32_t loopsLeft = 1;
    std::vector<EnvelopePoint> envelope;
    size_t envelopeIndex = 0;  // the segment `pos` was last found in
    // Stream voices: pushed samples from `head` on are still to be played.
    std::vector<int16_t> queue;
    size_t head = 0;
    // This counts frames mixed from the queue, and streamHeard reads it.
    uint64_t consumed = 0;

    // A stream with an empty queue is not audible but is not done either, so it stays until it is
    // stopped.
    bool audible() const { return !done && !paused && (!stream || head < queue.size()); }

    // Envelope levels (0..1) at the voice's position; linear between points.
    void envelopeAt(size_t position, float& left, float& right) {
        if (envelope.empty()) {
            left = right = 1;
            return;
        }
        // The search restarts from the first point when the position moved back, as on a loop
        // restart. Otherwise it continues forward from the last segment, so steady playback rarely
        // scans.
        if (envelopeIndex >= envelope.size() || envelope[envelopeIndex].position44 > position) envelopeIndex = 0;
        while (envelopeIndex + 1 < envelope.size() && envelope[envelopeIndex + 1].position44 <= position)
            ++envelopeIndex;
        const EnvelopePoint& a = envelope[envelopeIndex];
        constexpr float kFull = 32768.0f;
        // Before the first point or past the last one, the level of the nearest point is held.
        if (position <= a.position44 || envelopeIndex + 1 == envelope.size()) {
            left = a.left / kFull;
            right = a.right / kFull;
            return;
        }
        const EnvelopePoint& b = envelope[envelopeIndex + 1];
        // Here a.position44 < position < b.position44, so the divisor is positive. With a at 0
        // with level 32768, b at 44100 with level 0, and position 11025, t is 0.25 and the level
        // is 0.75.
        const float t = float(position - a.position44) / float(b.position44 - a.position44);
        left = (a.left + (float(b.left) - a.left) * t) / kFull;
        right = (a.right + (float(b.right) - a.right) * t) / kFull;
    }

    // Adds up to `frames` frames of this voice to `acc`.
    void mixInto(int32_t* acc, size_t frames) {
        const Gains& t = gains;
        // Volume is folded into the four channel gains once per call, not once per frame.
        const float ll = t.leftToLeft * t.volume, rl = t.rightToLeft * t.volume;
        const float lr = t.leftToRight * t.volume, rr = t.rightToRight * t.volume;
        if (stream) {
            // Only whole queued frames are mixed. If fewer than `frames` are queued, the rest of
            // acc gets nothing from this voice.
            const size_t n = std::min(frames, (queue.size() - head) / kMixChannels);
            const int16_t* s = queue.data() + head;
            for (size_t i = 0; i < n; ++i) {
                const float l = s[2 * i], r = s[2 * i + 1];
                acc[2 * i] += int32_t(l * ll + r * rl);
                acc[2 * i + 1] += int32_t(l * lr + r * rr);
            }
            head += n * kMixChannels;
            consumed += n;
            // The queue is compacted only once more than 65536 samples are used and they are over
            // half of it, so the cost of erase is spread over many calls.
            if (head > 65536 && head * 2 > queue.size()) {
                queue.erase(queue.begin(), queue.begin() + ptrdiff_t(head));
                head = 0;
            }
            return;
        }
        const int16_t* s = pcm->data();
        for (size_t i = 0; i < frames; ++i) {
            // On reaching `out`, playback jumps back to `in` while loops remain. On the last pass
            // the voice is marked done, and mix() then reports and removes it.
            if (pos >= out) {
                if (loopsLeft > 1) {
                    --loopsLeft;
                    pos = in;
                } else {
                    done = true;
                    return;
                }
                if (pos >= out) {
                    done = true;
                    return;
                }
            }
            float gl, gr;
            envelopeAt(pos, gl, gr);
            const float l = s[2 * pos], r = s[2 * pos + 1];
            // Envelope levels scale each output channel after the channel mix.
            acc[2 * i] += int32_t((l * ll + r * rl) * gl);
            acc[2 * i + 1] += int32_t((l * lr + r * rr) * gr);
            ++pos;
        }
    }
};

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

Mixer::Voice* Mixer::find(VoiceId id) const {
    for (const auto& v : voices_)
        if (v->id == id) return v.get();
    return nullptr;
}

void Mixer::dropOldestIfFull() {
    // The earliest-added voice is erased without being reported in finished_.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
}

Mixer::VoiceId Mixer::play(std::shared_ptr<const PcmBuffer> pcm, EventParams params) {
    auto v = std::make_unique<Voice>();
    const size_t length = pcm ? frameCountOf(*pcm) : 0;
    v->pcm = std::move(pcm);
    v->soundId = params.soundId;
    v->source = params.source;
    v->group = params.group;
    // With no outFrame the voice plays to the end. For a 1000-frame sound, outFrame 2000 gives
    // 1000, and inFrame 1500 clamps to 1000, so the voice starts done.
    v->out = std::min(params.outFrame.value_or(length), length);
    v->in = std::min(params.inFrame, v->out);
    v->pos = v->in;
    // Zero loops is treated as one pass.
    v->loopsLeft = std::max<uint32_t>(params.loops, 1);
    v->envelope = std::move(params.envelope);
    v->gains = gainsOf(params.transform);
    v->done = v->in >= v->out;
    std::lock_guard lock(mutex_);
    v->id = nextId_++;
    const VoiceId id = v->id;
    // An empty range never enters voices_: isPlaying returns false at once, and the id is reported
    // through takeFinished.
    if (v->done) {
        finished_.push_back(id);
        return id;
    }
    dropOldestIfFull();
    voices_.push_back(std::move(v));
    wake_.notify_all();
    return id;
}

Mixer::VoiceId Mixer::openStream(uint32_t group) {
    auto v = std::make_unique<Voice>();
    v->stream = true;
    v->group = group;
    std::lock_guard lock(mutex_);
    v->id = nextId_++;
    const VoiceId id = v->id;
    dropOldestIfFull();
    voices_.push_back(std::move(v));
    // No notify is needed here because an empty stream is not audible. The first pushStream wakes
    // the audio thread.
    return id;
}

void Mixer::pushStream(VoiceId id, const int16_t* samples, size_t frames) {
    std::lock_guard lock(mutex_);
    Voice* v = find(id);
    if (!v || !v->stream || frames == 0) return;
    // This reads frames * kMixChannels samples from `samples`.
    v->queue.insert(v->queue.end(), samples, samples + frames * kMixChannels);
    wake_.notify_all();
}

size_t Mixer::streamQueued(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    return v && v->stream ? (v->queue.size() - v->head) / kMixChannels : 0;
}

uint64_t Mixer::streamHeard(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    if (!v || !v->stream) return 0;
    // Heard frames are mixed frames minus the output's latency, floored at zero. For example, 3000
    // consumed with a latency of 2048 gives 952.
    return v->consumed > outputLatency_ ? v->consumed - outputLatency_ : 0;
}

void Mixer::setPaused(VoiceId id, bool paused) {
    std::lock_guard lock(mutex_);
    // This notifies even for an unknown id or a pause, and waitActive re-checks its condition
    // either way.
    if (Voice* v = find(id)) v->paused = paused;
    wake_.notify_all();
}

void Mixer::setTransform(VoiceId id, const SoundTransform& t) {
    const Gains g = gainsOf(t);
    std::lock_guard lock(mutex_);
    if (Voice* v = find(id)) v->gains = g;
}

void Mixer::stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    // A stopped voice is erased outright, so its id never reaches finished_.
    std::erase_if(voices_, [&](const auto& v) { return v->id == id; });
}

void Mixer::stopSound(uint16_t soundId, uint32_t source) {
    std::lock_guard lock(mutex_);
    // Stream voices are left playing here.
    std::erase_if(voices_, [&](const auto& v) { return !v->stream && v->soundId == soundId && v->source == source; });
}

void Mixer::stopSource(uint32_t source) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const auto& v) { return v->source == source; });
}

void Mixer::stopGroup(uint32_t group) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const auto& v) { return v->group == group; });
}

void Mixer::stopAll() {
    std::lock_guard lock(mutex_);
    voices_.clear();
    // Ids that finished but were not yet taken are dropped too.
    finished_.clear();
}

bool Mixer::isPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    // A paused voice still counts as playing. An id that was stopped, dropped or already removed
    // after finishing gives false.
    return v && !v->done;
}

bool Mixer::isSoundPlaying(uint16_t soundId, uint32_t source) const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [&](const auto& v) {
        return !v->stream && !v->done && v->soundId == soundId && v->source == source;
    });
}

std::optional<size_t> Mixer::voicePosition(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = find(id);
    if (!v || v->stream) return std::nullopt;
    // This is an absolute frame index in the decoded sound, not an offset from `in`.
    return v->pos;
}

size_t Mixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

std::vector<Mixer::VoiceId> Mixer::takeFinished() {
    std::lock_guard lock(mutex_);
    return std::exchange(finished_, {});
}

void Mixer::mix(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    // The count grows on silent calls too.
    framesMixed_ += frames;
    if (voices_.empty()) {
        std::fill(out, out + frames * kMixChannels, int16_t(0));
        return;
    }
    // The 32-bit accumulator holds the sum of many 16-bit voices without wrapping until the final
    // clip.
    accumulator_.assign(frames * kMixChannels, 0);
    for (auto& v : voices_)
        if (v->audible()) v->mixInto(accumulator_.data(), frames);
    // Finished voices are removed only after the mixing pass. Their ids queue in finished_ for
    // takeFinished on the movie's thread.
    for (auto it = voices_.begin(); it != voices_.end();) {
        if ((*it)->done) {
            finished_.push_back((*it)->id);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    // Default Gains are the identity mix, so the pass is skipped.
    if (master_ != Gains{}) {
        const double v = master_.volume;
        const double ll = master_.leftToLeft * v, rl = master_.rightToLeft * v;
        const double lr = master_.leftToRight * v, rr = master_.rightToRight * v;
        for (size_t i = 0; i < frames * kMixChannels; i += kMixChannels) {
            const double left = accumulator_[i], right = accumulator_[i + 1];
            // Clamped before the conversion: a loud sum times a large factor must not overflow.
            accumulator_[i] = int32_t(std::clamp(std::lround(left * ll + right * rl), -(1L << 30), 1L << 30));
            accumulator_[i + 1] = int32_t(std::clamp(std::lround(left * lr + right * rr), -(1L << 30), 1L << 30));
        }
    }
    // Loud sums are clipped, never wrapped around.
    for (size_t i = 0; i < frames * kMixChannels; ++i)
        out[i] = int16_t(std::clamp<int32_t>(accumulator_[i], INT16_MIN, INT16_MAX));
}

void Mixer::setMasterTransform(const SoundTransform& t) {
    auto finite = [](float f, float fallback, float lo, float hi) {
        return std::isfinite(f) ? std::clamp(f, lo, hi) : fallback;
    };
    const Gains g = gainsOf(t);
    Gains m;
    // A NaN passes through gainsOf's clamp, so non-finite values fall back to the identity mix
    // here: 1 for volume and the straight channels, and 0 for the crossed ones.
    m.volume = finite(g.volume, 1, 0, 10);
    m.leftToLeft = finite(g.leftToLeft, 1, -10, 10);
    m.rightToLeft = finite(g.rightToLeft, 0, -10, 10);
    m.leftToRight = finite(g.leftToRight, 0, -10, 10);
    m.rightToRight = finite(g.rightToRight, 1, -10, 10);
    std::lock_guard lock(mutex_);
    master_ = m;
}

bool Mixer::active() const {
    std::lock_guard lock(mutex_);
    return std::any_of(voices_.begin(), voices_.end(), [](const auto& v) { return v->audible(); });
}

bool Mixer::waitActive(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate form re-checks after spurious wakeups. The call returns false when the timeout
    // passes with nothing audible.
    return wake_.wait_for(lock, timeout, [&] {
        return std::any_of(voices_.begin(), voices_.end(), [](const auto& v) { return v->audible(); });
    });
}

// Only streamHeard reads this value.
void Mixer::setOutputLatency(size_t frames) {
    std::lock_guard lock(mutex_);
    outputLatency_ = frames;
}

uint64_t Mixer::framesMixed() const {
    std::lock_guard lock(mutex_);
    return framesMixed_;
}

}  // namespace swf
