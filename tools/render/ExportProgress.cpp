/*
 * Reports export progress either as a bar redrawn at most every 200 ms on a terminal or as one
 * line per newly reached tenth elsewhere, each with the speed relative to real time. finish ends
 * the bar's line.
 */
#include "tools/render/ExportProgress.h"

#include <algorithm>
#include <string>

namespace quorvi {

ExportProgress::ExportProgress(size_t totalFrames, double frameRate, bool terminal, std::FILE* out)
    : total_(std::max<size_t>(totalFrames, 1)), frameRate_(frameRate), terminal_(terminal), out_(out) {}

double ExportProgress::speed(size_t framesDone) const {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    // Movie seconds per wall second: 60 frames at 30 fps done in 1 s gives 2.0x.
    return elapsed > 0 ? double(framesDone) / frameRate_ / elapsed : 0;
}

void ExportProgress::update(size_t framesDone) {
    if (terminal_) {
        // A few redraws a second are enough to read and cost nothing.
        const auto now = Clock::now();
        // The first draw and the final frame always draw, whatever the 200 ms throttle says.
        if (drawn_ && framesDone < total_ && now - lastDrawn_ < std::chrono::milliseconds(200)) return;
        lastDrawn_ = now;
        drawn_ = true;
        constexpr size_t kWidth = 30;
        // 15 of 40 frames fills 15*30/40 = 11 cells. The min caps the bar when framesDone exceeds
        // the total.
        const size_t filled = std::min(kWidth, framesDone * kWidth / total_);
        const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
        std::fprintf(out_, "\r[%s] %zu/%zu frames, %.1fx real time ", bar.c_str(), framesDone, total_, speed(framesDone));
        std::fflush(out_);
        return;
    }
    const size_t tenths = std::min<size_t>(10, framesDone * 10 / total_);
    // Each tenth prints once. A jump past several tenths prints only the highest one, e.g. 25 of
    // 100 prints 20%.
    if (tenths <= tenthsReported_) return;
    tenthsReported_ = tenths;
    std::fprintf(out_, "quorvi-render: %zu%% (%zu/%zu frames, %.1fx real time)\n", tenths * 10, framesDone, total_,
                 speed(framesDone));
    std::fflush(out_);
}

void ExportProgress::finish() {
    if (terminal_ && drawn_) std::fputc('\n', out_);
}

}  // namespace quorvi
