/*
 * Exercises MoviePlayer's controls without a window: loading from bytes, play, stop and stepping,
 * the frame clock, view settings, redraw tracking and when a tick timer is wanted. The clock is
 * driven by explicit time points built from Clock::time_point{} plus an offset, so deadlines can
 * be compared exactly. steppingMovie animates the main timeline itself. movieWithClip keeps the
 * main timeline at one frame and puts the animation in a nested sprite, which separates the main
 * timeline's state from its clips'.
 */
#include "swf/playback/MoviePlayer.h"

#include <gtest/gtest.h>

#include "tests/support/SwfBuilder.h"

using namespace swftest;
using namespace std::chrono_literals;
using Clock = swf::MoviePlayer::Clock;

namespace {

// `frames` frames at `fps`; a red square moves one step right per frame.
Bytes steppingMovie(int frames, double fps) {
    ShapeBuilder s;
    uint32_t f = s.addFill(solidFill({255, 0, 0, 255}));
    s.setStyles(0, f, 0);
    s.rect(0, 0, 200, 200);
    MovieBuilder m;
    m.stageSizePixels(200, 100).frameRate(fps);
    m.add(defineShape(1, 1, {0, 200, 0, 200}, s));
    for (int i = 0; i < frames; ++i) {
        Place p;
        p.depth = 1;
        // Only the first frame places character 1; later frames move whatever sits at depth 1.
        p.move = i > 0;
        if (i == 0) p.characterId = 1;
        // i * 200 twips is 10 px per frame, so every frame changes the picture.
        p.matrix = swf::Matrix::translate(i * 200, 0);
        m.add(placeObject2(p)).add(showFrame());
    }
    return m.build();
}

}  // namespace

TEST(MoviePlayer, AcceptsEveryCallWithoutAMovie) {
    swf::MoviePlayer p;
    p.play();
    p.stop();
    p.rewind();
    p.forward();
    p.back();
    p.zoomIn();
    p.zoomOut();
    p.setScaleMode(swf::ScaleMode::NoScale);
    p.setQuality(swf::Quality::Low);
    // With no movie, advancing reports that nothing changed.
    EXPECT_FALSE(p.advance(Clock::now() + 1s));
    EXPECT_FALSE(p.nextFrameTime().has_value());
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    p.render(img);
    EXPECT_FALSE(p.loadFile("/nonexistent/movie.swf").ok());
    // The failed load leaves no movie, so the play and forward calls that follow still leave the
    // player stopped.
    EXPECT_EQ(p.lastLoad().error, swf::LoadErrorKind::FileNotFound);
    p.play();
    p.forward();
    EXPECT_FALSE(p.isPlaying());
}

TEST(MoviePlayer, LoadStopsOnTheFirstFrameAndPlayStartsTheClock) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(steppingMovie(5, 10)).ok());
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(p.currentFrame(), 0u);
    EXPECT_FALSE(p.nextFrameTime().has_value());  // no timer while stopped
    const auto t0 = Clock::time_point{} + 1000s;
    p.play(t0);
    ASSERT_TRUE(p.nextFrameTime().has_value());
    // At 10 fps the first deadline is one frame, 100 ms, after the play time.
    EXPECT_EQ(*p.nextFrameTime(), t0 + 100ms);
    // 99 ms is still before the deadline, so no frame is played.
    EXPECT_FALSE(p.advance(t0 + 99ms));
    EXPECT_TRUE(p.advance(t0 + 100ms));
    EXPECT_EQ(p.currentFrame(), 1u);
    EXPECT_EQ(*p.nextFrameTime(), t0 + 200ms);
}

TEST(MoviePlayer, ClockDoesNotDriftWhenWakeUpsAreLate) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(steppingMovie(1000, 30)).ok());
    const auto t0 = Clock::time_point{} + 50s;
    p.play(t0);
    // Each wake-up comes 5 ms late; frames still follow the original schedule.
    for (int i = 0; i < 300; ++i) p.advance(*p.nextFrameTime() + 5ms);
    EXPECT_EQ(p.currentFrame(), 300u);
    // Deadlines come from t0 and the frame count, not from the late wake-ups. After 300 frames at
    // 30 fps the next one is frame 301 at t0 + 301/30 s. Scheduling from each late call would have
    // slipped by 300 × 5 ms = 1.5 s.
    EXPECT_EQ(*p.nextFrameTime(), t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(301.0 / 30)));
}

TEST(MoviePlayer, LongStallCatchesUpOnlyAFewFrames) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(steppingMovie(1000, 10)).ok());
    const auto t0 = Clock::time_point{} + 10s;
    p.play(t0);
    // 10 s at 10 fps is 100 frames due at once; the test only asks for between 1 and 5 of them.
    p.advance(t0 + 10s);  // 100 frames late
    EXPECT_LE(p.currentFrame(), 5u);
    EXPECT_GE(p.currentFrame(), 1u);
}

