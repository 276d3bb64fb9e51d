#pragma once
// One child process of a batch: started with a memory limit, its standard
// output and error read through pipes, killed when it runs too long.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvi {

// The exit status a child uses when an allocation failed (std::bad_alloc).
inline constexpr int kExitOutOfMemory = 3;

struct ChildLimits {
    size_t memoryMegabytes = 1024;
};

class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Runs `program` with `args` (args[0] is the program's name for itself).
    // Returns false (and sets `error`) when it cannot start.
    bool start(const std::string& program, const std::vector<std::string>& args, const ChildLimits& limits,
               std::string& error);
    ~ChildProcess();

    // Reads what is ready on both pipes without blocking; keeps at most the
    // first `maxOutput` / `maxError` bytes (the rest is read and dropped, so
    // a chatty child never blocks on a full pipe).
    void readAvailable(size_t maxOutput, size_t maxError);
    // The pipe descriptors still open, for poll().
    std::vector<int> openDescriptors() const;

    // Reaps the child when it has ended; true once it has.
    bool reap();
    void kill();  // SIGKILL

    bool ended() const { return ended_; }
    bool exited() const;      // by exit(), with exitCode()
    int exitCode() const;
    int signal() const;       // the signal that ended it, or 0
    long peakMemoryKilobytes() const { return peakKilobytes_; }
    Clock::time_point startTime() const { return started_; }
    const std::string& output() const { return output_; }
    const std::string& errorOutput() const { return errorOutput_; }

private:
    void drain(int& fd, std::string& into, size_t max);
    pid_t pid_ = -1;
    int outFd_ = -1, errFd_ = -1;
    bool ended_ = false;
    int status_ = 0;
    long peakKilobytes_ = 0;
    Clock::time_point started_{};
    std::string output_, errorOutput_;
};

}  // namespace quorvi
