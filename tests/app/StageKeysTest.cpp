// The real window with the real player component focused: the window's
// shortcuts still run its commands, and every other key goes to the movie.

#include <QAction>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/FrmChief.h"
#include "dialogs/mdlDlgBox.h"
#include "player/PlayerWidget.h"
#include "swf/input/KeyCodes.h"

namespace {

// Uses the real player component, not a recording double, and gives it the keyboard focus once the
// window is shown and active, since key events go to the focused widget.
class StageKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<app::FrmChief>();
        // fplChief is cast to PlayerWidget to reach the movie's input state; the ASSERT fails the
        // test when it is another type.
        stage = dynamic_cast<player::PlayerWidget*>(&window->fplChief());
        ASSERT_NE(stage, nullptr);
        window->showCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        stage->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(stage->hasFocus());
    }

    void TearDown() override { mdlDlgBox::setOpenDialogRunner({}); }

    // The movie player's input state: the last key code it got and which keys are held down.
    const swf::InputState& input() const { return stage->moviePlayer().input(); }

    std::unique_ptr<app::FrmChief> window;
    player::PlayerWidget* stage = nullptr;
};

// Ctrl+O must still open the file dialog while the stage has focus; the runner cancels it, so
// nothing is loaded.
TEST_F(StageKeysTest, ShortcutsReachTheWindowWhileTheStageHasTheFocus) {
    bool openDialogShown = false;
    mdlDlgBox::setOpenDialogRunner([&](QFileDialog&) -> std::optional<QString> {
        openDialogShown = true;
        return std::nullopt;
    });
    QTest::keyClick(stage, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(openDialogShown);

    const char* commands[] = {"mnuControl_Play",    "mnuControl_Stop", "mnuControl_Rewind", "mnuControl_Forward",
                              "mnuControl_Back",    "mnuView_ZSize",   "mnuView_RealSize",  "mnuView_AutoSize"};
    const Qt::Key keys[] = {Qt::Key_P, Qt::Key_S, Qt::Key_R, Qt::Key_F, Qt::Key_B, Qt::Key_Z, Qt::Key_N, Qt::Key_A};
    // commands and keys are parallel arrays; each shortcut must trigger its action exactly once.
    // Qt's letter keys are consecutive, so keys[i] - Qt::Key_A is the letter's offset from A,
    // added to swf::key::LetterA.
    for (size_t i = 0; i < std::size(commands); ++i) {
        QSignalSpy triggered(window->menuItem(QString::fromLatin1(commands[i])), &QAction::triggered);
        QTest::keyClick(stage, keys[i], Qt::ControlModifier);
        EXPECT_EQ(triggered.count(), 1) << commands[i];
        // The letter of a shortcut never reaches the movie.
        EXPECT_NE(input().lastKeyCode(), swf::key::LetterA + (keys[i] - Qt::Key_A)) << commands[i];
    }
    // Running all these commands leaves the focus on the stage.
    EXPECT_TRUE(stage->hasFocus());
}

// Plain keys are turned into movie key codes; a letter arrives as its upper-case character, as 'Q'
// shows.
TEST_F(StageKeysTest, OtherKeysGoToTheMovie) {
    QTest::keyClick(stage, Qt::Key_Left);
    EXPECT_EQ(input().lastKeyCode(), swf::key::Left);
    QTest::keyClick(stage, Qt::Key_Q, Qt::NoModifier);
    EXPECT_EQ(input().lastKeyCode(), 'Q');
    QTest::keyClick(stage, Qt::Key_Space);
    EXPECT_EQ(input().lastKeyCode(), swf::key::Space);
    // Tab stays in the movie instead of moving the focus.
    QTest::keyClick(stage, Qt::Key_Tab);
    EXPECT_EQ(input().lastKeyCode(), swf::key::Tab);
    EXPECT_TRUE(stage->hasFocus());
    // Press and release are sent separately, so the key reads as held between them and as up
    // after.
    QTest::keyPress(stage, Qt::Key_Down);
    EXPECT_TRUE(input().isDown(swf::key::Down));
    QTest::keyRelease(stage, Qt::Key_Down);
    EXPECT_FALSE(input().isDown(swf::key::Down));
}

}  // namespace
