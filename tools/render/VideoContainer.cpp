/*
 * Maps an output file name to a container by its extension, and a container to its muxer name and
 * its candidate encoder pairs.
 */
#include "tools/render/VideoContainer.h"

#include <algorithm>
#include <cctype>

namespace quorvi {

std::optional<VideoContainer> videoContainerFor(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // Only a dot after the last slash counts: "out.d/movie" gives nothing, as does a name with no
    // dot at all.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    // Lower-cased so that "Movie.MKV" matches; "movie." leaves an empty extension, which matches
    // none.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "mp4") return VideoContainer::Mp4;
    if (ext == "webm") return VideoContainer::WebM;
    if (ext == "mkv") return VideoContainer::Matroska;
    return std::nullopt;
}

const char* muxerName(VideoContainer container) {
    switch (container) {
        case VideoContainer::Mp4: return "mp4";
        case VideoContainer::WebM: return "webm";
        case VideoContainer::Matroska: return "matroska";
    }
    // Reached only for a value outside the three enumerators.
    return "matroska";
}

std::vector<CodecPair> codecChoices(VideoContainer container) {
    const CodecPair h264{"libx264", "aac"};
    const CodecPair vp9{"libvpx-vp9", "libopus"};
    switch (container) {
        case VideoContainer::Mp4: return {h264};
        case VideoContainer::WebM: return {vp9};
        // H.264 comes first because VideoEncoder::open takes the first pair whose two encoders
        // both exist.
        case VideoContainer::Matroska: return {h264, vp9};
    }
    return {};
}

}  // namespace quorvi
