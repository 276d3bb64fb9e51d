/*
 * Surveys a list of movies in parallel child processes, appending one JSON record per movie to
 * results.jsonl, and merges such results from several shard folders. Batch::run keeps this shard's
 * lines, drops paths already recorded, then keeps up to s_.jobs children running. Each loop polls
 * their pipes for at most 50 ms, enforces timeouts and settles children that have ended. settle
 * classifies each child as its own survey result, a timeout, out of memory or crashed. Thumbnails
 * are named thumbs/<sha256>.png, and mergeResults copies those along with the records.
 */
#include "tools/render/BatchRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/ResultsFile.h"

namespace quorvi {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxChildOutput = 1 << 20;  // the survey's JSON is a few kilobytes
constexpr size_t kMaxChildErrors = 64 << 10;
constexpr size_t kErrorLineBytes = 300;

// The order of the statuses in the summary line.
const char* const kStatuses[] = {"ok", "invalid", "crashed", "timeout", "memory"};

// Lines on standard error that tell of an allocation that failed: ours (the
// child's new-handler) and AddressSanitizer's, whose allocator dies rather
// than throw.
const char* const kOutOfMemoryMarks[] = {
    "quorvi-render: out of memory",
    "AddressSanitizer: out of memory",
    "AddressSanitizer: requested allocation size",
    "AddressSanitizer failed to allocate",
    "rss limit exhausted",
    "allocation-size-too-big",
    "failed to map segment",  // the limit leaves no room for the libraries
};

// Returns an empty string on failure, which launch treats as the error signal.
std::string sha256Of(const std::string& path, std::string& error) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read: " + file.errorString().toStdString();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        error = "cannot read: " + file.errorString().toStdString();
        return {};
    }
    return hash.result().toHex().toStdString();
}

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.size() > kErrorLineBytes) line.resize(kErrorLineBytes);
    return line;
}

struct Job {
    std::string path;
    std::string sha256;
    std::string thumbnailName;  // relative to the results folder
    std::unique_ptr<ChildProcess> child;
    bool timedOut = false;
};

class Batch {
public:
    explicit Batch(const BatchSettings& s) : s_(s) {}

    int run() {
        std::ifstream listFile(s_.list, std::ios::binary);
        if (!listFile) {
            std::fprintf(stderr, "quorvi-render: cannot read %s\n", s_.list.c_str());
            return 2;
        }
        std::stringstream text;
        text << listFile.rdbuf();
        const std::vector<std::string> shard = shardOfList(text.str(), s_.shardIndex, s_.shardCount);

        std::error_code ec;
        fs::create_directories(fs::path(s_.outDir) / "thumbs", ec);
        const std::string resultsPath = (fs::path(s_.outDir) / "results.jsonl").string();
        std::string error;
        // Paths already in results.jsonl are gathered before it is opened for writing, so a rerun
        // skips movies that were recorded earlier.
        std::set<std::string> done = recordedPaths(resultsPath);
        if (ec || !writer_.open(resultsPath, error)) {
            std::fprintf(stderr, "quorvi-render: %s\n", ec ? ("cannot make " + s_.outDir + ": " + ec.message()).c_str() : error.c_str());
            return 2;
        }
        std::vector<std::string> todo;
        size_t skipped = 0;
        for (const std::string& path : shard) {
            // A path listed twice in the shard is also skipped the second time, because the first
            // insert already added it.
            if (done.insert(path).second) todo.push_back(path);
            else ++skipped;
        }

        const auto started = std::chrono::steady_clock::now();
        size_t next = 0;
        while (next < todo.size() || !running_.empty()) {
            while (running_.size() < s_.jobs && next < todo.size()) launch(todo[next++]);
            wait();
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        std::string counts;
        size_t total = 0;
        for (const char* status : kStatuses) {
            counts += std::string(counts.empty() ? "" : ", ") + std::to_string(counts_[status]) + " " + status;
            total += counts_[status];
        }
        std::fprintf(stderr, "quorvi-render: batch: %zu movies in %.1f s: %s; %zu already recorded%s\n", total, took,
                     counts.c_str(), skipped,
                     s_.shardCount > 1 ? (" (shard " + std::to_string(s_.shardIndex) + "/" +
                                          std::to_string(s_.shardCount) + ")").c_str()
                                       : "");
        // Only a failed write of the results changes the exit code. Movies that crash or fail
        // still give 0.
        return writeFailed_ ? 2 : 0;
    }

private:
    void record(QJsonObject r, const std::string& path, const std::string& sha256, const std::string& status) {
        r["path"] = QString::fromStdString(path);
        // sha256 is null when the file could not be hashed.
        r["sha256"] = sha256.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(sha256));
        r["status"] = QString::fromStdString(status);
        ++counts_[status];
        if (!writer_.write(r) && !writeFailed_) {
            writeFailed_ = true;
            std::fprintf(stderr, "quorvi-render: cannot write to %s\n", s_.outDir.c_str());
        }
    }

