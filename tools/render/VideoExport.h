#pragma once
// quorvi-render --video: plays a movie from its first frame without a window,
// drawing every frame as the window does and mixing its sound as --audio
// does, and encodes both into one video file.

#include <cstddef>
#include <string>

#include "tools/render/VideoEncoder.h"

namespace swf {
class MoviePlayer;
}

namespace quorvi {

struct VideoExportRequest {
    std::string output;  // the file made; written under a temporary name and renamed when complete
    VideoContainer container = VideoContainer::Mp4;
    int width = 0, height = 0;  // even
    size_t frames = 0;          // frames of the movie exported, at its frame rate
    EncodeQuality quality = EncodeQuality::High;
    bool showProgress = true;   // on standard error
    bool progressBar = false;   // standard error is a terminal
};

// Returns the exit status: 0 when done; 2 when the file cannot be made (no
// file is left then); 128 + the signal when SIGINT or SIGTERM (see
// catchInterrupts) stopped the export early, the file complete up to there.
// `message` says what happened when the status is not 0.
int exportVideo(swf::MoviePlayer& player, const VideoExportRequest& request, std::string& message);

// The temporary name the export writes under: hidden, next to `output`.
std::string partialPathFor(const std::string& output);

}  // namespace quorvi
