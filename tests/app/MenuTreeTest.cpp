// Walks the real menu bar of the main window: the whole tree in order, with
// captions, access keys, shortcuts, separators and initial marks.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "app/FrmChief.h"
#include "tests/player/RecordingPlayer.h"

namespace {

// Expected shape of one menu action; non-empty children mean the action must open a submenu with
// the same object name.
struct Item {
    const char* name;
    const char* caption;  // "-" for a separator, ">" prefix-free
    const char* shortcut;
    int check;  // -1 not checkable, 0 unchecked, 1 checked
    std::vector<Item> children = {};
};

// Compares a menu's actions with the expected list position by position and recurses into
// submenus; where builds a path for failure messages, such as
// mnuView/mnuView_Quality/mnuView_Quality_Low.
void expectMenu(QMenu* menu, const std::vector<Item>& expected, const std::string& where) {
    const QList<QAction*> actions = menu->actions();
    // Stops this level when the counts differ, since the loop indexes actions by expected
    // positions and would run past the end.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size())) << where;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Item& item = expected[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        const std::string at = where + "/" + item.name;
        EXPECT_EQ(action->objectName().toStdString(), item.name) << at;
        // A separator is checked only for its name and its separator flag.
        if (std::string(item.caption) == "-") {
            EXPECT_TRUE(action->isSeparator()) << at;
            continue;
        }
        EXPECT_FALSE(action->isSeparator()) << at;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.caption)) << at;
        // An empty shortcut text gives an empty QKeySequence, so items listed without a shortcut
        // must have none.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut))) << at;
        EXPECT_EQ(action->isCheckable(), item.check >= 0) << at;
        EXPECT_EQ(action->isChecked(), item.check == 1) << at;
        EXPECT_TRUE(action->isEnabled()) << at;
        EXPECT_TRUE(action->isVisible()) << at;
        if (!item.children.empty()) {
            ASSERT_NE(action->menu(), nullptr) << at;
            EXPECT_EQ(action->menu()->objectName().toStdString(), item.name) << at;
            expectMenu(action->menu(), item.children, at);
        } else {
            EXPECT_EQ(action->menu(), nullptr) << at;
        }
    }
}

// The window is never shown and the menu bar is read right after construction, so the marks
// checked are the initial ones, AutoSize and Medium.
TEST(MenuTree, WholeTreeOnTheRealMenuBar) {
    testsupport::RecordingPlayer* recorder = nullptr;
    app::FrmChief window(testsupport::recordingFactory(&recorder));

    const std::vector<Item> bar{
        {"mnuFile", "&Файл", "", -1,
         {{"mnuFile_Open", "&Открыть...", "Ctrl+O", -1},
          {"mnuFile_Line1", "-", "", -1},
          {"mnuFile_Exit", "&Выход", "", -1}}},
        {"mnuView", "&Вид", "", -1,
         {{"mnuView_AutoSize", "&Авторазмер", "Ctrl+A", 1},
          {"mnuView_RealSize", "&Реальный размер", "Ctrl+N", 0},
          {"mnuView_ZSize", "Раст&януть", "Ctrl+Z", 0},
          {"mnuView_Line1", "-", "", -1},
          {"mnuView_ZoomIn", "У&величить", "", -1},
          {"mnuView_ZoomOut", "У&меньшить", "", -1},
          {"mnuView_Line2", "-", "", -1},
          {"mnuView_Quality", "&Качество изображения", "", -1,
           {{"mnuView_Quality_Hight", "&Высокое", "", 0},
            {"mnuView_Quality_Medium", "&Среднее", "", 1},
            {"mnuView_Quality_Low", "&Низкое", "", 0}}}}},
        {"mnuControl", "&Управление", "", -1,
         {{"mnuControl_Play", "&Воспроизвести", "Ctrl+P", -1},
          {"mnuControl_Stop", "&Остановить", "Ctrl+S", -1},
          {"mnuControl_Rewind", "В &начало", "Ctrl+R", -1},
          {"mnuControl_Line1", "-", "", -1},
          {"mnuControl_Forward", "Шаг &вперед", "Ctrl+F", -1},
          {"mnuControl_Back", "Шаг &назад", "Ctrl+B", -1}}},
        {"mnuHelp", "&?", "", -1, {{"mnuHelp_About", "&О программе", "", -1}}},
    };

    // The top-level actions are checked for caption and submenu name here; each submenu's contents
    // are left to expectMenu.
    const QList<QAction*> top = window.menuBar()->actions();
    ASSERT_EQ(top.size(), static_cast<qsizetype>(bar.size()));
    for (size_t i = 0; i < bar.size(); ++i) {
        QAction* action = top[static_cast<qsizetype>(i)];
        EXPECT_EQ(action->text(), QString::fromUtf8(bar[i].caption));
        ASSERT_NE(action->menu(), nullptr);
        EXPECT_EQ(action->menu()->objectName().toStdString(), bar[i].name);
        expectMenu(action->menu(), bar[i].children, bar[i].name);
    }
}

}  // namespace
