#pragma once
// Plays a movie the way quorvi-render --audio does: the test pulls the mixer
// and moves the player's clock by the sound written.

#include <chrono>
#include <vector>

#include "swf/playback/MoviePlayer.h"
#include "swf/sound/Mixer.h"

namespace soundtest {

class PulledPlayer {
public:
    using Clock = swf::MoviePlayer::Clock;
    explicit PulledPlayer(swf::MoviePlayer& p) : player(p) {
        player.setAudioPulled(true);
        player.play(start);
    }
    Clock::time_point at(uint64_t frames) const {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(frames) / swf::kMixRate));
    }
    // Plays `frames` frames of sound in small steps, appending them to `out`.
    void run(uint64_t frames, std::vector<int16_t>& out) {
        constexpr uint64_t kChunk = 64;
        std::vector<int16_t> buf(kChunk * 2);
        for (uint64_t end = mixed + frames; mixed < end;) {
            player.advance(at(mixed));
            const size_t n = size_t(std::min(kChunk, end - mixed));
            player.mixer()->mix(buf.data(), n);
            out.insert(out.end(), buf.begin(), buf.begin() + long(n * 2));
            mixed += n;
        }
    }

    swf::MoviePlayer& player;
    Clock::time_point start{};
    uint64_t mixed = 0;
};

}  // namespace soundtest
