// Saved games survive: a movie played from a file keeps its SharedObject data
// in the player's shared object folder, and the next run of the movie, in a
// new player, finds it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "swf/playback/MoviePlayer.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;

namespace {

using SoLines = std::vector<std::string>;

// so = SharedObject.getLocal("save"); trace(so.data.score); so.data.score = <score>; [trace(so.flush());]
Actions savingScript(const std::string& score, bool flush) {
    Actions a;
    a.push("so").push("save").method("SharedObject", "getLocal", 1).op(Actions::SetVariable);
    a.getVar("so").push("data").op(Actions::GetMember).push("score").op(Actions::GetMember).op(Actions::Trace);
    a.getVar("so").push("data").op(Actions::GetMember).push("score").push(score).op(Actions::SetMember);
    if (flush) a.method("so", "flush", 0).op(Actions::Trace);
    return a;
}

class SharedObjectPlayback : public ::testing::Test {
protected:
    // Writes a one-frame movie running `script` next to the test's data.
    std::string movieFile(const Actions& script) {
        MovieBuilder m;
        m.version(8).stageSizePixels(40, 30).frameRate(12);
        m.add(doAction(script.bytes())).add(showFrame());
        const Bytes bytes = m.build();
        const QString path = dir.path() + "/game.swf";
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return path.toStdString();
    }
    // Plays the movie's first frame in a new player with the test's folder, then closes it.
    SoLines run(const std::string& movie) {
        SoLines lines;
        swf::MoviePlayer player;
        player.setSharedObjectRoot(root);
        player.setTraceSink([&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_TRUE(player.loadFile(movie).ok());
        return lines;
    }

    QTemporaryDir dir;
    std::string root = dir.path().toStdString() + "/shared-objects";
};

}  // namespace

TEST_F(SharedObjectPlayback, DataSetInOneRunIsThereInTheNext) {
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "written when the movie closed");
        QDir(QString::fromStdString(root)).removeRecursively();
        const std::string movie = movieFile(savingScript("42", flush));
        const SoLines flushed = flush ? SoLines{"undefined", "true"} : SoLines{"undefined"};
        EXPECT_EQ(run(movie), flushed);
        const SoLines again = flush ? SoLines{"42", "true"} : SoLines{"42"};
        EXPECT_EQ(run(movie), again);
    }
}

TEST_F(SharedObjectPlayback, OpeningAnotherMovieWritesTheFirstOnesData) {
    const std::string movie = movieFile(savingScript("7", false));
    {
        SoLines lines;
        swf::MoviePlayer player;
        player.setSharedObjectRoot(root);
        player.setTraceSink([&](std::string_view line) { lines.emplace_back(line); });
        ASSERT_TRUE(player.loadFile(movie).ok());
        MovieBuilder other;
        other.version(8).stageSizePixels(40, 30).add(showFrame());
        ASSERT_TRUE(player.loadBytes(other.build()).ok());  // the first movie unloads here
        EXPECT_FALSE(QDir(QString::fromStdString(root)).isEmpty());
    }
    EXPECT_EQ(run(movie), SoLines{"7"});
}

TEST_F(SharedObjectPlayback, DataPastTheLimitIsRefusedAndNotKept) {
    // A score of 120,000 characters, made of two pushes (one push holds at most 64 KB).
    Actions big;
    big.push("so").push("save").method("SharedObject", "getLocal", 1).op(Actions::SetVariable);
    big.getVar("so").push("data").op(Actions::GetMember).push("score");
    big.push(std::string(60000, 'x')).push(std::string(60000, 'x')).op(Actions::Add2).op(Actions::SetMember);
    big.method("so", "flush", 0).op(Actions::Trace);
    const std::string movie = movieFile(big);
    EXPECT_EQ(run(movie), SoLines{"false"});
    EXPECT_EQ(run(movieFile(savingScript("1", false))), SoLines{"undefined"});
}

TEST_F(SharedObjectPlayback, WithoutAFolderNothingIsWritten) {
    const std::string movie = movieFile(savingScript("5", true));
    root.clear();
    EXPECT_EQ(run(movie), (SoLines{"undefined", "true"}));
    EXPECT_EQ(run(movie), (SoLines{"undefined", "true"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"game.swf"});
}