    void launch(const std::string& path) {
        // Only plain files are read: a device or a pipe named in the list could block or never end.
        struct stat st {};
        // Files that cannot be read or hashed are recorded as invalid without starting a child.
        if (::stat(path.c_str(), &st) != 0) return record({{"error", "cannot read: no such file"}}, path, "", "invalid");
        if (!S_ISREG(st.st_mode)) return record({{"error", "not a regular file"}}, path, "", "invalid");
        std::string error;
        const std::string sha256 = sha256Of(path, error);
        if (sha256.empty()) return record({{"error", QString::fromStdString(error)}}, path, "", "invalid");

        auto job = std::make_unique<Job>();
        job->path = path;
        job->sha256 = sha256;
        job->thumbnailName = "thumbs/" + sha256 + ".png";
        job->child = std::make_unique<ChildProcess>();
        // A path that starts with '-' would read as an option.
        const std::string moviePath = path[0] == '-' ? "./" + path : path;
        const std::string thumbnail = (fs::path(s_.outDir) / job->thumbnailName).string();
        // The memory limit goes to the child. A child that cannot be started is recorded as
        // crashed.
        if (!job->child->start(s_.program, {"quorvi-render", "--survey-child", "--thumbnail", thumbnail, moviePath},
                               {s_.memoryMegabytes}, error))
            return record({{"error", QString::fromStdString(error)}}, path, sha256, "crashed");
        running_.push_back(std::move(job));
    }

    // Waits a little for output or an end, then settles every child that ended.
    void wait() {
        // The 50 ms poll timeout bounds each pass, so timeouts and exits are still checked when no
        // child writes anything.
        std::vector<pollfd> fds;
        for (const auto& job : running_)
            for (int fd : job->child->openDescriptors()) fds.push_back({fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 50);
        const auto now = ChildProcess::Clock::now();
        for (size_t i = 0; i < running_.size();) {
            Job& job = *running_[i];
            job.child->readAvailable(kMaxChildOutput, kMaxChildErrors);
            // The timeout is measured from the child's start. timedOut makes the kill happen once,
            // and the killed child is reaped on this pass or a later one.
            if (!job.timedOut && now - job.child->startTime() > std::chrono::duration<double>(s_.timeoutSeconds)) {
                job.child->kill();
                job.timedOut = true;
            }
            if (!job.child->reap()) {
                ++i;
                continue;
            }
            // Reads once more after the reap to collect output written just before the end.
            job.child->readAvailable(kMaxChildOutput, kMaxChildErrors);  // what was written before the end
            settle(job);
            // i is not advanced, because the next job moves into slot i.
            running_.erase(running_.begin() + std::ptrdiff_t(i));
        }
    }

    bool ranOutOfMemory(const ChildProcess& child) const {
        // kExitOutOfMemory is the exit code reported when the child's own allocation handler gives
        // up.
        if (child.exited() && child.exitCode() == kExitOutOfMemory) return true;
        for (const char* mark : kOutOfMemoryMarks)
            if (child.errorOutput().find(mark) != std::string::npos) return true;
        // Killed or crashed with its resident memory at the limit: the kernel's
        // out-of-memory killer, or code that did not check an allocation.
        const int sig = child.signal();
        const bool violent = sig == SIGKILL || sig == SIGSEGV || sig == SIGBUS || sig == SIGABRT;
        // The limit is reached at 90% of the limit. For example, a 512 MB limit means a peak of at
        // least 471859 KB.
        return violent && double(child.peakMemoryKilobytes()) >= 0.9 * double(s_.memoryMegabytes) * 1024;
    }

    void settle(Job& job) {
        const ChildProcess& child = *job.child;
        const double seconds = std::chrono::duration<double>(ChildProcess::Clock::now() - child.startTime()).count();
        QJsonObject r;
        r["seconds"] = std::round(seconds * 1000) / 1000;
        std::string status;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(child.output()));
        const QString surveyed = doc.object().value("status").toString();
        // The checks run in order: a timeout first, so a killed child is not read as a crash; then
        // a clean exit with the survey's own status; then signs of memory exhaustion; otherwise
        // crashed.
        if (job.timedOut) {
            status = "timeout";
            r["error"] = QString("stopped after %1 s").arg(s_.timeoutSeconds);
        } else if (child.exited() && child.exitCode() == 0 && (surveyed == "ok" || surveyed == "invalid")) {
            // Finished: an allocation that failed on the way and was survived does not count.
            const QJsonObject survey = doc.object();
            // The survey's fields are copied as they are. record then overwrites path, sha256 and
            // status.
            for (auto it = survey.begin(); it != survey.end(); ++it) r[it.key()] = it.value();
            status = surveyed.toStdString();
        } else if (ranOutOfMemory(child)) {
            status = "memory";
            r["error"] = QString("ran out of memory (limit %1 MB)").arg(qulonglong(s_.memoryMegabytes));
        } else {
            status = "crashed";
            if (child.signal()) r["signal"] = child.signal();
            else r["exit_code"] = child.exitCode();
            const std::string why = firstLine(child.errorOutput());
            if (!why.empty()) r["error"] = QString::fromUtf8(why.data(), qsizetype(why.size()));
        }
        // The thumbnail is named by the file's hash, so the record points to it
        // only when this child wrote it.
        const bool thumbnail = r.value("thumbnail_written").toBool();
        // thumbnail_written is the child's internal flag and is not kept in the record.
        r.remove("thumbnail_written");
        if (thumbnail) r["thumbnail"] = QString::fromStdString(job.thumbnailName);
        record(r, job.path, job.sha256, status);
    }

