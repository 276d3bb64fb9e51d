#pragma once
// frmChief: the program's one main window. It hosts the player component
// fplChief at 0,0 behind the intro panel freChief, carries the menu bar, lays
// everything out by the resize rule and opens movies with OpenMovie.

#include <QMainWindow>
#include <QString>
#include <functional>

#include "player/PlayerComponent.h"

class QAction;
class QLabel;
class QMenu;

namespace app {

class IntroPanel;

class FrmChief : public QMainWindow {
    Q_OBJECT
public:
    // Loading the window runs Form_Load. An empty factory makes the real player.
    explicit FrmChief(const player::PlayerFactory& makePlayer = {}, QWidget* parent = nullptr);
    ~FrmChief() override;

    // Shows the window modeless, centred on the screen.
    void showCentred();

    // Hides the intro panel, hands the path to the player, plays it and puts
    // the file name in the caption.
    void OpenMovie(QString& path, const QString& fileName);

    player::PlayerComponent& fplChief() { return *fplChief_; }
    IntroPanel* freChief() const { return freChief_; }
    QLabel* lblChief(int index) const;
    // A menu item (command or separator) by its name, e.g. "mnuView_ZSize".
    QAction* menuItem(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // The twips layer: outer size is the frame geometry, window manager frame included.
    float outerWidthTwips() const;
    float outerHeightTwips() const;
    void setOuterWidthTwips(float twips);
    void setOuterHeightTwips(float twips);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void wireMenus();
    void centreOnScreen();

    void Form_Load();
    void Form_Resize();
    void resizeWindowAndRelayout(const std::function<void()>& change);
    void ClearSizeChecks();
    void ClearQualityChecks();
    void selectScaleMode(const char* item, std::int32_t mode);
    void selectQuality(const char* item, std::int32_t level);

    void mnuFile_Open_Click();
    void mnuFile_Exit_Click();
    void mnuView_AutoSize_Click();
    void mnuView_RealSize_Click();
    void mnuView_ZSize_Click();
    void mnuView_ZoomIn_Click();
    void mnuView_ZoomOut_Click();
    void mnuView_Quality_Hight_Click();
    void mnuView_Quality_Medium_Click();
    void mnuView_Quality_Low_Click();
    void mnuControl_Play_Click();
    void mnuControl_Stop_Click();
    void mnuControl_Rewind_Click();
    void mnuControl_Forward_Click();
    void mnuControl_Back_Click();
    void mnuHelp_About_Click();

    player::PlayerComponent* fplChief_ = nullptr;
    IntroPanel* freChief_ = nullptr;
    bool centreAfterFirstLayout_ = false;
    int resizeRuns_ = 0;  // Form_Resize runs so far, to see whether a change raised it again
};

}  // namespace app
