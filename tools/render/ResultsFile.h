#pragma once
// DIR/results.jsonl of a batch: one JSON object per movie and line, each
// with its "path". Lines are appended and flushed one at a time, so a batch
// killed half-way keeps every movie it finished; a line cut short by the kill
// does not parse and is ignored.

#include <QJsonObject>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

namespace quorvi {

// Calls `record` for each complete record of the file (none when it is missing).
void forEachRecord(const std::string& resultsPath, const std::function<void(const QJsonObject&)>& record);

// The paths recorded in the file.
std::set<std::string> recordedPaths(const std::string& resultsPath);

class ResultsWriter {
public:
    ~ResultsWriter();
    // Opens for appending; a last line left unfinished is closed off first.
    bool open(const std::string& resultsPath, std::string& error);
    bool write(const QJsonObject& record);

private:
    std::FILE* file_ = nullptr;
};

}  // namespace quorvi
