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
#include <vector>

#include "swf/timeline/MovieInstance.h"

namespace swf {

struct MovieRequest {
    ObjectHandle target;       // a clip (a level's root loads that level)
    std::optional<int> level;  // or a level by number (loadMovieNum, a "_levelN" target)
    std::string url;           // empty: unload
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
    bool pending() const { return !pending_.empty(); }

    // Carries out the requests made before this call, in order. Returns true
    // when level 0 was replaced (the first movie's sounds no longer belong).
    bool apply(MovieInstance& instance);

private:
    bool applyOne(MovieInstance& instance, const MovieRequest& request);
    // Says `line` once for each kind of refusal, so a loop does not flood the output.
    void refuse(int kind, const std::string& line);

    std::string folder_;
    DiagnosticSink diagnostics_;
    std::vector<MovieRequest> pending_;
    uint32_t refusedKinds_ = 0;
};

}  // namespace swf
