/*
 * Turns the command-line arguments into RenderOptions. A single pass reads the options, their
 * values and the positional arguments, and collects every mode flag it sees. Afterwards it checks
 * that at most one mode was given, that each option suits that mode, and that the number of
 * positional arguments fits the mode. On any failure it sets `error` and returns nullopt.
 */
#include "tools/render/RenderOptions.h"

#include <charconv>
#include <cmath>

#include "tools/render/VideoContainer.h"

namespace quorvi {

namespace {

// "640x480" sets 640 and 480. Each side must be from 1 to 16384 and fill its whole part, so "640x"
// and "0x480" both fail.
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

// The whole text must parse. std::from_chars also rejects a leading '+' or whitespace, so "12a"
// and " 12" both fail.
template <class T>
bool parseWhole(const std::string& text, T& out) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// "K/N" with K < N.
bool parseShard(const std::string& text, size_t& index, size_t& count) {
    const auto slash = text.find('/');
    if (slash == std::string::npos) return false;
    return parseWhole(text.substr(0, slash), index) && parseWhole(text.substr(slash + 1), count) && count >= 1 &&
           count <= 1'000'000 && index < count;
}

const char* modeName(RenderMode mode) {
    switch (mode) {
        case RenderMode::Picture: return "drawing a frame";
        case RenderMode::Info: return "--info";
        case RenderMode::Trace: return "--trace";
        case RenderMode::Audio: return "--audio";
        case RenderMode::Video: return "--video";
        case RenderMode::Batch: return "--batch";
        case RenderMode::Merge: return "--merge";
        case RenderMode::SurveyChild: return "--survey-child";
    }
    return "";
}

}  // namespace

std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    RenderOptions o;
    std::vector<std::string> positional;
    std::vector<RenderMode> modes;
    bool sizeGiven = false, outGiven = false, batchTuning = false, frameGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as this option's value and advances i, so that value is never
        // read as an option itself. A trailing "--out" fails with "--out needs a value".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto fail = [&](const char* message) {
            error = message;
            return std::nullopt;
        };
        std::string v;
        if (a == "--info") {
            // A repeated mode flag is pushed again, so "--info --info" also fails the check on the
            // number of modes.
            modes.push_back(RenderMode::Info);
        } else if (a == "--trace") {
            modes.push_back(RenderMode::Trace);
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            size_t n = 0;
            if (!parseWhole(v, n) || n == 0 || n > 10'000'000) return fail("--frames takes a number of frames from 1");
            o.frames = n;
        } else if (a == "--seconds") {
            if (!value(v)) return std::nullopt;
            double s = 0;
            // The !(s > 0) form also rejects a NaN that from_chars can produce.
            if (!parseWhole(v, s) || !(s > 0) || s > 86400) return fail("--seconds takes a length from 0 to 86400");
            o.seconds = s;
        } else if (a == "--every-frame") {
            o.everyFrame = true;
        } else if (a == "--frame") {
            if (!value(v)) return std::nullopt;
            if (!parseWhole(v, o.frame) || o.frame == 0) return fail("--frame takes a frame number from 1");
            frameGiven = true;
        } else if (a == "--audio") {
            modes.push_back(RenderMode::Audio);
            // --audio, --video, --merge and --out all write `o.output`. The later checks on modes
            // and on --out let only one of them through to a successful return.
            if (!value(o.output)) return std::nullopt;
        } else if (a == "--video") {
            modes.push_back(RenderMode::Video);
            if (!value(o.output)) return std::nullopt;
            if (!videoContainerFor(o.output)) return fail("--video writes .mp4, .webm or .mkv files");
        } else if (a == "--batch") {
            modes.push_back(RenderMode::Batch);
            if (!value(o.list)) return std::nullopt;
        } else if (a == "--merge") {
            modes.push_back(RenderMode::Merge);
            if (!value(o.output)) return std::nullopt;
        } else if (a == "--survey-child") {
            modes.push_back(RenderMode::SurveyChild);
        } else if (a == "--thumbnail") {
            if (!value(o.thumbnail)) return std::nullopt;
        } else if (a == "--out") {
            if (!value(o.output)) return std::nullopt;
            outGiven = true;
        } else if (a == "--jobs") {
            if (!value(v)) return std::nullopt;
            if (!parseWhole(v, o.jobs) || o.jobs == 0 || o.jobs > 1024) return fail("--jobs takes a number from 1 to 1024");
            batchTuning = true;
        } else if (a == "--timeout") {
            if (!value(v)) return std::nullopt;
            if (!parseWhole(v, o.timeoutSeconds) || !(o.timeoutSeconds > 0) || o.timeoutSeconds > 86400)
                return fail("--timeout takes seconds from 0 to 86400");
            batchTuning = true;
        } else if (a == "--memory") {
            if (!value(v)) return std::nullopt;
            // The limit is 16 to 2^24 megabytes.
            if (!parseWhole(v, o.memoryMegabytes) || o.memoryMegabytes < 16 || o.memoryMegabytes > (size_t(1) << 24))
                return fail("--memory takes megabytes from 16");
            batchTuning = true;
        } else if (a == "--shard") {
            if (!value(v)) return std::nullopt;
            if (!parseShard(v, o.shardIndex, o.shardCount)) return fail("--shard takes K/N with K from 0 to N-1");
            batchTuning = true;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            if (!parseSize(v, o.width, o.height)) return fail("--size takes WIDTHxHEIGHT in pixels");
            sizeGiven = true;
        } else if (a == "--scale-mode") {
            if (!value(v)) return std::nullopt;
            if (v == "showall") o.scaleMode = swf::ScaleMode::ShowAll;
            else if (v == "noborder") o.scaleMode = swf::ScaleMode::NoBorder;
            else if (v == "exactfit") o.scaleMode = swf::ScaleMode::ExactFit;
            else if (v == "noscale") o.scaleMode = swf::ScaleMode::NoScale;
            else return fail("--scale-mode takes showall, noborder, exactfit or noscale");
        } else if (a == "--quality") {
            if (!value(v)) return std::nullopt;
            if (v == "low") o.quality = swf::Quality::Low;
            else if (v == "medium") o.quality = swf::Quality::Medium;
            else if (v == "high") o.quality = swf::Quality::High;
            else return fail("--quality takes low, medium or high");
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    if (modes.size() > 1) {
        error = "--info, --trace, --audio, --video, --batch and --merge do not go together";
        return std::nullopt;
    }
    // With no mode flag, the mode is drawing a single frame.
    o.mode = modes.empty() ? RenderMode::Picture : modes.front();
    const RenderMode m = o.mode;
    // This version takes a std::string so that error messages can be built from a mode's name.
    auto fail = [&](std::string message) {
        error = std::move(message);
        return std::nullopt;
    };

    if (o.frames && m != RenderMode::Trace && m != RenderMode::Audio && m != RenderMode::Video)
        return fail("--frames goes with --trace, --audio or --video");
    if (o.seconds && m != RenderMode::Video) return fail("--seconds goes with --video");
    if (o.seconds && o.frames) return fail("--seconds and --frames do not go together");
    // The even-size check applies only when --size was given.
    if (m == RenderMode::Video && sizeGiven && (o.width % 2 || o.height % 2))
        return fail("--video needs an even width and height (the pictures are stored as 4:2:0)");
    if ((frameGiven || o.everyFrame) && m != RenderMode::Picture) return fail("--frame and --every-frame go with drawing a frame");
    if (outGiven && m != RenderMode::Batch) return fail("--out goes with --batch");
    if (batchTuning && m != RenderMode::Batch) return fail("--jobs, --timeout, --memory and --shard go with --batch");
    // --thumbnail is accepted only together with --survey-child.
    if (!o.thumbnail.empty() && m != RenderMode::SurveyChild) return fail("--thumbnail is for the batch's own use");

    switch (m) {
        case RenderMode::Batch:
            if (!outGiven) return fail("--batch needs --out DIR");
            if (!positional.empty()) return fail("--batch takes its movies from LIST, not the command line");
            return o;
        case RenderMode::Merge:
            if (positional.empty()) return fail("--merge DIR takes the shards' result folders");
            o.mergeInputs = positional;
            return o;
        case RenderMode::Picture:
            if (positional.size() != 2) return fail("expected MOVIE and OUT.png");
            o.movie = positional[0];
            o.output = positional[1];
            return o;
        default:
            // Covers --info, --trace, --audio, --video and --survey-child. For example, "--trace
            // a.swf b.swf" fails with "--trace takes one MOVIE".
            if (positional.size() != 1) return fail(std::string(modeName(m)) + " takes one MOVIE");
            o.movie = positional[0];
            return o;
    }
}

}  // namespace quorvi
