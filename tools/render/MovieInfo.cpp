/*
 * Builds the --info JSON object for a loaded movie by hand, with a local string escaper and number
 * formatter. The tag counts are grouped by name in a std::map, so they appear in sorted order.
 */
#include "tools/render/MovieInfo.h"

#include <cstdio>
#include <map>
#include <sstream>

#include "tools/render/TagNames.h"

namespace quorvi {

namespace {

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Prints with up to 10 significant digits: 550 gives "550" and 12.5 gives "12.5".
std::string number(double v) {
    std::ostringstream os;
    os.precision(10);
    os << v;
    return os.str();
}

}  // namespace

std::string movieInfoJson(const swf::Movie& movie) {
    const auto& h = movie.header;
    // Eight bytes hold '#', six hex digits and the terminating null.
    char background[8];
    std::snprintf(background, sizeof background, "#%02x%02x%02x", movie.backgroundColor.r,
                  movie.backgroundColor.g, movie.backgroundColor.b);
    // Names sort the tag table; two codes never share a name.
    std::map<std::string, uint32_t> tags;
    // Counts are summed per name with +=, so codes that map to the same name end up in one entry.
    for (auto [code, count] : movie.tagCounts) tags[tagName(code)] += count;

    std::ostringstream os;
    os << "{";
    // The signature has three characters and is not null-terminated, hence the explicit length.
    os << "\"signature\": " << jsonString(std::string(h.signature, 3));
    os << ", \"version\": " << int(h.version);
    // Frame sizes are in twips, 1/20 pixel, so a width of 11000 gives 550.
    os << ", \"width\": " << number(h.frameSize.width() / 20.0);
    os << ", \"height\": " << number(h.frameSize.height() / 20.0);
    os << ", \"frame_rate\": " << number(h.frameRate);
    // "frame_count" is the number the header declares, while "frames" is the length of the loaded
    // timeline; both are reported.
    os << ", \"frame_count\": " << h.headerFrameCount;
    os << ", \"frames\": " << movie.timeline.frames.size();
    os << ", \"background\": " << jsonString(background);
    os << ", \"tags\": {";
    bool first = true;
    for (const auto& [name, count] : tags) {
        os << (first ? "" : ", ") << jsonString(name) << ": " << count;
        first = false;
    }
    os << "}";
    os << ", \"actionscript12\": " << (movie.hasActionScript12 ? "true" : "false");
    os << ", \"actionscript3\": " << (movie.hasActionScript3 ? "true" : "false");
    os << ", \"truncated\": " << (movie.truncated ? "true" : "false");
    os << "}";
    return os.str();
}

}  // namespace quorvi
