/*
 * Renders a movie's sound offline into a 16-bit PCM WAV file. exportAudio first derives the number
 * of sample frames from the tick count and the player's effective frame rate, then writes the
 * header with that size up front. It then switches the player to pulled audio and plays from a
 * zero time point. In a loop, it advances the player to the time of the sound written so far and
 * pulls up to 64 frames from the mixer. Stream errors are checked once, after the player is
 * stopped.
 */
#include "tools/render/AudioExport.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "swf/playback/MoviePlayer.h"
#include "swf/sound/Mixer.h"

namespace quorvi {

namespace {

// Writes the value least significant byte first, the byte order RIFF uses.
void put32(std::ofstream& out, uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}
void put16(std::ofstream& out, uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

// The canonical 44-byte header of 16-bit PCM.
void writeWavHeader(std::ofstream& out, uint32_t frames) {
    // Data size is frames × channels × 2 bytes per 16-bit sample.
    const uint32_t dataBytes = frames * swf::kMixChannels * 2;
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // data.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, swf::kMixChannels);
    put32(out, swf::kMixRate);
    put32(out, swf::kMixRate * swf::kMixChannels * 2);
    put16(out, swf::kMixChannels * 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
}

}  // namespace

bool exportAudio(swf::MoviePlayer& player, size_t ticks, const std::string& wavPath, std::string& error) {
    using Clock = swf::MoviePlayer::Clock;
    const double seconds = double(ticks) / player.effectiveFrameRate();
    const uint64_t total = uint64_t(std::llround(seconds * swf::kMixRate));
    // Limits total so that total * 4 plus the header stays within the 32-bit size fields.
    if (total > uint64_t(UINT32_MAX / 4 - 64)) {
        error = "too long for a WAV file";
        return false;
    }
    std::ofstream out(wavPath, std::ios::binary);
    if (!out) {
        error = "cannot write " + wavPath;
        return false;
    }
    writeWavHeader(out, uint32_t(total));

    // The mixer is pulled here, with no latency: the clock is the sound written so far.
    player.setAudioPulled(true);
    std::shared_ptr<swf::Mixer> mixer = player.mixer();
    const Clock::time_point start{};
    player.play(start);
    constexpr size_t kChunk = 64;  // frames start within 1.5 ms of their time
    std::vector<int16_t> buffer(kChunk * swf::kMixChannels);
    for (uint64_t done = 0; done < total;) {
        // The player's clock is derived from samples written, so game time follows the audio
        // exactly. Each pull happens only after the player has been advanced to that moment.
        const auto at = start + std::chrono::duration_cast<Clock::duration>(
                                    std::chrono::duration<double>(double(done) / swf::kMixRate));
        player.advance(at);
        // The final chunk is shorter when total is not a multiple of 64.
        const size_t n = size_t(std::min<uint64_t>(kChunk, total - done));
        mixer->mix(buffer.data(), n);
        // WAV is little-endian, as is every machine this builds for.
        out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(n * swf::kMixChannels * 2));
        done += n;
    }
    player.stop();
    if (!out) {
        error = "cannot write " + wavPath;
        return false;
    }
    return true;
}

}  // namespace quorvi
