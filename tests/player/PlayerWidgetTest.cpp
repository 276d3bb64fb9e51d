// The real player component on the offscreen platform: it accepts every call
// with or without a movie, shows load failures, keeps no timer while stopped
// and draws the movie's frame.

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "player/PlayerWidget.h"
#include "tests/support/SwfBuilder.h"

namespace {

using player::PlayerWidget;

// Each test gets a fresh temporary folder and a widget with no movie. Members are destroyed in
// reverse order, so the widget goes before the folder that holds its files.
class PlayerWidgetTest : public ::testing::Test {
protected:
    // Writes the bytes into the test's folder and returns the full path. An open failure is
    // recorded with EXPECT rather than ASSERT, so the test still goes on with the path. QFile
    // closes the file when it goes out of scope at the return.
    QString writeFile(const QString& name, const swftest::Bytes& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // A 100 x 80 pixel movie of three frames on a red stage, 30 frames a second.
    static swftest::Bytes redMovie(bool actionScript3 = false) {
        // With actionScript3 set, a file-attributes tag and a raw DoABC tag go in before the three
        // frames. The movie still loads with them, but the widget then shows its script note.
        swftest::MovieBuilder builder;
        builder.stageSizePixels(100, 80).frameRate(30).background({255, 0, 0, 255});
        if (actionScript3) {
            builder.add(swftest::fileAttributes(true));
            builder.add(swftest::rawTag(swftest::tagcode::DoABC, {0, 0, 0, 0, 'm', 0, 0x10, 0, 0x2e, 0}));
        }
        builder.add(swftest::showFrame()).add(swftest::showFrame()).add(swftest::showFrame());
        return builder.build();
    }

    QTemporaryDir dir;
    PlayerWidget widget;
};

TEST_F(PlayerWidgetTest, AcceptsEveryCallWithoutAMovie) {
    // With no movie loaded, every control and setting call must do nothing visible: no movie
    // appears, no frame timer starts and no message is set.
    widget.putScaleMode(0);
    widget.putQuality(2);
    widget.play();
    widget.stopPlay();
    widget.rewind();
    widget.forward();
    widget.back();
    widget.zoom(1);
    widget.zoom(0);
    widget.putScaleMode(3);
    widget.putQuality(5);
    widget.resize(200, 100);
    widget.repaint();
    EXPECT_FALSE(widget.moviePlayer().hasMovie());
    EXPECT_FALSE(widget.frameTimerActive());
    EXPECT_TRUE(widget.message().isEmpty());
}

TEST_F(PlayerWidgetTest, SiteSizeIsGivenInTwips) {
    // At 15 twips a pixel, 8175 / 15 gives exactly 545. The height's fraction is dropped.
    widget.putWidth(8175.0f);
    widget.putHeight(5840.0f);
    EXPECT_EQ(widget.size(), QSize(545, 389));  // 5840 / 15 = 389.3
}

TEST_F(PlayerWidgetTest, FailedLoadsNameTheFileAndTheReason) {
    // Only the file name appears in the message, not the folder from the temporary path. Calling
    // play after the failed load must still leave the timer off.
    QString missing = dir.filePath(QStringLiteral("intro.swf"));
    widget.putMovie(missing);
    widget.play();
    EXPECT_EQ(widget.message(), QStringLiteral("Файл не найден: intro.swf"));
    EXPECT_FALSE(widget.frameTimerActive());

    // This file exists but does not start like a SWF, so the reason in the message differs from
    // the missing-file case.
    QString text = writeFile(QStringLiteral("notes.swf"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    widget.putMovie(text);
    EXPECT_EQ(widget.message(), QStringLiteral("Это не SWF-файл: notes.swf"));
    widget.resize(300, 200);
    widget.repaint();  // draws the message without a movie
}

TEST_F(PlayerWidgetTest, PlaysWithATimerAndStopsWithout) {
    QString path = writeFile(QStringLiteral("red.swf"), redMovie());
    widget.putMovie(path);
    ASSERT_TRUE(widget.moviePlayer().hasMovie());
    EXPECT_TRUE(widget.message().isEmpty());
    EXPECT_FALSE(widget.frameTimerActive());  // loaded stopped

    // Only play starts the frame timer and stopPlay ends it. Stepping with forward moves from
    // frame 0 to frame 1 without restarting the timer, and rewind returns to frame 0.
    widget.play();
    EXPECT_TRUE(widget.frameTimerActive());
    widget.stopPlay();
    EXPECT_FALSE(widget.frameTimerActive());
    widget.forward();
    EXPECT_EQ(widget.moviePlayer().currentFrame(), 1u);
    EXPECT_FALSE(widget.frameTimerActive());
    widget.rewind();
    EXPECT_EQ(widget.moviePlayer().currentFrame(), 0u);
}

TEST_F(PlayerWidgetTest, ClipsThatAnimateKeepATimerWhileTheMovieIsStopped) {
    // The main timeline has a single frame, but it places a two-frame sprite at depth 1. The timer
    // stays on even though the movie itself is stopped, because that clip still animates. stopPlay
    // does not end it either.
    swftest::MovieBuilder builder;
    builder.stageSizePixels(100, 80).frameRate(30);
    builder.add(swftest::defineSprite(2, {swftest::showFrame(), swftest::showFrame()}));
    swftest::Place clip;
    clip.depth = 1;
    clip.characterId = 2;
    builder.add(swftest::placeObject2(clip)).add(swftest::showFrame());
    QString path = writeFile(QStringLiteral("clip.swf"), builder.build());
    widget.putMovie(path);
    ASSERT_TRUE(widget.moviePlayer().hasMovie());
    EXPECT_FALSE(widget.moviePlayer().isPlaying());
    EXPECT_TRUE(widget.frameTimerActive());
    widget.stopPlay();
    EXPECT_TRUE(widget.frameTimerActive());
}

TEST_F(PlayerWidgetTest, DrawsTheMovieIntoTheSite) {
    QString path = writeFile(QStringLiteral("red.swf"), redMovie());
    widget.putMovie(path);
    // The centre pixel (60, 45) of the 120 x 90 site falls on the stretched stage, so it shows the
    // red background. This movie has no DoABC tag, so no note is shown.
    widget.putScaleMode(2);  // stretch: the stage fills the site
    widget.resize(120, 90);
    const QImage shot = widget.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(60, 45)), QColor(255, 0, 0));
    EXPECT_FALSE(widget.showsScriptNote());
}

TEST_F(PlayerWidgetTest, NotesThatActionScript3IsNotRun) {
    // Loading with the DoABC tag still succeeds. The note is a display flag set on load, not a
    // load failure.
    QString path = writeFile(QStringLiteral("as3.swf"), redMovie(true));
    widget.putMovie(path);
    ASSERT_TRUE(widget.moviePlayer().hasMovie());
    EXPECT_TRUE(widget.showsScriptNote());
    widget.resize(400, 300);

    // A movie without it clears the note.
    QString plain = writeFile(QStringLiteral("red.swf"), redMovie());
    // Loading another movie into the same widget resets the note, so the flag follows the most
    // recently loaded file.
    widget.putMovie(plain);
    EXPECT_FALSE(widget.showsScriptNote());
}

}  // namespace
