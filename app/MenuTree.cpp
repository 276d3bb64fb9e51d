/*
 * Builds the menu tree once, as a static list of entries made by small helper constructors, and
 * also lists the names in the two check groups. The order of the list matters: buildMenus creates
 * the entries in this order and finds each parent by name. So every menu comes before its items,
 * and the submenu mnuView_Quality comes after its parent mnuView and before its three entries.
 */
#include "app/MenuTree.h"

namespace app {
namespace {

MenuEntry menu(const char* name, const char* parent, const QString& caption) {
    // Menus carry no shortcut and are never checkable.
    return {QString::fromLatin1(name), QString::fromLatin1(parent), MenuEntryKind::Menu, caption, {}};
}

MenuEntry command(const char* name, const char* parent, const QString& caption,
                  QKeySequence shortcut = {}) {
    // Commands default to no shortcut and to unchecked.
    return {QString::fromLatin1(name), QString::fromLatin1(parent), MenuEntryKind::Command, caption,
            shortcut};
}

MenuEntry checkCommand(const char* name, const char* parent, const QString& caption,
                       QKeySequence shortcut, bool checked) {
    // Built on command, so only the two check flags differ.
    MenuEntry entry = command(name, parent, caption, shortcut);
    entry.checkable = true;
    entry.checkedAtStart = checked;
    return entry;
}

MenuEntry separator(const char* name, const char* parent) {
    return {QString::fromLatin1(name), QString::fromLatin1(parent), MenuEntryKind::Separator,
            QStringLiteral("-"), {}};
}

// Combines the Ctrl modifier with the key: ctrl(Qt::Key_O) gives Ctrl+O.
QKeySequence ctrl(Qt::Key key) { return QKeySequence(Qt::CTRL | key); }

}  // namespace

const std::vector<MenuEntry>& menuTree() {
    // Built on the first call and kept from then on. In each check group exactly one item starts
    // checked, AutoSize and Medium, and these match what Form_Load hands the player.
    static const std::vector<MenuEntry> tree{
        menu("mnuFile", "", QStringLiteral("&Файл")),
        command("mnuFile_Open", "mnuFile", QStringLiteral("&Открыть..."), ctrl(Qt::Key_O)),
        separator("mnuFile_Line1", "mnuFile"),
        command("mnuFile_Exit", "mnuFile", QStringLiteral("&Выход")),

        menu("mnuView", "", QStringLiteral("&Вид")),
        checkCommand("mnuView_AutoSize", "mnuView", QStringLiteral("&Авторазмер"), ctrl(Qt::Key_A), true),
        checkCommand("mnuView_RealSize", "mnuView", QStringLiteral("&Реальный размер"), ctrl(Qt::Key_N),
                     false),
        checkCommand("mnuView_ZSize", "mnuView", QStringLiteral("Раст&януть"), ctrl(Qt::Key_Z), false),
        separator("mnuView_Line1", "mnuView"),
        command("mnuView_ZoomIn", "mnuView", QStringLiteral("У&величить")),
        command("mnuView_ZoomOut", "mnuView", QStringLiteral("У&меньшить")),
        separator("mnuView_Line2", "mnuView"),
        menu("mnuView_Quality", "mnuView", QStringLiteral("&Качество изображения")),
        checkCommand("mnuView_Quality_Hight", "mnuView_Quality", QStringLiteral("&Высокое"), {}, false),
        checkCommand("mnuView_Quality_Medium", "mnuView_Quality", QStringLiteral("&Среднее"), {}, true),
        checkCommand("mnuView_Quality_Low", "mnuView_Quality", QStringLiteral("&Низкое"), {}, false),

        menu("mnuControl", "", QStringLiteral("&Управление")),
        command("mnuControl_Play", "mnuControl", QStringLiteral("&Воспроизвести"), ctrl(Qt::Key_P)),
        command("mnuControl_Stop", "mnuControl", QStringLiteral("&Остановить"), ctrl(Qt::Key_S)),
        command("mnuControl_Rewind", "mnuControl", QStringLiteral("В &начало"), ctrl(Qt::Key_R)),
        separator("mnuControl_Line1", "mnuControl"),
        command("mnuControl_Forward", "mnuControl", QStringLiteral("Шаг &вперед"), ctrl(Qt::Key_F)),
        command("mnuControl_Back", "mnuControl", QStringLiteral("Шаг &назад"), ctrl(Qt::Key_B)),

        menu("mnuHelp", "", QStringLiteral("&?")),
        command("mnuHelp_About", "mnuHelp", QStringLiteral("&О программе")),
    };
    return tree;
}

const std::vector<QString>& sizeGroup() {
    // The names must equal the checkCommand names in the tree, because FrmChief looks each one up
    // with menuItem to clear its check.
    static const std::vector<QString> group{QStringLiteral("mnuView_AutoSize"), QStringLiteral("mnuView_RealSize"),
                                            QStringLiteral("mnuView_ZSize")};
    return group;
}

const std::vector<QString>& qualityGroup() {
    // The same holds for the three quality items, spelled as in the tree, Hight included.
    static const std::vector<QString> group{QStringLiteral("mnuView_Quality_Hight"),
                                            QStringLiteral("mnuView_Quality_Medium"),
                                            QStringLiteral("mnuView_Quality_Low")};
    return group;
}

}  // namespace app
