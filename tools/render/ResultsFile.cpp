/*
 * Reads and appends a results file that holds one JSON record per line. forEachRecord parses each
 * line on its own and passes on only objects whose "path" is a string, and recordedPaths collects
 * those paths. ResultsWriter appends one compact record per line and flushes after each.
 */
#include "tools/render/ResultsFile.h"

#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace quorvi {

void forEachRecord(const std::string& resultsPath, const std::function<void(const QJsonObject&)>& record) {
    // A file that cannot be opened leaves the stream failed, so getline yields nothing and
    // `record` is never called.
    std::ifstream in(resultsPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line));
        if (doc.isObject() && doc.object().value("path").isString()) record(doc.object());
    }
}

std::set<std::string> recordedPaths(const std::string& resultsPath) {
    std::set<std::string> paths;
    // The set collapses a movie recorded twice into one path.
    forEachRecord(resultsPath, [&](const QJsonObject& r) { paths.insert(r.value("path").toString().toStdString()); });
    return paths;
}

ResultsWriter::~ResultsWriter() {
    if (file_) std::fclose(file_);
}

bool ResultsWriter::open(const std::string& resultsPath, std::string& error) {
    // "a+" lets the last byte be read while every write still lands at the end; on an empty file
    // the seek to -1 fails, so no newline is added.
    file_ = std::fopen(resultsPath.c_str(), "a+b");
    if (!file_) {
        error = "cannot write " + resultsPath + ": " + std::strerror(errno);
        return false;
    }
    // A batch killed while writing may have left half a line: end it, so the
    // next record starts on its own line.
    if (std::fseek(file_, -1, SEEK_END) == 0 && std::fgetc(file_) != '\n') {
        // C requires a seek when a stream switches from reading to writing.
        std::fseek(file_, 0, SEEK_END);
        std::fputc('\n', file_);
    }
    std::fseek(file_, 0, SEEK_END);
    return true;
}

bool ResultsWriter::write(const QJsonObject& record) {
    // Compact JSON has no line breaks inside, so each record stays on one line that forEachRecord
    // can parse alone.
    QByteArray line = QJsonDocument(record).toJson(QJsonDocument::Compact);
    line.append('\n');
    return std::fwrite(line.constData(), 1, size_t(line.size()), file_) == size_t(line.size()) && std::fflush(file_) == 0;
}

}  // namespace quorvi
