// The main window with a recording player: the exact calls it makes on load,
// resize, OpenMovie and every menu command, the check groups and the caption.

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/FrmChief.h"
#include "app/IntroPanel.h"
#include "dialogs/mdlDlgBox.h"
#include "tests/player/RecordingPlayer.h"

namespace {

using Calls = std::vector<std::string>;

// Fixture: each test gets a fresh main window whose player is a recording double, so each call the
// window makes on the player is kept as a line of text in recorder->calls, in call order.
class FrmChiefTest : public ::testing::Test {
protected:
    // recordingFactory gets the address of recorder and fills it in when the window creates its
    // player; the load test relies on the first two calls being recorded once the constructor
    // returns.
    void SetUp() override { window = std::make_unique<app::FrmChief>(testsupport::recordingFactory(&recorder)); }

    // The dialog runners are held by mdlDlgBox, not by the window, so they are cleared here;
    // otherwise a runner installed by one test would still answer dialogs in the next.
    void TearDown() override {
        mdlDlgBox::setOpenDialogRunner({});
        mdlDlgBox::setAboutBoxRunner({});
    }

    // processEvents delivers the resize events still pending after the window is exposed, so the
    // Width and Height calls are recorded before a test reads or clears the calls.
    void show() {
        window->showCentred();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    // Looks the action up by object name and triggers it; trigger emits at once, so its player
    // call is recorded when click returns. A failed ASSERT here leaves only this helper.
    void click(const char* name) {
        QAction* action = window->menuItem(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    // Checked items among the three scale items and the three quality items, always in this fixed
    // order, so an expected vector lists the scale mark first and the quality mark second.
    std::vector<std::string> checkedItems() const {
        std::vector<std::string> names;
        for (const char* name : {"mnuView_AutoSize", "mnuView_RealSize", "mnuView_ZSize", "mnuView_Quality_Hight",
                                 "mnuView_Quality_Medium", "mnuView_Quality_Low"})
            if (window->menuItem(QString::fromLatin1(name))->isChecked()) names.emplace_back(name);
        return names;
    }

    // The runner returns outcome without showing a dialog: a path acts as a chosen file,
    // std::nullopt as Cancel.
    void openWithRunner(std::optional<QString> outcome) {
        mdlDlgBox::setOpenDialogRunner([outcome](QFileDialog&) { return outcome; });
        click("mnuFile_Open");
    }

    // Outer size, frame included, which is what the twips minimum applies to: 8175 x 6540 twips is
    // 545 x 436 pixels at 15 twips per pixel.
    QSize outerPixels() const { return window->frameGeometry().size(); }

    testsupport::RecordingPlayer* recorder = nullptr;
    std::unique_ptr<app::FrmChief> window;
};

// Construction alone, before any show, sets the scale mode and then the quality, and makes no size
// calls.
TEST_F(FrmChiefTest, LoadGivesScaleModeThenQuality) {
    EXPECT_EQ(recorder->calls, (Calls{"ScaleMode i32:0", "Quality i32:2"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi"));
    EXPECT_EQ(window->objectName(), QStringLiteral("frmChief"));
    EXPECT_FALSE(window->freChief()->isHidden());
}

// The first layout at the minimum window gives the component the full width, 8175, and the height
// less 700 twips, 6540 - 700 = 5840, which is 389 pixels (389.3 cut down); each label is 8055
// twips, the width less 120, which is 537 pixels.
TEST_F(FrmChiefTest, FirstShowTakesTheMinimumSizeAndFitsComponentPanelAndLabels) {
    show();
    EXPECT_EQ(recorder->calls, (Calls{"ScaleMode i32:0", "Quality i32:2", "Width f:8175", "Height f:5840"}));
    EXPECT_EQ(outerPixels(), QSize(545, 436));  // 8175 x 6540 twips
    EXPECT_EQ(window->freChief()->geometry(), QRect(0, 0, 545, 436));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(window->lblChief(i)->width(), 537) << i;  // 8055 twips
    EXPECT_EQ(recorder->geometry(), QRect(0, 0, 545, 389));
}

// 6000 twips is below the 6540 minimum, so the window is set back to 436 pixels and the layout
// that follows ends with the component height at 5840 again. The size check comes first because
// back() on an empty vector is undefined.
TEST_F(FrmChiefTest, TooLowWindowComesBackToTheMinimumHeight) {
    show();
    recorder->calls.clear();
    window->setOuterHeightTwips(6000);
    QCoreApplication::processEvents();
    EXPECT_EQ(outerPixels().height(), 436);
    ASSERT_GE(recorder->calls.size(), 2u);
    EXPECT_EQ(recorder->calls.back(), "Height f:5840");
}

// 1500 twips is 100 pixels: the panel goes from 545 to 645, each label keeps its place and height
// but is 100 pixels wider, and the component gets width 9675 while its height stays 5840.
TEST_F(FrmChiefTest, WideningByFifteenHundredTwipsWidensComponentPanelAndEveryLabel) {
    show();
    std::vector<QRect> before;
    for (int i = 0; i < 12; ++i) before.push_back(window->lblChief(i)->geometry());
    recorder->calls.clear();

    window->setOuterWidthTwips(8175 + 1500);
    QCoreApplication::processEvents();

    EXPECT_EQ(recorder->calls, (Calls{"Width f:9675", "Height f:5840"}));
    EXPECT_EQ(window->freChief()->width(), 645);
    for (int i = 0; i < 12; ++i) {
        const QRect now = window->lblChief(i)->geometry();
        EXPECT_EQ(now.width(), before[static_cast<size_t>(i)].width() + 100) << i;
        EXPECT_EQ(now.topLeft(), before[static_cast<size_t>(i)].topLeft()) << i;
        EXPECT_EQ(now.height(), before[static_cast<size_t>(i)].height()) << i;
    }
}

// OpenMovie hands the path to the player and starts it, hides the panel, and shows its second
// argument in brackets after the caption.
TEST_F(FrmChiefTest, OpenMovieHidesThePanelForGoodThenMovieThenPlay) {
    show();
    recorder->calls.clear();
    QString path = QStringLiteral("/films/intro.swf");
    window->OpenMovie(path, QStringLiteral("intro.swf"));
    EXPECT_EQ(recorder->calls, (Calls{"Movie &\"/films/intro.swf\"", "Play"}));
    EXPECT_TRUE(window->freChief()->isHidden());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi - [intro.swf]"));

    // Resizing now fits the component alone.
    const QRect panel = window->freChief()->geometry();
    const int labelWidth = window->lblChief(0)->width();
    recorder->calls.clear();
    // With the panel hidden, widening to 12000 twips resizes only the component; the panel and
    // labels keep the geometry they had.
    window->setOuterWidthTwips(12000);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->calls, (Calls{"Width f:12000", "Height f:5840"}));
    EXPECT_EQ(window->freChief()->geometry(), panel);
    EXPECT_EQ(window->lblChief(0)->width(), labelWidth);

    // A second movie replaces the first; an empty name leaves the brackets empty.
    recorder->calls.clear();
    // An empty path still reaches the player as an empty string and a null name gives empty
    // brackets; opening does not move the initial AutoSize and Medium marks.
    QString second = QStringLiteral("");
    window->OpenMovie(second, QString());
    EXPECT_EQ(recorder->calls, (Calls{"Movie &\"\"", "Play"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi - []"));
    EXPECT_TRUE(window->freChief()->isHidden());
    EXPECT_EQ(checkedItems(), (std::vector<std::string>{"mnuView_AutoSize", "mnuView_Quality_Medium"}));
}

// Skipped when the platform leaves the window unminimised; otherwise a minimised window must make
// no player call at all.
TEST_F(FrmChiefTest, MinimisedWindowResizesNothing) {
    show();
    recorder->calls.clear();
    window->showMinimized();
    QCoreApplication::processEvents();
    if (!window->isMinimized()) GTEST_SKIP() << "the platform does not minimise";
    EXPECT_TRUE(recorder->calls.empty());
}

// Each case is an item, the single call its click must make, and the checked set after it.
TEST_F(FrmChiefTest, EveryViewAndControlCommandMakesItsCallAndMovesOnlyItsMark) {
    struct Case {
        const char* item;
        const char* call;
        std::vector<std::string> checked;
    };
    // Run in this order on one window; each mark state follows from the one before.
    const Case cases[] = {
        {"mnuView_RealSize", "ScaleMode i32:3", {"mnuView_RealSize", "mnuView_Quality_Medium"}},
        {"mnuView_ZSize", "ScaleMode i32:2", {"mnuView_ZSize", "mnuView_Quality_Medium"}},
        {"mnuView_ZSize", "ScaleMode i32:2", {"mnuView_ZSize", "mnuView_Quality_Medium"}},  // again: same marks
        {"mnuView_AutoSize", "ScaleMode i32:0", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuView_Quality_Hight", "Quality i32:5", {"mnuView_AutoSize", "mnuView_Quality_Hight"}},
        {"mnuView_Quality_Low", "Quality i32:0", {"mnuView_AutoSize", "mnuView_Quality_Low"}},
        {"mnuView_Quality_Low", "Quality i32:0", {"mnuView_AutoSize", "mnuView_Quality_Low"}},
        {"mnuView_Quality_Medium", "Quality i32:2", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuView_ZoomIn", "Zoom i32:1", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuView_ZoomOut", "Zoom i32:0", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuControl_Play", "Play", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuControl_Stop", "StopPlay", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuControl_Rewind", "Rewind", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuControl_Forward", "Forward", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
        {"mnuControl_Back", "Back", {"mnuView_AutoSize", "mnuView_Quality_Medium"}},
    };
    show();
    // Calls are cleared per case, so each click must give exactly its one call. Clicking an item
    // that is already checked repeats its call and keeps the marks; zoom and control items leave
    // both groups alone, and none of them changes the caption or hides the panel.
    for (const Case& c : cases) {
        recorder->calls.clear();
        click(c.item);
        EXPECT_EQ(recorder->calls, Calls{c.call}) << c.item;
        EXPECT_EQ(checkedItems(), c.checked) << c.item;
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi")) << c.item;
        EXPECT_FALSE(window->freChief()->isHidden()) << c.item;
    }
}

// Without show the list starts with the two load calls; each ZoomIn gives its own Zoom i32:1 call
// and none are merged, and ZoomOut gives Zoom i32:0.
TEST_F(FrmChiefTest, ZoomInThreeTimesMakesThreeCalls) {
    click("mnuView_ZoomIn");
    click("mnuView_ZoomIn");
    click("mnuView_ZoomIn");
    click("mnuView_ZoomOut");
    EXPECT_EQ(recorder->calls,
              (Calls{"ScaleMode i32:0", "Quality i32:2", "Zoom i32:1", "Zoom i32:1", "Zoom i32:1", "Zoom i32:0"}));
}

// Shortcuts reach the window only once it is active, hence the wait. Ctrl+Z selects ZSize
// (ScaleMode i32:2), Ctrl+N RealSize (ScaleMode i32:3), Ctrl+P plays and Ctrl+S stops, so the
// scale mark ends on RealSize.
TEST_F(FrmChiefTest, CtrlShortcutsRunTheirCommands) {
    show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    recorder->calls.clear();
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(recorder->calls, (Calls{"ScaleMode i32:2", "ScaleMode i32:3", "Play", "StopPlay"}));
    EXPECT_EQ(checkedItems(), (std::vector<std::string>{"mnuView_RealSize", "mnuView_Quality_Medium"}));
}

TEST_F(FrmChiefTest, OpenAndCancelChangesNothing) {
    show();
    recorder->calls.clear();
    QWidget* owner = nullptr;
    // The runner records the dialog's parent, which must be the window, and answers Cancel; after
    // that no player call, caption change or panel change may follow.
    mdlDlgBox::setOpenDialogRunner([&owner](QFileDialog& dialog) -> std::optional<QString> {
        owner = dialog.parentWidget();
        return std::nullopt;
    });
    click("mnuFile_Open");
    EXPECT_EQ(owner, window.get());
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi"));
    EXPECT_FALSE(window->freChief()->isHidden());
}

TEST_F(FrmChiefTest, OpenAndChooseOpensTheMovie) {
    show();
    // ZSize is chosen first to show that opening a movie leaves the scale mark where it was.
    click("mnuView_ZSize");
    recorder->calls.clear();
    openWithRunner(QStringLiteral("/home/user/Movies/intro.swf"));
    EXPECT_EQ(recorder->calls, (Calls{"Movie &\"/home/user/Movies/intro.swf\"", "Play"}));
    // The caption shows only the file name of the chosen path.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi - [intro.swf]"));
    EXPECT_TRUE(window->freChief()->isHidden());
    EXPECT_EQ(checkedItems(), (std::vector<std::string>{"mnuView_ZSize", "mnuView_Quality_Medium"}));

    // The same file again runs the whole sequence once more.
    recorder->calls.clear();
    openWithRunner(QStringLiteral("/home/user/Movies/intro.swf"));
    EXPECT_EQ(recorder->calls, (Calls{"Movie &\"/home/user/Movies/intro.swf\"", "Play"}));

    // Another file replaces it.
    recorder->calls.clear();
    // A path with a space is passed whole, and the caption shows its file name.
    openWithRunner(QStringLiteral("/tmp/second movie.swf"));
    EXPECT_EQ(recorder->calls, (Calls{"Movie &\"/tmp/second movie.swf\"", "Play"}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi - [second movie.swf]"));

    // Cancel while a movie is loaded: nothing is handed over again.
    recorder->calls.clear();
    // Cancelling while a movie is open keeps the last caption and sends nothing.
    openWithRunner(std::nullopt);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi - [second movie.swf]"));
}

TEST_F(FrmChiefTest, AboutShowsTheProductTitleOverTheWindowAndChangesNothing) {
    show();
    recorder->calls.clear();
    QString title, text;
    QWidget* owner = nullptr;
    // The runner records the box instead of showing it: the text must start with the title and a
    // newline and end with the other text, and the box must be owned by the window.
    mdlDlgBox::setAboutBoxRunner([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        owner = box.parentWidget();
    });
    click("mnuHelp_About");
    EXPECT_EQ(title, QStringLiteral("Velmaro® Quorvi™"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Velmaro® Quorvi™\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n© Quorvi, 2026"))) << text.toStdString();
    EXPECT_EQ(owner, window.get());
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quorvi"));
}

// Exit hides the window without any player call.
TEST_F(FrmChiefTest, ExitClosesTheWindow) {
    show();
    recorder->calls.clear();
    click("mnuFile_Exit");
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(recorder->calls.empty());
}

}  // namespace
