// The player component keeps a movie's saved data (its local shared objects)
// in the application data folder, so a game played again finds its progress.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "player/PlayerWidget.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

namespace {

using player::PlayerWidget;
using swftest::Actions;

// trace(SharedObject.getLocal("save").data.visits); then sets it to "yes" (written when the movie unloads).
swftest::Bytes savedDataMovie() {
    Actions a;
    a.push("so").push("save").method("SharedObject", "getLocal", 1).op(Actions::SetVariable);
    a.getVar("so").push("data").op(Actions::GetMember).push("visits").op(Actions::GetMember).op(Actions::Trace);
    a.getVar("so").push("data").op(Actions::GetMember).push("visits").push("yes").op(Actions::SetMember);
    swftest::MovieBuilder m;
    m.version(8).stageSizePixels(40, 30).add(swftest::doAction(a.bytes())).add(swftest::showFrame());
    return m.build();
}

std::vector<std::string> playInAComponent(QString path) {
    std::vector<std::string> lines;
    PlayerWidget widget;
    widget.moviePlayer().setTraceSink([&](std::string_view line) { lines.emplace_back(line); });
    widget.putMovie(path);
    return lines;  // the component goes, and the movie with it
}

}  // namespace

TEST(PlayerSavedData, AMoviesDataIsKeptInTheApplicationDataFolder) {
    const QString root = PlayerWidget::sharedObjectRoot();
    ASSERT_FALSE(root.isEmpty());
    EXPECT_TRUE(root.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/"));
    QDir(root).removeRecursively();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saves.swf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const swftest::Bytes movie = savedDataMovie();
    file.write(reinterpret_cast<const char*>(movie.data()), static_cast<qint64>(movie.size()));
    file.close();

    EXPECT_EQ(playInAComponent(path), std::vector<std::string>{"undefined"});
    QDirIterator files(root, {QStringLiteral("*.sol")}, QDir::Files, QDirIterator::Subdirectories);
    EXPECT_TRUE(files.hasNext());
    EXPECT_EQ(playInAComponent(path), std::vector<std::string>{"yes"});
    QDir(root).removeRecursively();
}
