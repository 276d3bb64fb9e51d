#pragma once
// quorvi-render --batch: surveys every movie of a list, each in its own child
// process (quorvi-render --survey-child) under a memory limit and a time
// limit, so that a movie that crashes, hangs or runs away is recorded and the
// batch goes on. Results go to DIR/results.jsonl as each movie finishes.

#include <string>
#include <vector>

namespace quorvi {

struct BatchSettings {
    std::string list;       // one movie path per line
    std::string outDir;
    std::string program;    // this executable, run for each movie
    unsigned jobs = 1;
    double timeoutSeconds = 30;
    size_t memoryMegabytes = 1024;
    size_t shardIndex = 0, shardCount = 1;  // every shardCount-th line from shardIndex (0-based)
};

// The lines of `listText` a shard takes: blank lines are skipped and not counted.
std::vector<std::string> shardOfList(const std::string& listText, size_t shardIndex, size_t shardCount);

// Runs the batch; the summary goes to standard error. Returns the exit
// status: 0 once every movie is recorded, 2 when the list cannot be read or
// the results cannot be written.
int runBatch(const BatchSettings& settings);

// quorvi-render --merge: gathers the records of shard folders into `outDir`
// (kept records first, then each folder in order; one record per path) with
// their thumbnails. Returns the exit status.
int mergeResults(const std::string& outDir, const std::vector<std::string>& shardDirs);

}  // namespace quorvi
