/*
 * Starts one child process with its standard output and error on non-blocking pipes, its standard
 * input on /dev/null, no core files, a memory limit, and death when this process dies. After start
 * succeeds, the caller repeatedly uses openDescriptors for poll(), readAvailable to empty the
 * pipes and reap to collect the exit status without waiting, calling kill when the child runs too
 * long. exitCode, signal and peakMemoryKilobytes mean something only once reap has returned true.
 * The destructor kills and waits for any child not yet reaped, then closes whichever pipe ends are
 * still open.
 */
#include "tools/render/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvi {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The child's environment. AddressSanitizer reserves terabytes of address
// space at start, so an address-space limit would stop it from starting:
// there the sanitizer's own limit on resident memory stands in for it.
std::vector<std::string> childEnvironment(const ChildLimits& limits) {
    std::vector<std::string> env;
    std::string sanitizerOptions;
    // Any inherited ASAN_OPTIONS is taken out of the copied environment and kept apart, so that
    // the sanitizer settings can be appended to it and the variable appears only once.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) sanitizerOptions = *e + 13;
        else env.emplace_back(*e);
    }
    if (kAddressSanitizer) {
        if (!sanitizerOptions.empty()) sanitizerOptions += ':';
        // With 1024 megabytes this appends "hard_rss_limit_mb=1024:allocator_may_return_null=1"
        // after any inherited options, joined by ':'.
        sanitizerOptions += "hard_rss_limit_mb=" + std::to_string(limits.memoryMegabytes) + ":allocator_may_return_null=1";
    }
    if (!sanitizerOptions.empty()) env.push_back("ASAN_OPTIONS=" + sanitizerOptions);
    return env;
}

// The pointers point into `strings`, so `strings` must outlive the result and must not be resized.
// The trailing null ends the list, as execve requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args, const ChildLimits& limits,
                         std::string& error) {
    // argv and envp are built before fork, so the child allocates nothing between fork and exec.
    std::vector<std::string> argStrings = args;
    std::vector<std::string> envStrings = childEnvironment(limits);
    std::vector<char*> argv = pointers(argStrings);
    std::vector<char*> envp = pointers(envStrings);
    int out[2], err[2];
    // O_CLOEXEC keeps these pipe ends out of any program this process runs. In the child, dup2
    // onto descriptors 1 and 2 gives copies without that flag, so the child program still writes
    // to the pipes.
    if (pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    // Taken before fork so the child can tell whether its parent died before the death signal was
    // armed.
    const pid_t parent = getpid();
    // Megabytes to bytes: 1024 << 20 = 1073741824.
    const rlim_t addressSpace = rlim_t(limits.memoryMegabytes) << 20;
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // a batch killed takes its children along
        // If the parent has already gone, PR_SET_PDEATHSIG would never fire, so the child gives up
        // at once.
        if (getppid() != parent) _exit(127);
        // If /dev/null cannot be opened, the child keeps the inherited standard input.
        const int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // Under AddressSanitizer the RSS limit set in the environment takes the place of
        // RLIMIT_AS.
        if (!kAddressSanitizer) {
            const rlimit memory{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &memory);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the atexit handlers and stdio flushes the
        // child inherited from the parent.
        _exit(127);
    }
    // The write ends are closed on both the success and the failure path. Once the child exits and
    // nothing else holds them, reads see end of file.
    close(out[1]);
    close(err[1]);
    if (pid_ < 0) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
        close(out[0]);
        close(err[0]);
        return false;
    }
    outFd_ = out[0];
    errFd_ = err[0];
    // Non-blocking mode lets drain stop on EAGAIN instead of waiting for more output.
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    fcntl(errFd_, F_SETFL, O_NONBLOCK);
    return true;
}

ChildProcess::~ChildProcess() {
    // Kills and waits so that a child that was never reaped does not stay behind as a zombie.
    if (pid_ > 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

// Reads until the pipe is empty and keeps at most `max` bytes in total, discarding the rest. With
// max 100 and 90 bytes already held, a read of 16384 appends only 10.
void ChildProcess::drain(int& fd, std::string& into, size_t max) {
    if (fd < 0) return;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (into.size() < max) into.append(buffer, std::min(size_t(n), max - into.size()));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // On end of file or a real error the descriptor is closed and set to -1, so
        // openDescriptors stops offering it. EAGAIN only means nothing is ready yet.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(fd);
            fd = -1;
        }
        return;
    }
}

void ChildProcess::readAvailable(size_t maxOutput, size_t maxError) {
    drain(outFd_, output_, maxOutput);
    drain(errFd_, errorOutput_, maxError);
}

std::vector<int> ChildProcess::openDescriptors() const {
    std::vector<int> fds;
    if (outFd_ >= 0) fds.push_back(outFd_);
    if (errFd_ >= 0) fds.push_back(errFd_);
    return fds;
}

bool ChildProcess::reap() {
    if (ended_ || pid_ <= 0) return ended_;
    rusage usage{};
    // WNOHANG makes wait4 return 0 while the child still runs, and `ended_` stays false.
    const pid_t r = wait4(pid_, &status_, WNOHANG, &usage);
    if (r == pid_) {
        ended_ = true;
        // ru_maxrss is in kilobytes on Linux.
        peakKilobytes_ = usage.ru_maxrss;
    }
    return ended_;
}

void ChildProcess::kill() {
    // Only sends the signal; reap must still be called to collect the status.
    if (pid_ > 0 && !ended_) ::kill(pid_, SIGKILL);
}

bool ChildProcess::exited() const { return ended_ && WIFEXITED(status_); }
int ChildProcess::exitCode() const { return exited() ? WEXITSTATUS(status_) : -1; }
int ChildProcess::signal() const { return ended_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }

}  // namespace quorvi
