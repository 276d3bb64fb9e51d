#pragma once
#include <optional>
#include <string>
#include <vector>

#include "swf/render/Renderer.h"
#include "swf/render/StageMapping.h"

namespace quorvi {

struct RenderOptions {
    bool info = false;
    bool trace = false;               // print the scripts' trace output instead of rendering
    std::optional<size_t> frames;     // --trace, --audio: frames to play (default: the main timeline's count)
    size_t frame = 1;                 // 1-based
    bool everyFrame = false;          // draw every frame up to `frame`, as the window would
    int width = 0, height = 0;        // 0: the stage size
    swf::ScaleMode scaleMode = swf::ScaleMode::ShowAll;
    swf::Quality quality = swf::Quality::High;
    std::string movie;
    std::string output;
    std::string audioOutput;          // --audio: WAV file to write instead of a picture
};

// Parses the command line (without the program name). Returns nothing and
// sets `error` for bad usage.
std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args,
                                                std::string& error);

}  // namespace quorvi
