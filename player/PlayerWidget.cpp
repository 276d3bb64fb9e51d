/*
 * Acts as the player component itself: invoke() turns dispatch calls into MoviePlayer operations,
 * and a single-shot timer drives playback by rescheduling from the player's next frame time.
 * Frames are rendered into frame_, an image at device-pixel size. Rendering happens either eagerly
 * in repaintChangedAreas(), so only changed rectangles are invalidated, or lazily in paintFrame().
 * frameStale_ forces a full re-render after anything that changes the whole picture. Input events
 * are forwarded to the player, each followed by inputHandled(). Load errors and an ActionScript 3
 * note are painted over the stage.
 */
#include "player/PlayerWidget.h"

#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStandardPaths>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>

#include "player/KeyMapping.h"
#include "player/LoadErrorText.h"
#include "player/Twips.h"
#include "swf/playback/KeyboardFocus.h"
#include "swf/render/Renderer.h"
#include "swf/render/StageMapping.h"

namespace player {

// The clipboard and shared-object root are handed to the player before any movie can be loaded.
PlayerWidget::PlayerWidget(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fplChief"));
    // Keys go to the movie once the stage is clicked (or tabbed to).
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    player_.setClipboard(&clipboard_);
    player_.setSharedObjectRoot(sharedObjectRoot().toStdString());
    // Stored size of the component on the window: 4335 x 3195 twips.
    resize(twipsToPixels(4335), twipsToPixels(3195));
    // Single-shot, because each timeout reschedules from nextFrameTime(); the interval follows the
    // movie rather than a fixed period.
    frameTimer_.setSingleShot(true);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &PlayerWidget::onFrameDue);
}

PlayerWidget::~PlayerWidget() {
    if (audio_) audio_->stop();  // before the player's mixer goes
}

// With no writable application data location, the root is an empty string and the player is given
// that.
QString PlayerWidget::sharedObjectRoot() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/shared-objects");
}

QString PlayerWidget::scriptNoteText() {
    return QStringLiteral("Сценарии ActionScript 3 пока не выполняются");
}

// Unknown identifiers and mismatched argument kinds are rejected before any std::get, so the gets
// below cannot throw. StopPlay runs even without a movie. The other playback calls skip the player
// without one but still reschedule and repaint.
void PlayerWidget::invoke(DispatchId id, const Argument& argument) {
    const OperationInfo* info = findOperation(id);
    if (!info || argumentKind(argument) != info->argument) return;  // not ours: ignored

    switch (info->operation) {
    case Operation::Movie:
        // A null path pointer loads nothing.
        if (const QString* path = std::get<QString*>(argument)) loadMovie(*path);
        break;
    case Operation::Play:
        if (player_.hasMovie()) player_.play();
        playbackChanged();
        break;
    case Operation::StopPlay:
        player_.stop();
        playbackChanged();
        break;
    case Operation::Rewind:
        if (player_.hasMovie()) player_.rewind();
        playbackChanged();
        break;
    case Operation::Forward:
        if (player_.hasMovie()) player_.forward();
        playbackChanged();
        break;
    case Operation::Back:
        if (player_.hasMovie()) player_.back();
        playbackChanged();
        break;
    case Operation::Zoom:
        setZoom(std::get<std::int32_t>(argument));
        break;
    case Operation::ScaleMode:
        // A new scale mode or quality changes the whole picture, so the cached frame is marked
        // stale instead of repainting only changed areas.
        player_.setScaleMode(swf::scaleModeFromValue(std::get<std::int32_t>(argument)));
        frameStale_ = true;
        update();
        break;
    case Operation::Quality:
        player_.setQuality(swf::qualityFromLevel(std::get<std::int32_t>(argument)));
        frameStale_ = true;
        update();
        break;
    case Operation::Width:
        // The site gives sizes in twips; the other dimension is kept as it is.
        resize(twipsToPixels(std::get<float>(argument)), height());
        break;
    case Operation::Height:
        resize(width(), twipsToPixels(std::get<float>(argument)));
        break;
    }
}

void PlayerWidget::loadMovie(const QString& path) {
    // Stopped first so no frame advances while the new movie loads; scheduleNextFrame() below
    // restarts it.
    frameTimer_.stop();
    // Audio is set up once, at the first load. If start() fails, the player is told that no device
    // pulls its mixer.
    if (!audio_) {
        audio_ = std::make_unique<AudioOutput>(player_.mixer());
        player_.setAudioPulled(audio_->start());
    }
    // QFile::encodeName gives the path in the local file-system encoding.
    const swf::LoadResult result = player_.loadFile(QFile::encodeName(path).toStdString());
    if (result.ok()) {
        message_.clear();
        scriptNote_ = result.movie->hasActionScript3;
    } else {
        // Only the file name, not the full path, goes into the message.
        message_ = loadErrorMessage(result.error, QFileInfo(path).fileName());
        scriptNote_ = false;
    }
    frameStale_ = true;
    scheduleNextFrame();  // clips play while the main timeline waits for Play
    update();
}

