// quorvi-render: renders one frame of a movie to PNG, describes a movie as
// JSON, prints its trace, exports its sound or a video, or surveys many movies.
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "swf/playback/MoviePlayer.h"
#include "tools/render/AudioExport.h"
#include "tools/render/BatchRun.h"
#include "tools/render/ChildProcess.h"
#include "tools/render/Interrupt.h"
#include "tools/render/MovieInfo.h"
#include "tools/render/MovieSurvey.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/VideoExport.h"

namespace {

const char* kUsage =
    "usage: quorvi-render [--frame N] [--every-frame] [--size WxH] [--scale-mode showall|noborder|exactfit|noscale]\n"
    "                     [--quality low|medium|high] MOVIE OUT.png\n"
    "       quorvi-render --info MOVIE\n"
    "       quorvi-render --trace [--frames N] MOVIE\n"
    "       quorvi-render --audio OUT.wav [--frames N] MOVIE\n"
    "       quorvi-render --video OUT.mp4|OUT.webm|OUT.mkv [--size WxH] [--seconds S | --frames N]\n"
    "                     [--quality low|medium|high] [--scale-mode ...] MOVIE\n"
    "       quorvi-render --batch LIST --out DIR [--jobs N] [--timeout S] [--memory MB] [--shard K/N]\n"
    "       quorvi-render --merge DIR SHARD_DIR...\n";

// Qt's own warnings (about runtime directories and the like) are noise for a
// command-line tool whose stderr carries one-line errors.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quorvi-render: %s\n", message.toLocal8Bit().constData());
}

// In a batch's child: says on standard error that memory ran out (the batch
// reads it should the child then crash), then lets the allocation fail.
void onAllocationFailure() {
    static const char mark[] = "quorvi-render: out of memory\n";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, mark, sizeof mark - 1);
    throw std::bad_alloc();
}

void useOffscreenPlatform() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// One movie of a batch: its record as one line of JSON on standard output.
int surveyChild(const quorvi::RenderOptions& options, char** argv) {
    std::set_new_handler(onAllocationFailure);
    try {
        useOffscreenPlatform();
        int qtArgc = 1;
        QGuiApplication app(qtArgc, argv);
        const QJsonObject record = quorvi::surveyMovie(options.movie, options.thumbnail);
        const QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact) + "\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    } catch (const std::bad_alloc&) {
        std::_Exit(quorvi::kExitOutOfMemory);
    }
}

unsigned coresAvailable() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, unsigned(sysconf(_SC_NPROCESSORS_ONLN)));
}

