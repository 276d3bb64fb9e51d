// quorvi-render: renders one frame of a movie to PNG, or describes a movie as JSON.
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "swf/player/MoviePlayer.h"
#include "tools/render/AudioExport.h"
#include "tools/render/MovieInfo.h"
#include "tools/render/RenderOptions.h"

namespace {

const char* kUsage =
    "usage: quorvi-render [--frame N] [--every-frame] [--size WxH] [--scale-mode showall|noborder|exactfit|noscale]\n"
    "                     [--quality low|medium|high] MOVIE OUT.png\n"
    "       quorvi-render --info MOVIE\n"
    "       quorvi-render --trace [--frames N] MOVIE\n"
    "       quorvi-render --audio OUT.wav [--frames N] MOVIE\n";

// Qt's own warnings (about runtime directories and the like) are noise for a
// command-line tool whose stderr carries one-line errors.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quorvi-render: %s\n", message.toLocal8Bit().constData());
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

    swf::MoviePlayer player;
    if (options->trace) {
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
    if (options->info) {
        std::printf("%s\n", quorvi::movieInfoJson(movie).c_str());
        return 0;
    }
    if (!options->audioOutput.empty()) {
        std::string why;
        if (!quorvi::exportAudio(player, options->frames.value_or(player.frameCount()), options->audioOutput, why)) {
            std::fprintf(stderr, "quorvi-render: %s\n", why.c_str());
            return 2;
        }
        return 0;
    }
    if (options->trace) {
        // The first frame played at load; each further one is a tick.
        const size_t frames = options->frames.value_or(player.frameCount());
        player.playFrames(frames - 1);
        std::fflush(stdout);
        return 0;
    }
    // A movie with scripts plays on past its last frame (it loops, or its scripts decide).
    if (!movie.hasActionScript12 && options->frame > player.frameCount()) {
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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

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
