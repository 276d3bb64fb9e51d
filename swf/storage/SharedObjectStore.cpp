/*
 * Keeps one movie's shared objects as files under root_/<movie folder>/<local path>/<name>.sol and
 * enforces one byte limit over all of them. Each write first asks othersSize for the bytes the
 * movie's other objects take. It refuses when those plus the new size would pass limit_. Without
 * files, othersSize sums sizesInMemory_ instead, so the same writes pass or fail. read refuses
 * files larger than the limit, and remove drops a file and then any folders it leaves empty.
 */
#include "swf/storage/SharedObjectStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>

#include "swf/storage/SharedObjectPaths.h"

namespace swf::storage {

namespace {

// A movie folder with more entries than this is not counted through: the
// write is refused, as no honest movie keeps that many objects.
constexpr int kMaxEntriesCounted = 4096;
// Larger than any limit_ - needed, so when othersSize returns it the write is refused.
constexpr size_t kUncountable = std::numeric_limits<size_t>::max();

QString qPath(const std::string& path) { return QString::fromStdString(path); }

}  // namespace

// Trailing slashes are dropped so that root_ + "/" joins with one separator; a root of "/" alone
// stays.
SharedObjectStore::SharedObjectStore(std::string root, std::string moviePath, size_t movieLimit)
    : root_(std::move(root)), moviePath_(std::move(moviePath)), limit_(movieLimit) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::optional<std::string> SharedObjectStore::localPath(std::string_view requested) const {
    return allowedLocalPath(moviePath_, requested);
}

std::string SharedObjectStore::filePath(std::string_view localPath, std::string_view name) const {
    if (!keepsFiles()) return {};
    return root_ + "/" + sharedObjectFile(moviePath_, localPath, name);
}

std::optional<std::vector<uint8_t>> SharedObjectStore::read(std::string_view localPath, std::string_view name) const {
    if (!keepsFiles()) return std::nullopt;
    QFile file(qPath(filePath(localPath, name)));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Checked before reading: a negative size or one over the limit is refused without loading the
    // bytes.
    if (file.size() < 0 || static_cast<uint64_t>(file.size()) > limit_) return std::nullopt;
    // Read one byte past the limit: the file may have grown since size() was asked.
    const QByteArray bytes = file.read(qint64(limit_) + 1);
    // More than limit_ bytes came back, so the file grew past the limit after the size check.
    if (static_cast<size_t>(bytes.size()) > limit_) return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

size_t SharedObjectStore::othersSize(const std::string& relativeFile) const {
    // In memory, the file being replaced is left out of the total: its old size is about to be
    // replaced.
    size_t total = 0;
    if (!keepsFiles()) {
        for (const auto& [file, size] : sizesInMemory_)
            if (file != relativeFile) total += size;
        return total;
    }
    const QString movieFolder = qPath(root_ + "/" + movieFolderName(moviePath_));
    const QString skipped = qPath(root_ + "/" + relativeFile);
    QDirIterator it(movieFolder, {QStringLiteral("*.sol")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // Every file the walk passes counts, including the skipped one. Reaching the 4097th gives
    // kUncountable before that file is read.
    for (int entries = 0; it.hasNext(); ++entries) {
        if (entries >= kMaxEntriesCounted) return kUncountable;
        const QString path = it.next();
        if (path == skipped) continue;
        // A negative size from QFileInfo counts as 0.
        total += static_cast<size_t>(std::max<qint64>(0, it.fileInfo().size()));
    }
    return total;
}

bool SharedObjectStore::write(std::string_view localPath, std::string_view name, std::span<const uint8_t> bytes,
                              size_t reserve) {
    const std::string relative = sharedObjectFile(moviePath_, localPath, name);
    // The larger of the two is tested. With bytes of 100 and a reserve of 1000, 1000 must fit, but
    // only 100 is written.
    const size_t needed = std::max(bytes.size(), reserve);
    if (needed > limit_) return false;
    const size_t others = othersSize(relative);
    if (others > limit_ - needed) return false;
    if (!keepsFiles()) {
        // The actual size is stored, not the reserve.
        sizesInMemory_[relative] = bytes.size();
        return true;
    }
    const QString path = qPath(root_ + "/" + relative);
    // Creates the movie folder and the local path's folder under it when missing.
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    // Written aside and renamed over the old file: a crash mid-write leaves the old one whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        // A short write discards the temporary file, so the old object stays as it was.
        file.cancelWriting();
        return false;
    }
    // Only commit replaces the old file; a false return means it was not replaced.
    return file.commit();
}

void SharedObjectStore::remove(std::string_view localPath, std::string_view name) {
    const std::string relative = sharedObjectFile(moviePath_, localPath, name);
    if (!keepsFiles()) {
        sizesInMemory_.erase(relative);
        return;
    }
    const QString path = qPath(root_ + "/" + relative);
    // The result is not checked: folders are tried even when no file was there.
    QFile::remove(path);
    // rmdir removes only empty folders: the local path's, then the movie's.
    QDir folder = QFileInfo(path).dir();
    const QString localFolder = folder.path();
    // From root_/<movie folder>/<local path> up to root_/<movie folder>.
    folder.cdUp();
    QDir().rmdir(localFolder);
    // Fails while the movie still has other local path folders, leaving them in place.
    QDir().rmdir(folder.path());
}

}  // namespace swf::storage