void PlayerWidget::setZoom(std::int32_t factor) {
    // A factor of 1 zooms in and 0 zooms out; any other factor is ignored without a repaint.
    if (factor == 1)
        player_.zoomIn();
    else if (factor == 0)
        player_.zoomOut();
    else
        return;
    frameStale_ = true;
    update();
}

void PlayerWidget::playbackChanged() {
    scheduleNextFrame();
    update();
}

void PlayerWidget::scheduleNextFrame() {
    const auto next = player_.nextFrameTime();
    if (!next) {
        frameTimer_.stop();  // stopped: no timer, no CPU
        return;
    }
    // Rounded up so the timer never fires before the frame is due; 16.2 ms ahead becomes 17 ms. A
    // past due time clamps to 0 and fires at once. Waits over a minute are capped at 60 s, after
    // which onFrameDue() schedules again.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - swf::MoviePlayer::Clock::now());
    frameTimer_.start(static_cast<int>(std::clamp<long long>(wait.count(), 0, 60'000)));
}

void PlayerWidget::onFrameDue() {
    // advance() reports whether anything visible changed; the timer is rescheduled either way.
    if (player_.advance(swf::MoviePlayer::Clock::now())) repaintChangedAreas();
    scheduleNextFrame();
}

void PlayerWidget::repaintChangedAreas() {
    // Overlays are drawn over the whole widget: keep it simple while they show.
    if (!message_.isEmpty() || scriptNote_ || frameStale_ || !isVisible() || !renderFrame()) {
        update();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QRegion region;
    for (const QRect& r : player_.changedAreas()) {
        // Device pixels to logical ones, rounded outwards.
        const QRectF logical(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio);
        region += logical.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (!region.isEmpty()) update(region);
}

bool PlayerWidget::renderFrame() {
    const qreal ratio = devicePixelRatioF();
    // The logical size times the device pixel ratio, so the image holds one pixel per device
    // pixel.
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (device.isEmpty()) return false;
    // The image is reallocated only when the size changes; otherwise the same image is reused.
    if (frame_.size() != device) frame_ = QImage(device, QImage::Format_RGB32);
    player_.render(frame_, ratio);
    frameStale_ = false;
    return true;
}

bool PlayerWidget::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const swf::KeyboardFocus* focus = player_.keyboardFocus();
        // A caret index of 0 or more means a text field in the movie is being edited.
        const bool editing = focus && focus->caretIndex() >= 0;
        // Ctrl with A, C, X, V or Insert are the only keys claimed; every other shortcut goes to
        // the window as usual.
        const bool editingKey = key->modifiers() & Qt::ControlModifier &&
                                (key->key() == Qt::Key_A || key->key() == Qt::Key_C || key->key() == Qt::Key_X ||
                                 key->key() == Qt::Key_V || key->key() == Qt::Key_Insert);
        if (editing && editingKey) {
            event->accept();  // delivered to keyPressEvent instead of the window's action
            return true;
        }
    }
    return QWidget::event(event);
}

void PlayerWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (player_.hasMovie())
        paintFrame(painter, event->rect());
    else
        painter.fillRect(rect(), Qt::white);  // an empty stage
    // Overlays are painted after the stage so they sit on top of it.
    if (!message_.isEmpty()) paintMessage(painter);
    if (scriptNote_) paintScriptNote(painter);
}

void PlayerWidget::paintFrame(QPainter& painter, const QRect& exposed) {
    const qreal ratio = devicePixelRatioF();
    const QSize device = (QSizeF(size()) * ratio).toSize();
    if (device.isEmpty()) return;
    // A resize leaves the cached image the wrong size, so it is rendered afresh.
    if (frame_.size() != device) frameStale_ = true;
    if (frameStale_ || player_.needsRedraw()) renderFrame();
    // The image stays at ratio 1 (the engine scales by itself); drawing it into
    // the logical rectangle maps one image pixel onto one device pixel.
    const QRectF source(exposed.x() * ratio, exposed.y() * ratio, exposed.width() * ratio, exposed.height() * ratio);
    // With ratio 1.5, exposed (10,10,20,20) reads source (15,15,30,30) from the image.
    painter.drawImage(QRectF(exposed), frame_, source);
}

void PlayerWidget::pointerAt(const QPointF& position) {
    // viewToStage is given the current widget size to map widget coordinates onto the stage.
    player_.mouseMove(player_.viewToStage({position.x(), position.y()}, width(), height()));
}

// The movie may have changed what it shows or the pointer it wants.
void PlayerWidget::inputHandled() {
    // Runs after every forwarded input. The cursor follows the shape the movie asks for, and a
    // repaint is requested only when the player reports something to redraw.
    switch (player_.cursorWanted()) {
    case swf::CursorShape::Arrow: unsetCursor(); break;
    case swf::CursorShape::Hand: setCursor(Qt::PointingHandCursor); break;
    case swf::CursorShape::Hidden: setCursor(Qt::BlankCursor); break;
    }
    if (player_.needsRedraw()) update();
}

void PlayerWidget::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(event->position());
    inputHandled();
}

void PlayerWidget::mousePressEvent(QMouseEvent* event) {
    // Only the left button reaches the movie; other buttons go to the base class.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pointerAt(event->position());
    player_.mouseDown();
    inputHandled();
}

void PlayerWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    pointerAt(event->position());
    player_.mouseUp();
    inputHandled();
}

