#pragma once
// The main window's whole menu tree as data, in menu order: names, captions
// with their access keys, Ctrl shortcuts, separators and initial check marks.

#include <QKeySequence>
#include <QString>
#include <vector>

namespace app {

enum class MenuEntryKind {
    Menu,       // a menu of the bar, or a submenu
    Command,    // an item with a Click handler
    Separator,  // caption "-"
};

struct MenuEntry {
    QString name;    // e.g. "mnuView_AutoSize"; also the Qt object name
    QString parent;  // empty for the menus of the bar
    MenuEntryKind kind;
    QString caption;  // "&" marks the access key
    QKeySequence shortcut;
    bool checkable = false;
    bool checkedAtStart = false;
};

const std::vector<MenuEntry>& menuTree();

// The two check groups: exactly one item of each is checked at any time.
const std::vector<QString>& sizeGroup();
const std::vector<QString>& qualityGroup();

}  // namespace app
