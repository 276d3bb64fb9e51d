// Buttons, button-like clips and dragging used through the real player
// component: QTest mouse and key events on the widget, checked by the pixels
// it shows, the trace output and the cursor.

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "player/PlayerWidget.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/ButtonMovie.h"
#include "tests/support/SwfBuilder.h"

namespace {

using namespace swftest;
using namespace swftest::buttonmovie;
using player::PlayerWidget;
using Lines = std::vector<std::string>;

// Loads a built movie into a real PlayerWidget and collects its trace output line by line.
class ButtonInputTest : public ::testing::Test {
protected:
    // The widget is the stage's size, so view pixels are stage pixels.
    void open(const Bytes& bytes) {
        QString path = dir.filePath(QStringLiteral("buttons.swf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        file.close();
        // The sink is installed before putMovie and the lines are cleared after it. Traces from
        // loading are dropped, so each test starts with an empty list.
        widget.moviePlayer().setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        widget.resize(kStageWidth, kStageHeight);
        widget.putMovie(path);
        ASSERT_TRUE(widget.moviePlayer().hasMovie());
        lines.clear();
    }
    // The event carries whatever buttons the application reports as held, so the same helper
    // serves hovering and dragging after a QTest press.
    void moveTo(QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), widget.mapToGlobal(QPointF(p)), Qt::NoButton,
                         QGuiApplication::mouseButtons(), Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    }
    // Renders the player's current frame straight into a stage-sized image, so the colour does not
    // depend on the widget having painted.
    QColor shown(QPoint p) {
        QImage image(kStageWidth, kStageHeight, QImage::Format_RGB32);
        widget.moviePlayer().render(image);
        return image.pixelColor(p);
    }
    // Hands back the lines and empties them, so each check sees only what was traced since the
    // previous take.
    Lines takeLines() { return std::exchange(lines, {}); }

    QTemporaryDir dir;
    PlayerWidget widget;
    Lines lines;
};

// kOffButton is a point away from the button, used to leave hover.
const QPoint kOnButton(kButtonX, kButtonY), kOffButton(100, 90), kMarker(kMarkerX, kMarkerY);

QColor colour(swf::Rgba c) { return QColor(c.r, c.g, c.b); }

}  // namespace

TEST_F(ButtonInputTest, AButtonShowsHoverAndPressAndRunsItsReleaseAction) {
    open(buttonMovie());
    // Red is the idle look, and the marker's white shows frame 1.
    EXPECT_EQ(shown(kOnButton), colour(kRed));
    EXPECT_EQ(shown(kMarker), colour(kWhite));
    moveTo(kOnButton);
    EXPECT_EQ(shown(kOnButton), colour(kGreen));
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
    // The press shows the pressed colour and runs the press action at once; the release action
    // waits for the release.
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, kOnButton);
    EXPECT_EQ(shown(kOnButton), colour(kBlue));
    EXPECT_EQ(takeLines(), Lines{"press"});
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, kOnButton);
    EXPECT_EQ(takeLines(), Lines{"release"});
    EXPECT_EQ(shown(kOnButton), colour(kGreen));
    EXPECT_EQ(shown(kMarker), colour(kYellow));  // the release action went to frame 2
    // Frames are counted from zero here, so 1 is the second frame.
    EXPECT_EQ(widget.moviePlayer().currentFrame(), 1u);
    moveTo(kOffButton);
    EXPECT_EQ(shown(kOnButton), colour(kRed));
    EXPECT_EQ(widget.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ButtonInputTest, AClipWithOnPressAnswersClicks) {
    Actions a;
    // c.onPress = function () { trace("clip pressed"); }, so the clip answers presses like a
    // button.
    a.getVar("c").push("onPress").function("", {}, Actions().trace("clip pressed")).op(Actions::SetMember);
    MovieBuilder m;
    m.version(8).stageSizePixels(kStageWidth, kStageHeight).background(kWhite);
    m.add(buttonMovieDefinitions()).add(defineSprite(5, {placeObject(2, 1), showFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "c";
    // At 20 twips per pixel the clip sits at (100, 20) px, so (120, 40) is on the square and (30,
    // 30) is beside it.
    p.matrix = swf::Matrix::translate(100 * 20, 20 * 20);
    m.add(placeObject2(p)).add(doAction(a.bytes())).add(showFrame());
    open(m.build());
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));  // beside it
    EXPECT_EQ(takeLines(), Lines{});
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(120, 40));
    EXPECT_EQ(takeLines(), Lines{"clip pressed"});
    // Hovering a clip with a press handler gives the pointing hand.
    EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ButtonInputTest, DraggingMovesTheClipWithinItsBounds) {
    // The green square as clip "c" at (0, 0); pressing it starts a drag kept
    // inside x 0..100, y 0..50; releasing stops it.
    Actions a;
    // Arguments are pushed last first, then their count 5. This makes startDrag(false, 0, 0, 100,
    // 50): no centre lock, position kept inside x 0..100, y 0..50. Pop drops the result.
    a.getVar("c").push("onPress").function("", {}, Actions().push(50).push(100).push(0).push(0).push(false)
                                                        .push(5).getVar("c").push("startDrag")
                                                        .op(Actions::CallMethod).op(Actions::Pop))
        .op(Actions::SetMember);
    // stopDrag takes no arguments, hence the count 0.
    a.getVar("c").push("onRelease").function("", {}, Actions().push(0).getVar("c").push("stopDrag")
                                                          .op(Actions::CallMethod).op(Actions::Pop))
        .op(Actions::SetMember);
    MovieBuilder m;
    m.version(8).stageSizePixels(kStageWidth, kStageHeight).background(kWhite);
    m.add(buttonMovieDefinitions()).add(defineSprite(5, {placeObject(2, 1), showFrame()}));
    Place p;
    p.characterId = 5;
    p.name = "c";
    m.add(placeObject2(p)).add(doAction(a.bytes())).add(showFrame());
    open(m.build());
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    moveTo(QPoint(50, 30));  // +40, +20
    EXPECT_EQ(shown(QPoint(45, 25)), colour(kGreen));
    EXPECT_EQ(shown(QPoint(5, 5)), colour(kWhite));
    // The move is +180, +85 from the press, which would put the clip at (180, 85); the bounds
    // clamp it to (100, 50).
    moveTo(QPoint(190, 95));  // beyond the bounds: the clip stops at (100, 50)
    EXPECT_EQ(shown(QPoint(105, 55)), colour(kGreen));
    EXPECT_EQ(shown(QPoint(145, 95)), colour(kWhite));
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(120, 60));
    moveTo(QPoint(10, 10));  // released: it stays
    EXPECT_EQ(shown(QPoint(105, 55)), colour(kGreen));
}