void PlayerWidget::leaveEvent(QEvent* event) {
    player_.mouseLeave();
    inputHandled();
    QWidget::leaveEvent(event);
}

void PlayerWidget::wheelEvent(QWheelEvent* event) {
    // One notch (120 eighths of a degree) scrolls three lines.
    const int lines = event->angleDelta().y() / 40;
    if (lines == 0) return QWidget::wheelEvent(event);
    pointerAt(event->position());
    player_.wheel(lines);
    inputHandled();
}

void PlayerWidget::keyPressEvent(QKeyEvent* event) {
    const int code = playerKeyCode(*event);
    const char16_t typed = typedCharacter(event->text());
    // Either a key code or a typed character is enough; a character with no known key is sent with
    // code 0.
    if (code == 0 && typed == 0) return QWidget::keyPressEvent(event);
    player_.keyDown(code, typed);
    inputHandled();
}

void PlayerWidget::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat sends a release before every repeated press; the key stays down.
    if (event->isAutoRepeat()) return;
    const int code = playerKeyCode(*event);
    // Keys with no code are passed on, including those whose press sent only a character.
    if (code == 0) return QWidget::keyReleaseEvent(event);
    player_.keyUp(code);
    inputHandled();
}

void PlayerWidget::inputMethodEvent(QInputMethodEvent* event) {
    const QString committed = event->commitString();
    // Only committed text reaches the movie; the preedit string is not shown, but the event is
    // accepted in every case.
    if (!committed.isEmpty()) {
        // QString holds UTF-16, so its units are copied as char16_t without conversion.
        player_.textInput(std::u16string(reinterpret_cast<const char16_t*>(committed.utf16()),
                                         static_cast<size_t>(committed.size())));
        inputHandled();
    }
    event->accept();
}

QVariant PlayerWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled: return true;
    // The candidate window is placed at the mouse pointer, as a 1x1 rectangle in widget
    // coordinates.
    case Qt::ImCursorRectangle: return QRect(mapFromGlobal(QCursor::pos()), QSize(1, 1));
    default: return QWidget::inputMethodQuery(query);
    }
}

void PlayerWidget::focusOutEvent(QFocusEvent* event) {
    // Lets the movie drop its own focus, then refreshes the cursor and picture.
    player_.focusLost();
    inputHandled();
    QWidget::focusOutEvent(event);
}

// Returning false keeps focus here, so Tab and Shift+Tab arrive as key presses.
bool PlayerWidget::focusNextPrevChild(bool next) {
    if (player_.hasFocusables()) return false;  // keyPressEvent gets Tab
    // With nowhere else to go, Tab stays a key of the movie's.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return QWidget::focusNextPrevChild(next);
    return false;
}

void PlayerWidget::paintMessage(QPainter& painter) {
    QFont font = painter.font();
    font.setPointSizeF(11);
    painter.setFont(font);
    painter.setPen(QColor(64, 64, 64));
    // A 12-pixel margin on every side, with the text centred and wrapped.
    const QRect area = rect().adjusted(12, 12, -12, -12);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, message_);
}

void PlayerWidget::paintScriptNote(QPainter& painter) {
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    const QString text = scriptNoteText();
    const QFontMetrics metrics(font);
    const QRect textRect = metrics.boundingRect(text);
    const int margin = 4;
    QRect box(0, 0, textRect.width() + 2 * margin, metrics.height() + 2 * margin);
    // The box sits 4 pixels in from the top right corner, sized to the text plus 4 pixels of
    // padding on each side.
    box.moveTopRight(QPoint(width() - 1 - margin, margin));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Semi-transparent black, so the stage stays visible under the note.
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(QColor(255, 255, 255, 230));
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace player