std::string thisExecutable(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string(argv0);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(quietQtMessages);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = quorvi::parseRenderOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "quorvi-render: %s\n%s", error.c_str(), kUsage);
        return 1;
    }

    using quorvi::RenderMode;
    const RenderMode mode = options->mode;
    if (mode == RenderMode::SurveyChild) return surveyChild(*options, argv);
    if (mode == RenderMode::Merge) return quorvi::mergeResults(options->output, options->mergeInputs);
    if (mode == RenderMode::Batch) {
        quorvi::BatchSettings batch;
        batch.list = options->list;
        batch.outDir = options->output;
        batch.program = thisExecutable(argv[0]);
        batch.jobs = options->jobs ? options->jobs : coresAvailable();
        batch.timeoutSeconds = options->timeoutSeconds;
        batch.memoryMegabytes = options->memoryMegabytes;
        batch.shardIndex = options->shardIndex;
        batch.shardCount = options->shardCount;
        return quorvi::runBatch(batch);
    }

    swf::MoviePlayer player;
    if (mode == RenderMode::Trace) {
        // Each line as the output panel shows it: a carriage return inside a line breaks it.
        player.setTraceSink([](std::string_view line) {
            std::string text(line);
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\r') {
                    if (i + 1 < text.size() && text[i + 1] == '\n') text.erase(i, 1);
                    else text[i] = '\n';
                }
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fputc('\n', stdout);
        });
    }
    swf::LoadResult loaded = player.loadFile(options->movie);
    if (!loaded.ok()) {
        std::fprintf(stderr, "quorvi-render: %s: %s\n", options->movie.c_str(), loaded.detail.c_str());
        return 2;
    }
    const swf::Movie& movie = *player.movie();
    if (mode == RenderMode::Info) {
        std::printf("%s\n", quorvi::movieInfoJson(movie).c_str());
        return 0;
    }
    if (mode == RenderMode::Audio) {
        std::string why;
        if (!quorvi::exportAudio(player, options->frames.value_or(player.frameCount()), options->output, why)) {
            std::fprintf(stderr, "quorvi-render: %s\n", why.c_str());
            return 2;
        }
        return 0;
    }
    if (mode == RenderMode::Trace) {
        // The first frame played at load; each further one is a tick.
        const size_t frames = options->frames.value_or(player.frameCount());
        player.playFrames(frames - 1);
        std::fflush(stdout);
        return 0;
    }
    // A movie with scripts plays on past its last frame (it loops, or its scripts decide).
    if (mode == RenderMode::Picture && !movie.hasActionScript12 && options->frame > player.frameCount()) {
        std::fprintf(stderr, "quorvi-render: %s: frame %zu is beyond the last frame (%zu)\n",
                     options->movie.c_str(), options->frame, player.frameCount());
        return 2;
    }

    int width = options->width, height = options->height;
    if (width == 0) {
        const auto& stage = movie.header.frameSize;
        width = std::clamp((stage.width() + 19) / 20, 1, 8192);
        height = std::clamp((stage.height() + 19) / 20, 1, 8192);
    }
    player.setScaleMode(options->scaleMode);
    player.setQuality(options->quality);

    // Text drawn with system fonts needs a Gui application; it never opens a window.
    useOffscreenPlatform();
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    if (mode == RenderMode::Video) {
        quorvi::VideoExportRequest request;
        request.output = options->output;
        request.container = *quorvi::videoContainerFor(options->output);
        // 4:2:0 pictures need even sides: the stage size is rounded down to them.
        request.width = options->width ? width : std::max(2, width & ~1);
        request.height = options->height ? height : std::max(2, height & ~1);
        const double rate = player.effectiveFrameRate();
        if (options->frames) {
            request.frames = *options->frames;
        } else if (options->seconds) {
            request.frames = size_t(std::max(1.0, std::round(*options->seconds * rate)));
        } else if (movie.hasActionScript12 || movie.hasActionScript3) {
            // Scripts may jump back and play for ever: only the timeline's length is known.
            std::fprintf(stderr, "quorvi-render: %s has scripts, which may play it for any length: give --seconds or --frames\n",
                         options->movie.c_str());
            return 1;
        } else {
            request.frames = std::max<size_t>(1, player.frameCount());
        }
        request.quality = options->quality == swf::Quality::Low      ? quorvi::EncodeQuality::Low
                          : options->quality == swf::Quality::Medium ? quorvi::EncodeQuality::Medium
                                                                     : quorvi::EncodeQuality::High;
        request.progressBar = ::isatty(STDERR_FILENO);
        quorvi::catchInterrupts();
        std::string message;
        const int status = quorvi::exportVideo(player, request, message);
        if (status != 0) std::fprintf(stderr, "quorvi-render: %s\n", message.c_str());
        return status;
    }

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (options->everyFrame) {
        // Each frame drawn into the same image, only what changed, as the window does.
        player.render(image, 1.0);
        for (size_t f = 1; f < options->frame; ++f) {
            player.playFrames(1);
            player.render(image, 1.0);
        }
    } else {
        player.playFrames(options->frame - 1);
        player.render(image, 1.0);
    }
    if (!image.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(options->output), "PNG")) {
        std::fprintf(stderr, "quorvi-render: cannot write %s\n", options->output.c_str());
        return 2;
    }
    return 0;
}
