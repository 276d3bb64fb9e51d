#include "tools/render/RenderOptions.h"

#include <charconv>

namespace quorvi {

namespace {

bool parseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto parse = [](const char* b, const char* e, int& out) {
        auto r = std::from_chars(b, e, out);
        return r.ec == std::errc() && r.ptr == e && out > 0 && out <= 16384;
    };
    const char* s = text.data();
    return parse(s, s + x, w) && parse(s + x + 1, s + text.size(), h);
}

}  // namespace

std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    RenderOptions o;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--info") {
            o.info = true;
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            size_t n = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), n);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || n == 0 || n > 10'000'000) {
                error = "--frames takes a number of frames from 1";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--every-frame") {
            o.everyFrame = true;
        } else if (a == "--frame") {
            if (!value(v)) return std::nullopt;
            auto r = std::from_chars(v.data(), v.data() + v.size(), o.frame);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || o.frame == 0) {
                error = "--frame takes a frame number from 1";
                return std::nullopt;
            }
        } else if (a == "--audio") {
            if (!value(o.audioOutput)) return std::nullopt;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            if (!parseSize(v, o.width, o.height)) {
                error = "--size takes WIDTHxHEIGHT in pixels";
                return std::nullopt;
            }
        } else if (a == "--scale-mode") {
            if (!value(v)) return std::nullopt;
            if (v == "showall") o.scaleMode = swf::ScaleMode::ShowAll;
            else if (v == "noborder") o.scaleMode = swf::ScaleMode::NoBorder;
            else if (v == "exactfit") o.scaleMode = swf::ScaleMode::ExactFit;
            else if (v == "noscale") o.scaleMode = swf::ScaleMode::NoScale;
            else {
                error = "--scale-mode takes showall, noborder, exactfit or noscale";
                return std::nullopt;
            }
        } else if (a == "--quality") {
            if (!value(v)) return std::nullopt;
            if (v == "low") o.quality = swf::Quality::Low;
            else if (v == "medium") o.quality = swf::Quality::Medium;
            else if (v == "high") o.quality = swf::Quality::High;
            else {
                error = "--quality takes low, medium or high";
                return std::nullopt;
            }
        } else if (a.size() > 1 && a[0] == '-' ) {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    const bool audio = !o.audioOutput.empty();
    if (int(o.info) + int(o.trace) + int(audio) > 1) {
        error = "--info, --trace and --audio do not go together";
        return std::nullopt;
    }
    if (o.frames && !o.trace && !audio) {
        error = "--frames goes with --trace or --audio";
        return std::nullopt;
    }
    const bool movieOnly = o.info || o.trace || audio;
    if (positional.size() != (movieOnly ? 1u : 2u)) {
        error = o.info    ? "--info takes one MOVIE"
                : o.trace ? "--trace takes one MOVIE"
                : audio   ? "--audio takes one MOVIE"
                          : "expected MOVIE and OUT.png";
        return std::nullopt;
    }
    o.movie = positional[0];
    if (!movieOnly) o.output = positional[1];
    return o;
}

}  // namespace quorvi
