#include "tools/render/MovieSurvey.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "swf/playback/MoviePlayer.h"
#include "swf/sound/Mixer.h"
#include "tools/render/MovieInfo.h"

namespace quorvi {

namespace {

// Quieter than this (about -60 dB) is not heard.
constexpr int kAudibleLevel = 32;

// The first frame as it shows once loaded, the stage fitted into the thumbnail's box.
bool writeThumbnail(swf::MoviePlayer& player, const std::string& path) {
    const auto& stage = player.movie()->header.frameSize;
    const double w = std::max(1.0, stage.width() / 20.0), h = std::max(1.0, stage.height() / 20.0);
    const double scale = std::min({1.0, kThumbnailWidth / w, kThumbnailHeight / h});
    QImage image(std::max(1, int(std::lround(w * scale))), std::max(1, int(std::lround(h * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    player.render(image, 1.0);
    // Written under another name and renamed: two copies of one file in a batch
    // share the thumbnail, and a reader never sees half of it.
    const std::string partial = path + "." + std::to_string(::getpid()) + ".part";
    if (!image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(partial), "PNG")) return false;
    if (std::rename(partial.c_str(), path.c_str()) == 0) return true;
    std::remove(partial.c_str());
    return false;
}

struct AudioSpan {
    double heard = 0;   // seconds to the end of the last audible sample
    double window = 0;  // seconds played
};

// Plays the movie from where it is (its first frame), pulling the mixer as the
// WAV export does, for the window; the window is the main timeline's length,
// or a fixed span when scripts decide how long the movie plays.
AudioSpan measureSound(swf::MoviePlayer& player) {
    using Clock = swf::MoviePlayer::Clock;
    const swf::Movie& movie = *player.movie();
    const bool scripted = movie.hasActionScript12 || movie.hasActionScript3;
    const double timeline = double(player.frameCount()) / player.effectiveFrameRate();
    const double window = std::min(kSurveyMaxWindow, scripted ? kSurveyScriptedWindow : timeline);
    const uint64_t total = uint64_t(std::llround(window * swf::kMixRate));

    player.setAudioPulled(true);
    std::shared_ptr<swf::Mixer> mixer = player.mixer();
    const Clock::time_point start{};
    player.play(start);
    constexpr size_t kSlice = 256;
    std::vector<int16_t> buffer(kSlice * swf::kMixChannels);
    uint64_t lastAudible = 0;
    for (uint64_t done = 0; done < total;) {
        player.advance(start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(double(done) / swf::kMixRate)));
        const size_t n = size_t(std::min<uint64_t>(kSlice, total - done));
        mixer->mix(buffer.data(), n);
        for (size_t i = 0; i < n * swf::kMixChannels; ++i)
            if (std::abs(int(buffer[i])) > kAudibleLevel) lastAudible = done + i / swf::kMixChannels + 1;
        done += n;
    }
    player.stop();
    return {double(lastAudible) / swf::kMixRate, window};
}

}  // namespace

QJsonObject surveyMovie(const std::string& moviePath, const std::string& thumbnailPath) {
    QJsonArray trace;
    size_t traceLines = 0;
    swf::MoviePlayer player;
    player.setTraceSink([&](std::string_view line) {
        if (traceLines++ >= kSurveyTraceLines) return;
        trace.append(QString::fromUtf8(line.data(), qsizetype(std::min(line.size(), kSurveyTraceLineBytes))));
    });
    player.setDiagnosticSink([](std::string_view) {});

    QJsonObject record;
    const swf::LoadResult loaded = player.loadFile(moviePath);
    if (!loaded.ok()) {
        record["status"] = "invalid";
        record["error"] = QString::fromStdString(loaded.detail);
        return record;
    }
    record = QJsonDocument::fromJson(QByteArray::fromStdString(movieInfoJson(*player.movie()))).object();
    record["status"] = "ok";
    record["thumbnail_written"] = writeThumbnail(player, thumbnailPath);
    const AudioSpan sound = measureSound(player);
    record["audio_seconds"] = std::round(sound.heard * 1000) / 1000;
    record["audio_window_seconds"] = std::round(sound.window * 1000) / 1000;
    record["trace"] = trace;
    record["trace_lines"] = qint64(traceLines);
    return record;
}

}  // namespace quorvi
