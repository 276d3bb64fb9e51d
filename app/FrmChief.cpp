/*
 * Main window that builds its menus from the menu tree, stacks the intro panel over the player
 * component and applies the resize rule on every resize and window-state change. Form_Resize turns
 * the window's outer size in twips into a list of steps and applies them; a step that changes the
 * window itself ends the run, and the nested run raised by that change does the layout. Menu
 * commands are found by object name and wired to Click handlers; the size and quality items keep
 * one check per group and pass their value to the player. Once OpenMovie hides the panel, layout
 * no longer sizes it.
 */
#include "app/FrmChief.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <functional>
#include <utility>

#include "app/Colors.h"
#include "app/IntroPanel.h"
#include "app/MenuTree.h"
#include "app/ProductTexts.h"
#include "app/ResizeRule.h"
#include "app/WindowIcon.h"
#include "dialogs/mdlDlgBox.h"
#include "player/PlayerWidget.h"
#include "player/Twips.h"

namespace app {
namespace {

using player::pixelsToTwips;
using player::twipsToPixels;

// The client area at design, below the menu bar: 8055 x 5730 twips.
constexpr float kDesignClientWidth = 8055;
constexpr float kDesignClientHeight = 5730;

}  // namespace

FrmChief::FrmChief(const player::PlayerFactory& makePlayer, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmChief"));
    setWindowTitle(windowCaption());
    setWindowIcon(windowIcon());

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmChiefClient"));
    client->setAutoFillBackground(true);
    QPalette clientPalette = client->palette();
    // The client area and the intro panel both take kBackColor, so they show the same colour.
    clientPalette.setColor(QPalette::Window, colorFromBgr(kBackColor));
    client->setPalette(clientPalette);
    setCentralWidget(client);

    // Stacking, front to back: the panel, then the component.
    fplChief_ = makePlayer ? makePlayer(client) : new player::PlayerWidget(client);
    fplChief_->widget()->move(0, 0);
    freChief_ = new IntroPanel(client);
    freChief_->move(0, 0);
    // Created after the component and then raised, the panel sits in front of it; both start at
    // the client's top-left corner.
    freChief_->raise();

    // The menus must exist before wireMenus looks their commands up by name.
    buildMenus();
    wireMenus();

    // The design size covers the client area only, so the menu bar's height is added to get the
    // window height.
    resize(twipsToPixels(kDesignClientWidth),
           twipsToPixels(kDesignClientHeight) + menuBar()->sizeHint().height());
    Form_Load();
}

FrmChief::~FrmChief() = default;

void FrmChief::buildMenus() {
    for (const MenuEntry& entry : menuTree()) {
        // Parents are looked up by object name among the menus already made, so each entry's
        // parent must come earlier in the tree; an empty parent puts the menu on the bar.
        QMenu* parentMenu = entry.parent.isEmpty() ? nullptr : menu(entry.parent);
        switch (entry.kind) {
        case MenuEntryKind::Menu: {
            QMenu* created = parentMenu ? parentMenu->addMenu(entry.caption) : menuBar()->addMenu(entry.caption);
            created->setObjectName(entry.name);
            // The submenu's own action gets the same name, which is why menuItem skips actions
            // that carry a menu.
            created->menuAction()->setObjectName(entry.name);
            break;
        }
        case MenuEntryKind::Separator:
            parentMenu->addSeparator()->setObjectName(entry.name);
            break;
        case MenuEntryKind::Command: {
            QAction* action = parentMenu->addAction(entry.caption);
            action->setObjectName(entry.name);
            action->setShortcut(entry.shortcut);
            action->setCheckable(entry.checkable);
            action->setChecked(entry.checkedAtStart);
            break;
        }
        }
    }
}

// Every menu command and its Click handler, in one place.
void FrmChief::wireMenus() {
    const std::pair<const char*, void (FrmChief::*)()> handlers[] = {
        {"mnuFile_Open", &FrmChief::mnuFile_Open_Click},
        {"mnuFile_Exit", &FrmChief::mnuFile_Exit_Click},
        {"mnuView_AutoSize", &FrmChief::mnuView_AutoSize_Click},
        {"mnuView_RealSize", &FrmChief::mnuView_RealSize_Click},
        {"mnuView_ZSize", &FrmChief::mnuView_ZSize_Click},
        {"mnuView_ZoomIn", &FrmChief::mnuView_ZoomIn_Click},
        {"mnuView_ZoomOut", &FrmChief::mnuView_ZoomOut_Click},
        {"mnuView_Quality_Hight", &FrmChief::mnuView_Quality_Hight_Click},
        {"mnuView_Quality_Medium", &FrmChief::mnuView_Quality_Medium_Click},
        {"mnuView_Quality_Low", &FrmChief::mnuView_Quality_Low_Click},
        {"mnuControl_Play", &FrmChief::mnuControl_Play_Click},
        {"mnuControl_Stop", &FrmChief::mnuControl_Stop_Click},
        {"mnuControl_Rewind", &FrmChief::mnuControl_Rewind_Click},
        {"mnuControl_Forward", &FrmChief::mnuControl_Forward_Click},
        {"mnuControl_Back", &FrmChief::mnuControl_Back_Click},
        {"mnuHelp_About", &FrmChief::mnuHelp_About_Click},
    };
    // Each name must match a command of the menu tree; triggered fires for a click and for the
    // shortcut alike.
    for (const auto& [name, handler] : handlers)
        connect(menuItem(QString::fromLatin1(name)), &QAction::triggered, this, handler);
}

QLabel* FrmChief::lblChief(int index) const { return freChief_->label(index); }

QAction* FrmChief::menuItem(const QString& name) const {
    // The match is on the exact object name; for a submenu's name only its menu action matches,
    // and that action is skipped, so menuItem("mnuView_Quality") gives nullptr.
    for (QAction* action : findChildren<QAction*>(name))
        if (!action->menu()) return action;
    return nullptr;
}

QMenu* FrmChief::menu(const QString& name) const { return findChild<QMenu*>(name); }

float FrmChief::outerWidthTwips() const { return pixelsToTwips(frameGeometry().width()); }
float FrmChief::outerHeightTwips() const { return pixelsToTwips(frameGeometry().height()); }

void FrmChief::setOuterWidthTwips(float twips) {
    // frameExtra is how much wider the frame is than the client. Subtracting it makes the frame
    // geometry reach the width asked for: for 600 px asked with a 10 px frame, the client is
    // resized to 590.
    const int frameExtra = frameGeometry().width() - width();
    resize(twipsToPixels(twips) - frameExtra, height());
}

void FrmChief::setOuterHeightTwips(float twips) {
    const int frameExtra = frameGeometry().height() - height();
    resize(width(), twipsToPixels(twips) - frameExtra);
}

void FrmChief::showCentred() {
    centreOnScreen();
    // The first layout may still grow the window to its minimum; it centres
    // the window again once it has its size.
    centreAfterFirstLayout_ = true;
    show();
}

void FrmChief::centreOnScreen() {
    // Falls back to the primary screen before the window has a screen of its own, and does nothing
    // when neither exists.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = frameGeometry();
    // The frame rectangle is centred rather than the client, so the window manager's borders and
    // title count in the centring.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

// These values are the ones the menu items checked at start pass to the player: AutoSize gives
// scale mode 0 and Medium gives quality 2.
void FrmChief::Form_Load() {
    fplChief_->putScaleMode(0);
    fplChief_->putQuality(2);
}

void FrmChief::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void FrmChief::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Minimising and restoring raise the resize event as well.
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

void FrmChief::Form_Resize() {
    // Counted before anything else, so resizeWindowAndRelayout can tell whether its change has
    // already raised a nested run.
    ++resizeRuns_;
    // Example: an outer size of 9000 x 7000 twips with the panel shown gives component 9000 x
    // 6300, panel 9000 x 7000 and twelve label steps of 8880; a height of 6000 gives only
    // SetWindowHeight 6540.
    const WindowState state{isMinimized(), outerWidthTwips(), outerHeightTwips(), !freChief_->isHidden()};
    const std::vector<ResizeAction> actions = resizeActions(state);
    for (const ResizeAction& action : actions) {
        switch (action.step) {
        case ResizeStep::SetWindowHeight:
            // Returning skips the rest of the list and the centring; the run raised by the change
            // lays everything out.
            resizeWindowAndRelayout([this, &action] { setOuterHeightTwips(action.twips); });
            return;
        case ResizeStep::SetWindowWidth:
            resizeWindowAndRelayout([this, &action] { setOuterWidthTwips(action.twips); });
            return;
        case ResizeStep::SetComponentWidth:
            fplChief_->putWidth(action.twips);
            break;
        case ResizeStep::SetComponentHeight:
            fplChief_->putHeight(action.twips);
            break;
        case ResizeStep::SetPanelWidth:
            freChief_->resize(twipsToPixels(action.twips), freChief_->height());
            break;
        case ResizeStep::SetPanelHeight:
            freChief_->resize(freChief_->width(), twipsToPixels(action.twips));
            break;
        case ResizeStep::SetLabelWidth: {
            // The panel's width is read anew for each label.
            QLabel* label = lblChief(action.index);
            // This uses the panel's width as just set in pixels, not action.twips, so the labels
            // follow the panel after pixel rounding.
            label->resize(twipsToPixels(pixelsToTwips(freChief_->width()) - kLabelWidthCut), label->height());
            break;
        }
        }
    }
    // Centring waits for a run that laid something out. Minimised runs return an empty list and
    // window-mending runs return early, so the flag survives both.
    if (!actions.empty() && centreAfterFirstLayout_) {
        centreAfterFirstLayout_ = false;
        centreOnScreen();
    }
}

void FrmChief::resizeWindowAndRelayout(const std::function<void()>& change) {
    // A change of size raises the resize event again, and that nested run does
    // the layout. Qt delivers it at once for a shown window, but not while the
    // window is still being shown; then the nested run is made here, provided
    // the size really changed (a refused change must not loop).
    const int runsBefore = resizeRuns_;
    const QSize sizeBefore = frameGeometry().size();
    change();
    if (resizeRuns_ == runsBefore && frameGeometry().size() != sizeBefore) Form_Resize();
}

void FrmChief::OpenMovie(QString& path, const QString& fileName) {
    freChief_->hide();
    fplChief_->putMovie(path);
    fplChief_->play();
    setWindowTitle(movieCaption(fileName));
}

void FrmChief::ClearSizeChecks() {
    for (const QString& name : sizeGroup()) menuItem(name)->setChecked(false);
}

void FrmChief::ClearQualityChecks() {
    for (const QString& name : qualityGroup()) menuItem(name)->setChecked(false);
}

// Because the actions are not in an exclusive group, a click has already toggled the item's own
// check. Clearing the group and checking the item again keeps it checked even when it was clicked
// while already checked.
void FrmChief::selectScaleMode(const char* item, std::int32_t mode) {
    ClearSizeChecks();
    menuItem(QString::fromLatin1(item))->setChecked(true);
    fplChief_->putScaleMode(mode);
}

void FrmChief::selectQuality(const char* item, std::int32_t level) {
    ClearQualityChecks();
    menuItem(QString::fromLatin1(item))->setChecked(true);
    fplChief_->putQuality(level);
}

void FrmChief::mnuFile_Open_Click() {
    // After the call, the choice is read back from mdlDlgBox::DlgFileName and DlgFileTitle.
    mdlDlgBox::ShowOpenDialog(this, QStringLiteral("SWF Movie (*.SWF)|*.swf"), QStringLiteral("*.swf"), QString());
    if (mdlDlgBox::DlgFileName.isEmpty()) return;  // no choice
    OpenMovie(mdlDlgBox::DlgFileName, mdlDlgBox::DlgFileTitle);
}

void FrmChief::mnuFile_Exit_Click() { close(); }

void FrmChief::mnuView_AutoSize_Click() { selectScaleMode("mnuView_AutoSize", 0); }
void FrmChief::mnuView_RealSize_Click() { selectScaleMode("mnuView_RealSize", 3); }
void FrmChief::mnuView_ZSize_Click() { selectScaleMode("mnuView_ZSize", 2); }
void FrmChief::mnuView_ZoomIn_Click() { fplChief_->zoom(1); }
void FrmChief::mnuView_ZoomOut_Click() { fplChief_->zoom(0); }
void FrmChief::mnuView_Quality_Hight_Click() { selectQuality("mnuView_Quality_Hight", 5); }
void FrmChief::mnuView_Quality_Medium_Click() { selectQuality("mnuView_Quality_Medium", 2); }
void FrmChief::mnuView_Quality_Low_Click() { selectQuality("mnuView_Quality_Low", 0); }
void FrmChief::mnuControl_Play_Click() { fplChief_->play(); }
void FrmChief::mnuControl_Stop_Click() { fplChief_->stopPlay(); }
void FrmChief::mnuControl_Rewind_Click() { fplChief_->rewind(); }
void FrmChief::mnuControl_Forward_Click() { fplChief_->forward(); }
void FrmChief::mnuControl_Back_Click() { fplChief_->back(); }

void FrmChief::mnuHelp_About_Click() { mdlDlgBox::ShowAboutBox(this, productTitle(), makerCopyrightLine()); }

}  // namespace app