    const BatchSettings& s_;
    ResultsWriter writer_;
    std::vector<std::unique_ptr<Job>> running_;
    std::map<std::string, size_t> counts_;
    bool writeFailed_ = false;
};

}  // namespace

// Deals the non-empty lines out round-robin and strips a trailing CR from each. For example, with
// shardCount 3, shard 1 gets the 2nd, 5th, 8th non-empty lines. shardCount must be nonzero.
std::vector<std::string> shardOfList(const std::string& listText, size_t shardIndex, size_t shardCount) {
    std::vector<std::string> out;
    std::istringstream in(listText);
    std::string line;
    size_t index = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (index++ % shardCount == shardIndex) out.push_back(line);
    }
    return out;
}

int runBatch(const BatchSettings& settings) { return Batch(settings).run(); }

int mergeResults(const std::string& outDir, const std::vector<std::string>& shardDirs) {
    for (const std::string& dir : shardDirs) {
        // Every shard folder is checked before anything is written.
        if (!fs::is_regular_file(fs::path(dir) / "results.jsonl")) {
            std::fprintf(stderr, "quorvi-render: %s has no results.jsonl\n", dir.c_str());
            return 2;
        }
    }
    std::error_code ec;
    fs::create_directories(fs::path(outDir) / "thumbs", ec);
    const std::string resultsPath = (fs::path(outDir) / "results.jsonl").string();
    // Paths already in the output keep their record. For any path, the first record met wins and
    // later ones are counted as duplicates.
    std::set<std::string> kept = recordedPaths(resultsPath);
    ResultsWriter writer;
    std::string error;
    if (ec || !writer.open(resultsPath, error)) {
        std::fprintf(stderr, "quorvi-render: %s\n", ec ? ("cannot make " + outDir + ": " + ec.message()).c_str() : error.c_str());
        return 2;
    }
    size_t added = 0, duplicates = 0;
    bool failed = false;
    for (const std::string& dir : shardDirs) {
        forEachRecord((fs::path(dir) / "results.jsonl").string(), [&](const QJsonObject& r) {
            if (!kept.insert(r.value("path").toString().toStdString()).second) {
                ++duplicates;
                return;
            }
            // Thumbnails are thumbs/<sha256>.png; anything else is not copied.
            const std::string thumbnail = r.value("thumbnail").toString().toStdString();
            // Only paths that start with thumbs/ and contain no ".." are copied. skip_existing
            // keeps a thumbnail that is already there, and a copy error does not stop the record
            // from being written.
            if (thumbnail.rfind("thumbs/", 0) == 0 && thumbnail.find("..") == std::string::npos) {
                std::error_code copyError;
                fs::copy_file(fs::path(dir) / thumbnail, fs::path(outDir) / thumbnail, fs::copy_options::skip_existing,
                              copyError);
            }
            failed |= !writer.write(r);
            ++added;
        });
    }
    std::fprintf(stderr, "quorvi-render: merge: %zu records added from %zu folders, %zu duplicates left out\n", added,
                 shardDirs.size(), duplicates);
    if (failed) std::fprintf(stderr, "quorvi-render: cannot write %s\n", resultsPath.c_str());
    return failed ? 2 : 0;
}

}  // namespace quorvi
