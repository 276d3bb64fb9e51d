#pragma once
// The real player component: a widget that hosts the engine's MoviePlayer,
// answers the host's calls and draws the current frame. It keeps time with a
// single-shot timer set to the next frame; while stopped there is no timer.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "player/AudioOutput.h"
#include "player/PlayerComponent.h"
#include "player/SystemClipboard.h"
#include "swf/playback/MoviePlayer.h"

namespace player {

class PlayerWidget : public QWidget, public PlayerComponent {
    Q_OBJECT
public:
    explicit PlayerWidget(QWidget* parent = nullptr);
    ~PlayerWidget() override;

    QWidget* widget() override { return this; }
    void invoke(DispatchId id, const Argument& argument) override;

    const swf::MoviePlayer& moviePlayer() const { return player_; }
    swf::MoviePlayer& moviePlayer() { return player_; }
    // The load failure shown in the site, empty when none.
    QString message() const { return message_; }
    // True while the note about unsupported ActionScript 3 is shown.
    bool showsScriptNote() const { return scriptNote_; }
    bool frameTimerActive() const { return frameTimer_.isActive(); }
    // True when sound goes to an audio device (otherwise it plays silently).
    bool audioDeviceOpen() const { return audio_ && audio_->running(); }

    static QString scriptNoteText();
    // Where movies keep their saved data (local shared objects): a folder in
    // the user's application data; empty when the system names none, and the
    // data then lasts only while the movie plays.
    static QString sharedObjectRoot();

protected:
    // While a text field of the movie is edited, the editing shortcuts
    // (Ctrl+A, C, X, V and Insert) are its own; every other one still
    // reaches the window.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Input goes to the movie, in stage coordinates. Keys the window uses as
    // shortcuts (its menus) reach the window first and never arrive here.
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab moves the focus inside a movie that has something to focus;
    // otherwise it moves on to the window's next widget, if there is one.
    bool focusNextPrevChild(bool next) override;

private:
    void loadMovie(const QString& path);
    void setZoom(std::int32_t factor);
    void playbackChanged();
    void scheduleNextFrame();
    void onFrameDue();
    void paintFrame(QPainter& painter, const QRect& exposed);
    bool renderFrame();          // into frame_; false when the widget has no area
    void repaintChangedAreas();  // after a frame advanced: only what changed
    void paintMessage(QPainter& painter);
    void paintScriptNote(QPainter& painter);
    void pointerAt(const QPointF& position);
    void inputHandled();

    SystemClipboard clipboard_;  // before the player that points to it
    swf::MoviePlayer player_;
    std::unique_ptr<AudioOutput> audio_;  // opened with the first movie
    QTimer frameTimer_;
    QImage frame_;            // the last rendered frame, in device pixels
    bool frameStale_ = true;  // set when the movie or the view changed
    QString message_;
    bool scriptNote_ = false;
};

}  // namespace player
