#include "tools/render/VideoExport.h"

#include <QImage>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "swf/playback/MoviePlayer.h"
#include "swf/sound/Mixer.h"
#include "tools/render/ExportProgress.h"
#include "tools/render/Interrupt.h"

namespace quorvi {

std::string partialPathFor(const std::string& output) {
    const std::filesystem::path target(output);
    const std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + ".part";
    return (target.parent_path() / name).string();
}

int exportVideo(swf::MoviePlayer& player, const VideoExportRequest& request, std::string& message) {
    using Clock = swf::MoviePlayer::Clock;
    std::error_code ec;
    if (std::filesystem::is_directory(request.output, ec)) {
        message = "cannot write " + request.output + ": it is a folder";
        return 2;
    }
    const double frameRate = player.effectiveFrameRate();
    const std::string partial = partialPathFor(request.output);
    EncodeFailure failure;
    auto encoder = VideoEncoder::open({partial, request.container, request.width, request.height, frameRate,
                                       request.quality},
                                      failure);
    if (!encoder) {
        message = failure.message;
        return failure.exitStatus;
    }

    // Time is the sound made so far, as in the WAV export: the mixer is pulled
    // with no latency, the player advanced before each slice of it, and frame N
    // drawn once the sound reaches N / rate. Both streams start at 0 and count
    // from the same samples, so they cannot drift apart over any length.
    player.setAudioPulled(true);
    std::shared_ptr<swf::Mixer> mixer = player.mixer();
    const Clock::time_point start{};
    const auto at = [&](double seconds) {
        return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    player.play(start);
    constexpr size_t kSlice = 64;  // sounds start within 1.5 ms of their frame
    std::vector<int16_t> sound;
    uint64_t mixed = 0;
    std::string error;
    const auto mixUntil = [&](uint64_t until) {
        sound.clear();
        while (mixed < until) {
            player.advance(at(double(mixed) / swf::kMixRate));
            const size_t n = size_t(std::min<uint64_t>(kSlice, until - mixed));
            const size_t used = sound.size();
            sound.resize(used + n * swf::kMixChannels);
            mixer->mix(sound.data() + used, n);
            mixed += n;
        }
        return encoder->addSound(sound.data(), sound.size() / swf::kMixChannels, error);
    };
    // The first sample of frame N: never past N / rate, so the frame's tick
    // below is the one that plays it.
    const auto firstSampleOf = [&](size_t frame) { return uint64_t(std::llround(double(frame) * swf::kMixRate / frameRate)); };

    ExportProgress progress(request.frames, frameRate, request.progressBar);
    QImage image(request.width, request.height, QImage::Format_ARGB32_Premultiplied);
    size_t done = 0;
    for (; done < request.frames && !interruptSignal(); ++done) {
        if (!mixUntil(firstSampleOf(done))) break;
        // Frame N's tick is due at exactly N / rate (the player's own reckoning).
        player.advance(at(double(done) / frameRate));
        // Only what changed is drawn into the same image, as in the window.
        player.render(image, 1.0);
        if (!encoder->addPicture(image, int64_t(done), error)) break;
        if (request.showProgress) progress.update(done + 1);
    }
    if (error.empty()) mixUntil(firstSampleOf(done));
    if (request.showProgress) progress.finish();
    if (error.empty()) encoder->finish(error);
    if (!error.empty()) {
        encoder.reset();  // removes the partial file
        message = error;
        return 2;
    }
    if (std::rename(partial.c_str(), request.output.c_str()) != 0) {
        std::remove(partial.c_str());
        message = "cannot write " + request.output;
        return 2;
    }
    if (const int signal = interruptSignal()) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.2f", double(done) / frameRate);
        message = "interrupted: " + request.output + " holds the first " + seconds + " s (" + std::to_string(done) +
                  " frames) and plays";
        return 128 + signal;
    }
    return 0;
}

}  // namespace quorvi
