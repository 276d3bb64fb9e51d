#pragma once
#include <optional>
#include <string>
#include <vector>

#include "swf/render/Renderer.h"
#include "swf/render/StageMapping.h"

namespace quorvi {

// What one run of quorvi-render does; exactly one per command line.
enum class RenderMode {
    Picture,      // MOVIE OUT.png
    Info,         // --info
    Trace,        // --trace
    Audio,        // --audio OUT.wav
    Video,        // --video OUT.mp4|webm|mkv
    Batch,        // --batch LIST --out DIR
    Merge,        // --merge DIR SHARD_DIR...
    SurveyChild,  // --survey-child MOVIE: one movie of a batch, in its own process
};

struct RenderOptions {
    RenderMode mode = RenderMode::Picture;
    std::optional<size_t> frames;     // --trace, --audio, --video: frames to play (default: the main timeline's count)
    std::optional<double> seconds;    // --video: length in seconds, instead of --frames
    size_t frame = 1;                 // 1-based
    bool everyFrame = false;          // draw every frame up to `frame`, as the window would
    int width = 0, height = 0;        // 0: the stage size
    swf::ScaleMode scaleMode = swf::ScaleMode::ShowAll;
    swf::Quality quality = swf::Quality::High;
    std::string movie;
    std::string output;               // OUT.png, OUT.wav, the video file, or the batch's / merge's DIR
    // --batch
    std::string list;
    unsigned jobs = 0;                // 0: one per core
    double timeoutSeconds = 30;
    size_t memoryMegabytes = 1024;
    size_t shardIndex = 0, shardCount = 1;
    // --merge: the shards' result folders
    std::vector<std::string> mergeInputs;
    // --survey-child: where the thumbnail goes
    std::string thumbnail;
};

// Parses the command line (without the program name). Returns nothing and
// sets `error` for bad usage.
std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args,
                                                std::string& error);

}  // namespace quorvi
