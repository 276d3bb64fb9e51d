#pragma once
// Keeps the mixer running in real time when nothing else pulls its samples
// (no audio device): sounds move on, finish and call back, and a sound
// stream keeps driving the picture, all without being heard.

#include <chrono>
#include <cstdint>

#include "swf/sound/Mixer.h"

namespace swf {

class SilentClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit SilentClock(Mixer& mixer) : mixer_(mixer) {}

    void restart(Clock::time_point now) {
        start_ = now;
        pulled_ = 0;
    }

    // Mixes (and drops) everything due by `now`. After a long stall at most a
    // second is caught up and the count starts again.
    void pullUntil(Clock::time_point now) {
        if (now <= start_) return;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        uint64_t due = uint64_t(elapsed * kMixRate);
        if (due <= pulled_) return;
        uint64_t todo = due - pulled_;
        if (todo > uint64_t(kMixRate)) {
            todo = kMixRate;
            restart(now);
        } else {
            pulled_ = due;
        }
        while (todo > 0) {
            const size_t n = size_t(std::min<uint64_t>(todo, kChunk));
            mixer_.mix(scratch_, n);
            todo -= n;
        }
    }

private:
    static constexpr size_t kChunk = 1024;
    Mixer& mixer_;
    Clock::time_point start_{};
    uint64_t pulled_ = 0;
    int16_t scratch_[kChunk * kMixChannels];
};

}  // namespace swf
