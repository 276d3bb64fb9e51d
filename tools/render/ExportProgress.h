#pragma once
// Progress of a video export on standard error: a bar redrawn in place on a
// terminal, one line per tenth done elsewhere (a log keeps every line).

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace quorvi {

class ExportProgress {
public:
    // `terminal`: draw the bar (standard error is a terminal).
    ExportProgress(size_t totalFrames, double frameRate, bool terminal, std::FILE* out = stderr);
    void update(size_t framesDone);
    // Ends the bar's line.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    double speed(size_t framesDone) const;  // movie seconds made per second
    size_t total_;
    double frameRate_;
    bool terminal_;
    std::FILE* out_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    size_t tenthsReported_ = 0;
    bool drawn_ = false;
};

}  // namespace quorvi
