// Where shared object files go: whatever a movie names, the file stays inside
// the root, three levels down, and different objects get different files.

#include <gtest/gtest.h>

#include <QDir>
#include <set>
#include <string>

#include "swf/storage/SharedObjectPaths.h"

using namespace swf::storage;

namespace {

// Serves both as one of the movies laid out in the file test and as the path against which
// allowedLocalPath checks requests.
const std::string kPathsMovie = "/home/player/games/cave.swf";

// The hostile and the ordinary: climbing, absolute, separators of both kinds, NUL, dots, length.
const std::string kHostileTexts[] = {
    "../x", "/abs", "a/b", "a\\b", std::string("nul\0byte", 8), ".", "..", "", ".hidden", "x.sol", "%2F",
    "C:\\Windows", "\xE6\x97\xA5\xE6\x9C\xAC", std::string(1000, 'a'), std::string(1000, 'a') + "b",
    std::string(300, '/'), "a b~c",
};

}  // namespace

// Every text must map to a non-empty name within kMaxSafeFileName, so "" and the 1000-byte texts
// are the edge cases; the two 1000-byte texts differ only in their last byte and must still give
// distinct names.
TEST(SharedObjectPaths, SafeNamesHoldNoSeparatorNorDotAndStayDistinct) {
    std::set<std::string> seen;
    for (const std::string& text : kHostileTexts) {
        const std::string safe = safeFileName(text);
        EXPECT_FALSE(safe.empty()) << text;
        EXPECT_LE(safe.size(), kMaxSafeFileName) << text;
        // The set is built with an explicit length of 5 so that its NUL is included; a plain
        // literal would end at the NUL.
        EXPECT_EQ(safe.find_first_of(std::string("/\\.\0:", 5)), std::string::npos) << safe;
        EXPECT_TRUE(seen.insert(safe).second) << "two texts share " << safe;
    }
}

// Three movies, including a climbing and a bare-root path, times 17 local paths times 17 names
// gives 867 combinations.
TEST(SharedObjectPaths, EveryFileStaysThreeLevelsInsideTheRoot) {
    const QString root = QStringLiteral("/tmp/quorvi-root");
    for (const std::string& movie : {kPathsMovie, std::string("../../etc/passwd"), std::string("/")}) {
        for (const std::string& local : kHostileTexts) {
            for (const std::string& name : kHostileTexts) {
                const std::string relative = sharedObjectFile(movie, local, name);
                // cleanPath folds away ".." and repeated slashes, so any relative path that
                // climbed out would lose the root prefix and fail the check below.
                const QString cleaned = QDir::cleanPath(root + "/" + QString::fromStdString(relative));
                ASSERT_TRUE(cleaned.startsWith(root + "/")) << relative;
                // Exactly two slashes after the root means three components, for example
                // folder/folder/name.sol, whatever the inputs contained.
                EXPECT_EQ(cleaned.mid(root.size() + 1).count('/'), 2) << relative;
                EXPECT_TRUE(cleaned.endsWith(".sol")) << relative;
            }
        }
    }
}

TEST(SharedObjectPaths, MoviesOfOneNameInDifferentFoldersStayApart) {
    const std::string a = movieFolderName("/games/one/cave.swf");
    const std::string b = movieFolderName("/games/two/cave.swf");
    EXPECT_NE(a, b);
    // rfind with position 0 only matches at the start, so this is a prefix test on the folder
    // name.
    EXPECT_EQ(a.rfind("cave%2Eswf~", 0), 0u) << a;  // still says which movie it is
}

TEST(SharedObjectPaths, AMovieMayUseOnlyRootOrFoldersOnItsOwnPath) {
    struct Case {
        const char* requested;
        std::optional<std::string> allowed;
    };
    const Case cases[] = {
        {"", kPathsMovie},
        {"/", "/"},
        {"//", "/"},
        {"/home", "/home"},
        {"/home/player/games", "/home/player/games"},
        {"/home/player/games/", "/home/player/games"},
        {"/home/player/games/cave.swf", kPathsMovie},
        {"/home/play", std::nullopt},  // a prefix of the text but not of the folders
        {"/home/player/games/cave.swf/more", std::nullopt},
        {"/home/player/../player/games", std::nullopt},
        {"/elsewhere", std::nullopt},
        {"home/player", std::nullopt},
        {"C:\\", std::nullopt},
    };
    // An allowed request comes back normalised: the empty string becomes the movie path, "//" and
    // a trailing slash collapse, and anything that is not whole folders of the movie's own path
    // gives nullopt.
    for (const Case& c : cases) EXPECT_EQ(allowedLocalPath(kPathsMovie, c.requested), c.allowed) << c.requested;
}
