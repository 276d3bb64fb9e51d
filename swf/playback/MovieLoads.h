#pragma once
// loadMovie, loadMovieNum and their unloads: scripts ask, and the requests
// are carried out on a later tick (never inside the call), with movies read
// only from the first movie's folder. A request that cannot be served leaves
// its target as it was, with one diagnostic line (not on the trace output).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "swf/timeline/MovieInstance.h"

namespace swf {

struct MovieRequest {
    ObjectHandle target;       // a clip (a level's root loads that level)
    std::optional<int> level;  // or a level by number (loadMovieNum, a "_levelN" target)
    std::string url;           // empty: unload
    uint32_t ticket = 0;       // a MovieClipLoader's load, told how it went (0: nobody asks)
};

// How a load with a ticket went.
struct MovieLoadOutcome {
    uint32_t ticket = 0;
    ObjectHandle target;  // the clip or level root now showing the movie; on failure the target asked for
    bool started = false;  // the file was found and read
    bool loaded = false;
    std::string error;     // on failure: "URLNotFound" (no such file) or "LoadNeverCompleted"
    uint64_t bytes = 0;    // the movie's length
};

class MovieLoads {
public:
    // Movies loaded inside loaded movies deeper than this are refused (a
    // movie that loads itself into its own child stops here).
    static constexpr int kMaxNesting = 8;
    // Loaded movies alive at once, and their bytes (file sizes; the decoded
    // stream of each is capped at kMaxMovieBytes as well).
    static constexpr size_t kMaxMovies = 32;
    static constexpr uint64_t kMaxTotalBytes = 64ull << 20;
    static constexpr uint64_t kMaxMovieBytes = 32ull << 20;
    // Requests waiting for the next tick beyond this many are dropped.
    static constexpr size_t kMaxPending = 64;
    static constexpr int kMaxLevel = 1 << 20;

    using DiagnosticSink = std::function<void(std::string_view line)>;

    // `folder` is the first movie's folder; empty: nothing can be loaded.
    MovieLoads(std::string folder, DiagnosticSink diagnostics);

    void request(MovieRequest request);
    bool pending() const { return !pending_.empty() || !outcomes_.empty(); }

    // Carries out the requests made before this call, in order. Returns true
    // when level 0 was replaced (the first movie's sounds no longer belong).
    bool apply(MovieInstance& instance);
    // What became of the requests with a ticket, in order.
    std::vector<MovieLoadOutcome> takeOutcomes() { return std::exchange(outcomes_, {}); }

private:
    bool applyOne(MovieInstance& instance, const MovieRequest& request);
    void fail(const MovieRequest& request, std::string error, bool started = false);
    // Says `line` once for each kind of refusal, so a loop does not flood the output.
    void refuse(int kind, const std::string& line);

    std::string folder_;
    DiagnosticSink diagnostics_;
    std::vector<MovieRequest> pending_;
    std::vector<MovieLoadOutcome> outcomes_;
    uint32_t refusedKinds_ = 0;
};

}  // namespace swf