TEST(MoviePlayer, MainTimelineLoopsAtItsEnd) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(steppingMovie(3, 10)).ok());
    p.playFrames(2);
    EXPECT_EQ(p.currentFrame(), 2u);
    p.playFrames(1);
    // Frames are 0, 1 and 2; one more frame after frame 2 wraps to 0.
    EXPECT_EQ(p.currentFrame(), 0u);
}

TEST(MoviePlayer, StepCommandsStopAndStayPutAtTheEnds) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(steppingMovie(3, 10)).ok());
    // A pointer to a member command, paired with the frame expected after it.
    struct Step { void (swf::MoviePlayer::*command)(); size_t frameAfter; };
    const Step steps[] = {
        {&swf::MoviePlayer::back, 0},    {&swf::MoviePlayer::forward, 1},
        {&swf::MoviePlayer::forward, 2}, {&swf::MoviePlayer::forward, 2},
        {&swf::MoviePlayer::back, 1},    {&swf::MoviePlayer::rewind, 0},
    };
    for (const Step& s : steps) {
        // Playing before each command shows that the command itself stops playback.
        p.play();
        (p.*s.command)();
        EXPECT_FALSE(p.isPlaying());
        EXPECT_EQ(p.currentFrame(), s.frameAfter);
    }
}

TEST(MoviePlayer, ViewSettingsPersistAcrossLoadsAndZoomOutStopsAtTheWholeStage) {
    swf::MoviePlayer p;
    p.setScaleMode(swf::ScaleMode::ExactFit);
    p.setQuality(swf::Quality::Low);
    p.zoomIn();
    p.zoomIn();
    ASSERT_TRUE(p.loadBytes(steppingMovie(2, 10)).ok());
    EXPECT_EQ(p.scaleMode(), swf::ScaleMode::ExactFit);
    EXPECT_EQ(p.quality(), swf::Quality::Low);
    // Two zoomIn calls give 4.0, so each step doubles the zoom.
    EXPECT_EQ(p.zoom(), 4.0);
    p.zoomOut();
    p.zoomOut();
    p.zoomOut();
    // Three zoomOut calls from 4.0 would reach 0.5; zoom stops at 1.0, the whole stage.
    EXPECT_EQ(p.zoom(), 1.0);
}

TEST(MoviePlayer, RedrawOnlyWhenSomethingChanged) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(steppingMovie(1, 10)).ok());
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(p.needsRedraw());
    p.render(img);
    EXPECT_FALSE(p.needsRedraw());
    const auto t0 = Clock::time_point{} + 5s;
    p.play(t0);
    // A one-frame static movie: ticking changes nothing on screen.
    EXPECT_FALSE(p.advance(t0 + 1s / 10));
    EXPECT_FALSE(p.needsRedraw());
    p.zoomIn();
    // A zoom change alters the view with no frame change, so it alone asks for a redraw.
    EXPECT_TRUE(p.needsRedraw());
}

namespace {

// A one-frame movie whose only clip (sprite 2) has `clipFrames` frames.
Bytes movieWithClip(int clipFrames) {
    ShapeBuilder s;
    s.setStyles(0, s.addFill(solidFill({0, 0, 255, 255})), 0);
    s.rect(0, 0, 200, 200);
    MovieBuilder m;
    m.stageSizePixels(100, 100).frameRate(10);
    m.add(defineShape(1, 1, {0, 200, 0, 200}, s));
    std::vector<Tag> clip;
    for (int i = 0; i < clipFrames; ++i) {
        Place p;
        p.depth = 1;
        p.move = i > 0;
        if (i == 0) p.characterId = 1;
        // i * 100 twips is 5 px per clip frame.
        p.matrix = swf::Matrix::translate(i * 100, 0);
        clip.push_back(placeObject2(p));
        clip.push_back(showFrame());
    }
    m.add(defineSprite(2, clip));
    Place root;
    root.depth = 1;
    root.characterId = 2;
    m.add(placeObject2(root)).add(showFrame());
    return m.build();
}

}  // namespace

TEST(MoviePlayer, ClipsAnimateWhileTheMainTimelineIsStopped) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(movieWithClip(3)).ok());
    EXPECT_FALSE(p.isPlaying());
    // The main timeline is stopped, but the three-frame clip still needs a timer.
    ASSERT_TRUE(p.nextFrameTime().has_value());  // the clip needs ticks
    const auto next = *p.nextFrameTime();
    EXPECT_TRUE(p.advance(next));  // the clip moved
    p.stop();  // StopPlay stops the main timeline only
    EXPECT_TRUE(p.nextFrameTime().has_value());
}

TEST(MoviePlayer, FullyStoppedMovieHasNoTimer) {
    swf::MoviePlayer p;
    ASSERT_TRUE(p.loadBytes(movieWithClip(1)).ok());
    EXPECT_FALSE(p.nextFrameTime().has_value());  // a one-frame clip cannot change
    p.play();  // a one-frame main timeline cannot either
    // Playing does not create a timer here, because neither timeline can change.
    EXPECT_FALSE(p.nextFrameTime().has_value());
    EXPECT_TRUE(p.isPlaying());
}
