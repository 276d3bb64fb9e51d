// Input on the real player component: pointer events arrive in stage twips
// under every scale mode and a zoom, keys arrive as the player's key codes
// and characters (Cyrillic too, from a keyboard layout or an input method),
// and the pointer follows the cursor the movie wants.

#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "player/PlayerWidget.h"
#include "swf/input/KeyCodes.h"
#include "tests/support/SwfBuilder.h"

namespace {

using player::PlayerWidget;
using swf::InputEvent;

class PlayerInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 400 x 300 pixel stage (8000 x 6000 twips) in an 800 x 400 view.
        swftest::MovieBuilder builder;
        builder.stageSizePixels(400, 300).add(swftest::showFrame());
        const swftest::Bytes bytes = builder.build();
        QString path = dir.filePath(QStringLiteral("stage.swf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        widget.putMovie(path);
        ASSERT_TRUE(widget.moviePlayer().hasMovie());
        widget.resize(800, 400);
    }

    void moveTo(QPointF p) {
        QMouseEvent move(QEvent::MouseMove, p, widget.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    }

    void sendKey(QEvent::Type type, int key, const QString& text, quint32 scanCode = 0, bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, text, autoRepeat);
        QApplication::sendEvent(&widget, &event);
    }

    const swf::InputState& input() const { return widget.moviePlayer().input(); }

    QTemporaryDir dir;
    PlayerWidget widget;
};

TEST_F(PlayerInputTest, PointerArrivesInStageTwipsUnderEveryScaleMode) {
    struct Case {
        int scaleMode;
        int zoomIns;
        swf::Point stage;  // where view point (200, 100) lands
    };
    const Case cases[] = {
        {0, 0, {1000, 1500}},  // show all: x 4/3 with 133.3 px bars left and right
        {1, 0, {2000, 2000}},  // no border: x 2, 100 px cropped above
        {2, 0, {2000, 1500}},  // exact fit: x 2 across, x 4/3 down
        {3, 0, {0, 1000}},     // no scale: the stage starts at (200, 50)
        {2, 1, {3000, 2250}},  // exact fit, zoomed x2 on the centre: (300, 150) unzoomed
    };
    for (const Case& c : cases) {
        widget.putScaleMode(c.scaleMode);
        for (int i = 0; i < 4; ++i) widget.zoom(0);
        for (int i = 0; i < c.zoomIns; ++i) widget.zoom(1);
        moveTo({200, 100});
        EXPECT_NEAR(input().mouse().x, c.stage.x, 1e-6) << c.scaleMode << " zoom " << c.zoomIns;
        EXPECT_NEAR(input().mouse().y, c.stage.y, 1e-6) << c.scaleMode << " zoom " << c.zoomIns;
    }
}

TEST_F(PlayerInputTest, PressReleaseAndWheelCarryThePointer) {
    widget.putScaleMode(2);
    widget.moviePlayer().input().takeEvents();
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(400, 200));
    EXPECT_TRUE(input().mouseButtonDown());
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(400, 200));
    EXPECT_FALSE(input().mouseButtonDown());
    QTest::mousePress(&widget, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));  // not the movie's
    EXPECT_FALSE(input().mouseButtonDown());
    QWheelEvent wheel(QPointF(80, 40), widget.mapToGlobal(QPointF(80, 40)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);

    const auto events = widget.moviePlayer().input().takeEvents();
    std::vector<InputEvent::Kind> kinds;
    for (const auto& e : events) kinds.push_back(e.kind);
    using K = InputEvent::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::MouseMove, K::MouseDown, K::MouseMove, K::MouseUp, K::MouseMove, K::Wheel}));
    EXPECT_EQ(events[1].position, (swf::Point{4000, 3000}));
    EXPECT_EQ(events.back().position, (swf::Point{800, 600}));
    EXPECT_EQ(events.back().wheelDelta, 3);  // one notch, three lines
}

