// Start-up: Main loads and shows the window, then opens the command line's movie.

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/FrmChief.h"
#include "app/IntroPanel.h"
#include "app/mdlGlobal.h"
#include "tests/player/RecordingPlayer.h"

namespace {

using Calls = std::vector<std::string>;

// Main keeps the window in mdlGlobal::frmChief; TearDown deletes it, which does nothing when a
// test has already closed the window and the global is null.
class MainTest : public ::testing::Test {
protected:
    void TearDown() override { delete mdlGlobal::frmChief; }
    testsupport::RecordingPlayer* recorder = nullptr;
};

// Without arguments Main makes the two load calls and the first layout at the minimum size, and
// nothing more.
TEST_F(MainTest, WithoutArgumentsTheIntroPanelShowsAndNothingPlays) {
    mdlGlobal::Main({}, testsupport::recordingFactory(&recorder));
    ASSERT_NE(mdlGlobal::frmChief, nullptr);
    EXPECT_TRUE(mdlGlobal::frmChief->isVisible());
    EXPECT_EQ(mdlGlobal::frmChief->windowTitle(), QStringLiteral("Quorvi"));
    EXPECT_FALSE(mdlGlobal::frmChief->freChief()->isHidden());
    EXPECT_EQ(recorder->calls, (Calls{"ScaleMode i32:0", "Quality i32:2", "Width f:8175", "Height f:5840"}));
}

// The movie calls follow Width and Height, so the window is laid out before the command-line path
// opens; the caption shows its file name only.
TEST_F(MainTest, WithAPathTheMovieOpensAfterTheWindowIsLaidOut) {
    mdlGlobal::Main({QStringLiteral("/home/user/My Movies/first movie.swf")}, testsupport::recordingFactory(&recorder));
    ASSERT_NE(mdlGlobal::frmChief, nullptr);
    EXPECT_EQ(mdlGlobal::frmChief->windowTitle(), QStringLiteral("Quorvi - [first movie.swf]"));
    EXPECT_TRUE(mdlGlobal::frmChief->freChief()->isHidden());
    EXPECT_EQ(recorder->calls, (Calls{"ScaleMode i32:0", "Quality i32:2", "Width f:8175", "Height f:5840",
                                      "Movie &\"/home/user/My Movies/first movie.swf\"", "Play"}));
}

// A single empty argument still counts as a path: Movie gets an empty string and Play follows.
TEST_F(MainTest, EmptyArgumentStillOpensWithAnEmptyPath) {
    mdlGlobal::Main({QString()}, testsupport::recordingFactory(&recorder));
    EXPECT_EQ(mdlGlobal::frmChief->windowTitle(), QStringLiteral("Quorvi - []"));
    EXPECT_TRUE(mdlGlobal::frmChief->freChief()->isHidden());
    ASSERT_GE(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls[recorder->calls.size() - 2], "Movie &\"\"");
    EXPECT_EQ(recorder->calls.back(), "Play");
}

// Closing schedules deletion; sending the posted DeferredDelete events runs it, after which the
// QPointer is null and the global has been set back to null.
TEST_F(MainTest, ClosingTheWindowUnloadsIt) {
    mdlGlobal::Main({}, testsupport::recordingFactory(&recorder));
    ASSERT_NE(mdlGlobal::frmChief, nullptr);
    QPointer<app::FrmChief> window = mdlGlobal::frmChief;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(mdlGlobal::frmChief, nullptr);
}

}  // namespace
