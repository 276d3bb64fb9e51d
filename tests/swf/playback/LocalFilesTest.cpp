/*
 * Checks that readLocalFile returns a file's text only when the URL leads to a regular file inside
 * the movie's folder, and nullopt in every other case. The fixture builds a small tree per
 * process: readable files in the folder and in a subfolder, a file beside the folder, a file link
 * to it and a directory link to the parent. The URL table tries every way out of the folder
 * against those paths. The second test covers an empty folder argument and a size cap below the
 * file's length.
 */
#include "swf/playback/LocalFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LocalFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs apart; TearDown removes the whole tree again.
        top_ = fs::temp_directory_path() / ("quorvi-local-files-" + std::to_string(::getpid()));
        movie_ = top_ / "movie";
        fs::create_directories(movie_ / "data");
        write(movie_ / "vars.txt", "a=1");
        write(movie_ / "data" / "more.txt", "b=2");
        write(top_ / "secret.txt", "no");
        // The link itself sits inside the folder but points out of it, so it must be refused like
        // the file it names.
        fs::create_symlink(top_ / "secret.txt", movie_ / "link.txt");
        fs::create_directory_symlink(top_, movie_ / "up");
    }
    void TearDown() override { fs::remove_all(top_); }
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

    fs::path top_, movie_;
};

}  // namespace

TEST_F(LocalFiles, OnlyFilesInsideTheMoviesFolderAreRead) {
    const std::string inside = fs::canonical(movie_ / "vars.txt").string();
    struct Case {
        std::string url;
        std::optional<std::string> content;
    };
    const Case cases[] = {
        {"vars.txt", "a=1"},
        {"data/more.txt", "b=2"},
        {"data/../vars.txt?x=1#top", "a=1"},
        {"vars%2etxt", "a=1"},
        {"file://" + inside, "a=1"},
        {"file://localhost" + inside, "a=1"},
        {"FILE:vars.txt", "a=1"},
        {"../secret.txt", std::nullopt},
        {"data/../../secret.txt", std::nullopt},
        {(top_ / "secret.txt").string(), std::nullopt},
        {inside, std::nullopt},  // absolute, even inside
        {"file://" + (top_ / "secret.txt").string(), std::nullopt},
        {"file://otherhost" + inside, std::nullopt},
        {"link.txt", std::nullopt},  // a symbolic link out of the folder
        {"up/secret.txt", std::nullopt},
        {"http://example.com/vars.txt", std::nullopt},
        {"C:\\vars.txt", std::nullopt},
        {"missing.txt", std::nullopt},
        {"data", std::nullopt},
        {"", std::nullopt},
        {"vars.txt%00.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The 1 MiB cap is far above every file here, so only where the URL leads decides the
        // result.
        EXPECT_EQ(swf::readLocalFile(movie_.string(), c.url, 1 << 20), c.content);
    }
}

TEST_F(LocalFiles, NothingIsReadWithoutAFolderOrPastTheSizeCap) {
    EXPECT_EQ(swf::readLocalFile("", "vars.txt", 1 << 20), std::nullopt);
    // "a=1" is three bytes; with a cap of 2 the whole read is refused, not cut short.
    EXPECT_EQ(swf::readLocalFile(movie_.string(), "vars.txt", 2), std::nullopt);
}
