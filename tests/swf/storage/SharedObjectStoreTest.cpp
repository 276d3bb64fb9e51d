// The store's files: written where the layout says, read back, removed with
// their folders, and all of a movie's objects held under its limit.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "swf/storage/SharedObjectStore.h"

using namespace swf::storage;

namespace {

std::vector<uint8_t> storeBytes(size_t n, uint8_t fill = 7) { return std::vector<uint8_t>(n, fill); }

class SharedObjectStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string root() const { return dir.path().toStdString() + "/objects"; }
    SharedObjectStore store{root(), "/games/cave.swf", 100};
};

}  // namespace

TEST_F(SharedObjectStoreTest, WrittenBytesReadBackFromAFileUnderTheRoot) {
    ASSERT_TRUE(store.write("/", "save", storeBytes(40)));
    const QString file = QString::fromStdString(store.filePath("/", "save"));
    EXPECT_TRUE(file.startsWith(QString::fromStdString(root()) + "/"));
    EXPECT_EQ(QFileInfo(file).size(), 40);
    EXPECT_EQ(store.read("/", "save"), storeBytes(40));
    // Another store of the same movie and root finds it; another movie does not.
    EXPECT_EQ(SharedObjectStore(root(), "/games/cave.swf", 100).read("/", "save"), storeBytes(40));
    EXPECT_FALSE(SharedObjectStore(root(), "/games/other.swf", 100).read("/", "save"));
    EXPECT_FALSE(store.read("/", "missing"));
}

TEST_F(SharedObjectStoreTest, AllObjectsOfAMovieStayUnderItsLimit) {
    ASSERT_TRUE(store.write("/", "a", storeBytes(60)));
    EXPECT_FALSE(store.write("/games", "b", storeBytes(50)));  // 110 in all
    EXPECT_FALSE(store.read("/games", "b"));
    EXPECT_TRUE(store.write("/", "a", storeBytes(90)));  // its own old file does not count
    EXPECT_FALSE(store.write("/", "a", storeBytes(101)));
    EXPECT_EQ(store.read("/", "a"), storeBytes(90));  // a refused write leaves the file as it was
    store.remove("/", "a");
    EXPECT_TRUE(store.write("/games", "b", storeBytes(50)));
    // Room asked for counts as if taken.
    EXPECT_FALSE(store.write("/", "c", storeBytes(10), 60));
    EXPECT_TRUE(store.write("/", "c", storeBytes(10), 50));
}

TEST_F(SharedObjectStoreTest, RemoveDeletesTheFileAndItsEmptyFolders) {
    ASSERT_TRUE(store.write("/", "a", storeBytes(5)));
    ASSERT_TRUE(store.write("/", "b", storeBytes(5)));
    const QFileInfo file(QString::fromStdString(store.filePath("/", "a")));
    const QString movieFolder = file.dir().absolutePath().section('/', 0, -2);
    store.remove("/", "a");
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(QDir(file.dir()).exists());  // b is still there
    store.remove("/", "b");
    EXPECT_FALSE(QDir(movieFolder).exists());
    EXPECT_TRUE(QDir(QString::fromStdString(root())).exists());
}

TEST_F(SharedObjectStoreTest, AFileLargerThanTheLimitIsNotRead) {
    const QString path = QString::fromStdString(store.filePath("/", "big"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(101, 'x'));
    file.close();
    EXPECT_FALSE(store.read("/", "big"));
}

TEST_F(SharedObjectStoreTest, WithoutARootNothingIsKeptButTheLimitHolds) {
    for (SharedObjectStore memoryOnly : {SharedObjectStore("", "/games/cave.swf", 100), SharedObjectStore(root(), "", 100)}) {
        EXPECT_FALSE(memoryOnly.keepsFiles());
        EXPECT_TRUE(memoryOnly.write("/", "a", storeBytes(60)));
        EXPECT_FALSE(memoryOnly.read("/", "a"));
        EXPECT_FALSE(memoryOnly.write("/", "b", storeBytes(50)));
        memoryOnly.remove("/", "a");
        EXPECT_TRUE(memoryOnly.write("/", "b", storeBytes(50)));
    }
    EXPECT_FALSE(QDir(QString::fromStdString(root())).exists());
}