TEST_F(ButtonInputTest, KeysReachKeyListenersAndButtonKeyConditions) {
    namespace bc = swf::button_condition;
    Actions a;
    // k = new Object(): the name, argument count 0 and constructor name, then NewObject and
    // SetVariable.
    a.push("k").push(0).push("Object").op(Actions::NewObject).op(Actions::SetVariable);
    a.getVar("k").push("onKeyDown").function("", {}, Actions().push(0).getVar("Key").push("getCode")
                                                        .op(Actions::CallMethod).op(Actions::Trace))
        .op(Actions::SetMember);
    a.getVar("k").method("Key", "addListener", 1).op(Actions::Pop);
    MovieBuilder m;
    m.version(8).stageSizePixels(kStageWidth, kStageHeight).background(kWhite);
    m.add(buttonMovieDefinitions());
    // A key-press condition for code 13, shifted into its field of the condition word; the
    // button's action traces "enter".
    m.add(defineButton2(11, false, {{0x0F, 1, 1, {}, {}}},
                        {{uint16_t(13 << bc::KeyPressShift), Actions().trace("enter").bytes()}}));
    m.add(placeObject(11, 1)).add(doAction(a.bytes())).add(showFrame());
    open(m.build());
    QTest::keyClick(&widget, Qt::Key_Return);
    QTest::keyClick(&widget, Qt::Key_Left);
    // Return gives 13 to the listener and then matches the button's condition. Left gives 37 to
    // the listener only. The listener is heard before the button action.
    EXPECT_EQ(takeLines(), (Lines{"13", "enter", "37"}));
}