TEST_F(PlayerInputTest, KeysArriveAsPlayerKeyCodes) {
    struct Case {
        Qt::Key key;
        QString text;
        int code;
        char16_t ascii;
    };
    const Case cases[] = {
        {Qt::Key_Left, {}, swf::key::Left, 0},      {Qt::Key_Up, {}, 38, 0},
        {Qt::Key_PageDown, {}, 34, 0},              {Qt::Key_Delete, {}, 46, 0},
        {Qt::Key_Return, QStringLiteral("\r"), 13, 13}, {Qt::Key_Escape, QStringLiteral("\x1b"), 27, 27},
        {Qt::Key_Space, QStringLiteral(" "), 32, 32},   {Qt::Key_Tab, QStringLiteral("\t"), 9, 9},
        {Qt::Key_A, QStringLiteral("a"), 65, u'a'},     {Qt::Key_Z, QStringLiteral("Z"), 90, u'Z'},
        {Qt::Key_7, QStringLiteral("7"), 55, u'7'},     {Qt::Key_F1, {}, 112, 0},
        {Qt::Key_F12, {}, 123, 0},                      {Qt::Key_Shift, {}, 16, 0},
        {Qt::Key_Control, {}, 17, 0},                   {Qt::Key_Exclam, QStringLiteral("!"), 49, u'!'},
        {Qt::Key_Semicolon, QStringLiteral(";"), 186, u';'},
    };
    for (const Case& c : cases) {
        sendKey(QEvent::KeyPress, c.key, c.text);
        EXPECT_EQ(input().lastKeyCode(), c.code) << c.key;
        EXPECT_EQ(input().lastAscii(), c.ascii) << c.key;
        EXPECT_TRUE(input().isDown(c.code)) << c.key;
        sendKey(QEvent::KeyRelease, c.key, c.text);
        EXPECT_FALSE(input().isDown(c.code)) << c.key;
    }
}

TEST_F(PlayerInputTest, HeldKeysSurviveAutoRepeatAndNotTheFocusLoss) {
    sendKey(QEvent::KeyPress, Qt::Key_Right, {});
    sendKey(QEvent::KeyRelease, Qt::Key_Right, {}, 0, true);  // auto-repeat
    sendKey(QEvent::KeyPress, Qt::Key_Right, {}, 0, true);
    EXPECT_TRUE(input().isDown(swf::key::Right));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&widget, &focusOut);
    EXPECT_FALSE(input().isDown(swf::key::Right));
}

TEST_F(PlayerInputTest, CyrillicFromALayoutAndFromAnInputMethod) {
    // The key right of L on a Russian layout: Qt names it by its letter (its code point), the
    // player by its place (the semicolon key, X11 key code 47).
    sendKey(QEvent::KeyPress, 0x0416 /* Ж */, QStringLiteral("ж"), 47);
    EXPECT_EQ(input().lastKeyCode(), swf::key::Semicolon);
    EXPECT_EQ(input().lastAscii(), u'ж');
    sendKey(QEvent::KeyPress, 0x042F /* Я */, QStringLiteral("Я"), 52);  // the Z key
    EXPECT_EQ(input().lastKeyCode(), 'Z');
    EXPECT_EQ(input().lastAscii(), u'Я');

    widget.moviePlayer().input().takeEvents();
    QInputMethodEvent composing(QStringLiteral("при"), {});
    QApplication::sendEvent(&widget, &composing);  // still being composed: nothing typed
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("Привет😀"));
    QApplication::sendEvent(&widget, &commit);
    std::u16string typed;
    for (const auto& e : widget.moviePlayer().input().takeEvents()) {
        EXPECT_EQ(e.kind, InputEvent::Kind::Text);
        typed += e.ascii;
    }
    EXPECT_EQ(typed, u"Привет😀");  // the emoji as its two surrogate code units
    EXPECT_EQ(typed.size(), 8u);
    EXPECT_TRUE(widget.testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(PlayerInputTest, PointerFollowsTheCursorTheMovieWants) {
    moveTo({10, 10});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
    widget.moviePlayer().input().setOverHandButton(true);
    moveTo({11, 10});
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
    widget.moviePlayer().input().setMouseHidden(true);
    moveTo({12, 10});
    EXPECT_EQ(widget.cursor().shape(), Qt::BlankCursor);
    widget.moviePlayer().input().setMouseHidden(false);
    widget.moviePlayer().input().setOverHandButton(false);
    moveTo({13, 10});
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

}  // namespace
