// loadMovie, loadMovieNum and their unloads with real files in a temporary
// folder: levels and their paths, replacing level 0, a clip filled by a movie
// whose character ids collide with its parent's, and the refusals.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "swf/playback/MoviePlayer.h"
#include "swf/playback/MovieLoads.h"
#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

Tag script(const Actions& a) { return doAction(a.bytes()); }

// GetURL2 with the URL and target on the stack: flags 0 loads a "_levelN"
// target (loadMovieNum), 0x40 a clip path (loadMovie).
Actions& getUrl2(Actions& a, uint8_t flags) { return a.op(0x9A).op(1).op(0).op(flags); }
Actions& loadMovieNum(Actions& a, const std::string& url, int level) {
    return getUrl2(a.push(url).push("_level" + std::to_string(level)), 0);
}

Tag square(uint16_t id, int32_t sizeTwips, swf::Rgba color) {
    ShapeBuilder s;
    s.fill(solidFill(color)).setFill1(1).rect(0, 0, sizeTwips, sizeTwips);
    return defineShape(id, 1, swf::Rect{0, sizeTwips, 0, sizeTwips}, s);
}

Tag place(uint16_t id, uint16_t depth, const std::string& name = {}, const swf::Matrix& m = {}) {
    Place p;
    p.depth = depth;
    p.characterId = id;
    p.matrix = m;
    if (!name.empty()) p.name = name;
    return placeObject2(p);
}

MovieBuilder stage(uint8_t version = 8) {
    MovieBuilder m;
    m.version(version).stageSizePixels(100, 80).frameRate(12).background({255, 255, 255, 255});
    return m;
}

// The child (version 6: its code turns undefined into an empty string): its
// own shape 1 (a red 20 px square at its origin) and sprite 2,
// ids the parent uses for other things; three frames; its first frame says
// where its _root is and leaves a variable there.
Bytes childMovie() {
    Actions first;
    first.push("child root ").getVar("_root").op(Actions::Add2).op(Actions::Trace);
    first.push("child this ").getVar("this").op(Actions::Add2).op(Actions::Trace);
    first.push("v").push("from child").op(Actions::SetVariable);
    first.push("child sees ").getVar("g").op(Actions::Add2).op(Actions::Trace);
    first.op(Actions::Stop);
    MovieBuilder m = stage(6);
    m.stageSizePixels(300, 300).background({0, 0, 0, 255});
    m.add(square(1, 400, {255, 0, 0, 255})).add(defineSprite(2, {showFrame()}));
    m.add(place(1, 1)).add(script(first)).add(showFrame()).add(showFrame()).add(showFrame());
    return m.build();
}

// A movie written byte by byte: header, DoAction tracing "hand-written", ShowFrame, End.
Bytes handWrittenMovie() {
    // RECT: 5 bits of field width (13), then xMin 0, xMax 2000, yMin 0, yMax 2000 in 13 bits each.
    const std::string rectBits = "01101" "0000000000000" "0011111010000" "0000000000000" "0011111010000";
    Bytes rect;
    for (size_t i = 0; i < rectBits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t k = 0; k < 8; ++k) b = uint8_t(b << 1 | (i + k < rectBits.size() && rectBits[i + k] == '1'));
        rect.push_back(b);
    }
    const std::string text = "hand-written";
    Bytes action{0x96, uint8_t(text.size() + 2), 0x00, 0x00};  // Push, one string
    action.insert(action.end(), text.begin(), text.end());
    action.push_back(0);
    action.push_back(0x26);  // Trace
    action.push_back(0x00);  // End
    Bytes body = rect;
    body.insert(body.end(), {0x00, 0x0C, 0x01, 0x00});  // 12 fps (8.8), one frame
    const uint16_t doAction = uint16_t(12 << 6 | action.size());  // short tag header
    body.push_back(uint8_t(doAction));
    body.push_back(uint8_t(doAction >> 8));
    body.insert(body.end(), action.begin(), action.end());
    body.insert(body.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    const uint32_t length = uint32_t(8 + body.size());
    Bytes file{'F', 'W', 'S', 6, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

class LoadedMovies : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("quorvi-levels-" + std::to_string(rd()));
        folder = root / "movie";
        fs::create_directories(folder);
        write("child.swf", childMovie());
        write("hand.swf", handWrittenMovie());
        write("notes.txt", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
        std::ofstream(root / "outside.swf", std::ios::binary)
            .write(reinterpret_cast<const char*>(childMovie().data()), std::streamsize(childMovie().size()));
        player.setTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        player.setDiagnosticSink([this](std::string_view line) { diagnostics.emplace_back(line); });
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The parent: shape 1 is a blue 40 px square at the origin, sprite 2 an
    // empty clip placed as "holder" at (50, 40) scaled twice; frame 1 runs
    // `first`, frame 3 runs `third` and stops.
    void loadParent(const Actions& first, const Actions& third = Actions()) {
        MovieBuilder m = stage();
        m.add(square(1, 800, {0, 0, 255, 255})).add(defineSprite(2, {showFrame()}));
        swf::Matrix at = swf::Matrix::scale(2, 2);
        at.tx = 50 * 20;
        at.ty = 40 * 20;
        m.add(place(1, 1)).add(place(2, 2, "holder", at));
        m.add(script(first)).add(showFrame()).add(showFrame());
        Actions stopThere = third;
        stopThere.op(Actions::Stop);
        m.add(script(stopThere)).add(showFrame());
        write("parent.swf", m.build());
        ASSERT_TRUE(player.loadFile((folder / "parent.swf").string()).ok());
    }
    size_t count(const std::string& line) const { return size_t(std::count(lines.begin(), lines.end(), line)); }

    fs::path root, folder;
    swf::MoviePlayer player;
    Lines lines, diagnostics;
};

}  // namespace

TEST_F(LoadedMovies, LevelPathsReachALoadedLevelWhichSharesGlobals) {
    Actions first;
    first.getVar("_global").push("g").push("from parent").op(Actions::SetMember);
    loadMovieNum(first, "child.swf", 2);
    first.trace("asked");
    Actions third;
    for (const char* path : {"_level2.v", "_level2/:v", "_level2:v", "_level2._totalframes"})
        third.push(std::string(path) + " = ").getVar(path).op(Actions::Add2).op(Actions::Trace);
    loadParent(first, third);
    EXPECT_EQ(lines, Lines{"asked"});  // nothing arrives inside the call
    player.playFrames(2);
    EXPECT_EQ(lines, (Lines{"asked", "child root _level2", "child this _level2", "child sees from parent",
                            "_level2.v = from child", "_level2/:v = from child", "_level2:v = from child",
                            "_level2._totalframes = 3"}));
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(LoadedMovies, UnloadMovieNumEmptiesTheLevel) {
    Actions first;
    loadMovieNum(first, "child.swf", 2);
    Actions third;
    getUrl2(third.push("").push("_level2"), 0);  // unloadMovieNum(2)
    Actions probe;
    probe.push("after ").getVar("_level2").op(Actions::Add2).op(Actions::Trace);
    third.push("onEnterFrame").function("", {}, probe).op(Actions::SetVariable);
    loadParent(first, third);
    player.playFrames(2);
    ASSERT_EQ(count("child root _level2"), 1u);
    lines.clear();
    player.playFrames(1);  // the unload arrives before the tick's scripts
    EXPECT_EQ(lines, Lines{"after undefined"});
}

TEST_F(LoadedMovies, LoadingIntoLevelZeroReplacesEveryLevelButKeepsTheStage) {
    Actions first;
    loadMovieNum(first, "hand.swf", 3);
    Actions third;
    loadMovieNum(third, "child.swf", 0);
    loadParent(first, third);
    const swf::Rect stageBefore = player.movie()->header.frameSize;
    player.playFrames(2);
    EXPECT_EQ(lines, Lines{"hand-written"});  // the hand-written movie played at level 3
    player.playFrames(1);
    EXPECT_EQ(lines, (Lines{"hand-written", "child root _level0", "child this _level0", "child sees "}));
    EXPECT_EQ(player.frameCount(), 3u);  // the child's timeline is the main one now
    EXPECT_EQ(player.movie()->header.frameSize, stageBefore);
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));       // the child's square
    EXPECT_EQ(image.pixel(60, 60), qRgb(255, 255, 255));  // the first movie's background
}

TEST_F(LoadedMovies, ClipLoadKeepsPlaceAndTransformAndDropsTheClipsOwnState) {
    Actions first;
    first.setMember("holder", "before", 1);
    first.push("child.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    Actions third;
    for (const char* path : {"holder.before", "holder.v", "holder._x", "holder._xscale", "holder._totalframes",
                             "holder._name", "holder._currentframe"})
        third.push(std::string(path) + " = ").getVar(path).op(Actions::Add2).op(Actions::Trace);
    loadParent(first, third);
    player.playFrames(2);
    EXPECT_EQ(lines, (Lines{"child root _level0", "child this _level0.holder", "child sees ",
                            "holder.before = undefined", "holder.v = from child", "holder._x = 50",
                            "holder._xscale = 200", "holder._totalframes = 3", "holder._name = holder",
                            "holder._currentframe = 1"}));
}

TEST_F(LoadedMovies, UrlOfALoadedClipIsItsFile) {
    Actions first;
    first.push("child.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    Actions third;
    third.getVar("holder._url").op(Actions::Trace);
    loadParent(first, third);
    player.playFrames(2);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "file://" + fs::canonical(folder / "child.swf").string());
}

TEST_F(LoadedMovies, UrlOfTheFirstMovieIsItsFile) {
    Actions first;
    first.getVar("_url").op(Actions::Trace);
    first.getVar("holder._url").op(Actions::Trace);
    loadParent(first);
    const std::string url = "file://" + fs::canonical(folder / "parent.swf").string();
    EXPECT_EQ(lines, (Lines{url, url}));
}

TEST_F(LoadedMovies, UnloadMovieLeavesAnEmptyClipInPlace) {
    Actions first;
    first.push("child.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    Actions third;
    third.method("holder", "unloadMovie", 0).op(Actions::Pop);
    loadParent(first, third);
    player.playFrames(2);
    lines.clear();
    player.playFrames(1);  // the unload arrives
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    EXPECT_EQ(image.pixel(55, 45), qRgb(255, 255, 255));  // the child's square is gone
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255));        // the parent's own square stays
}

TEST_F(LoadedMovies, UnreachableOrUnreadableMoviesLeaveTheTargetAsItWas) {
    const struct {
        const char* url;
    } cases[] = {{"../outside.swf"}, {"missing.swf"}, {"notes.txt"}, {"http://example.com/child.swf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        lines.clear();
        diagnostics.clear();
        Actions first;
        first.push(c.url).method("holder", "loadMovie", 1).op(Actions::Pop);
        loadMovieNum(first, c.url, 1);
        Actions third;
        third.push("level1 ").getVar("_level1").op(Actions::Add2).op(Actions::Trace);
        third.push("holder ").getVar("holder._totalframes").op(Actions::Add2).op(Actions::Trace);
        loadParent(first, third);
        player.playFrames(2);
        EXPECT_EQ(lines, (Lines{"level1 undefined", "holder 1"}));
        ASSERT_EQ(diagnostics.size(), 2u);  // one line each, none on the trace output
        EXPECT_NE(diagnostics[0].find(c.url), std::string::npos);
    }
}

TEST_F(LoadedMovies, AMovieLoadingItselfIntoItsChildStopsAtTheNestingCap) {
    Actions a;
    a.push(1).push("c").method("this", "createEmptyMovieClip", 2).op(Actions::Pop);
    a.push("self.swf").method("c", "loadMovie", 1).op(Actions::Pop);
    a.trace("self");
    MovieBuilder m = stage();
    m.add(script(a)).add(showFrame());
    write("self.swf", m.build());
    ASSERT_TRUE(player.loadFile((folder / "self.swf").string()).ok());
    player.playFrames(3 * swf::MovieLoads::kMaxNesting);
    EXPECT_EQ(count("self"), size_t(1 + swf::MovieLoads::kMaxNesting));
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("deeper"), std::string::npos);
}

TEST_F(LoadedMovies, LoadingALevelEveryFrameKeepsOneMovieAlive) {
    // Frame 1 of the looping parent reloads level 1 each time round: the old one goes.
    Actions a;
    loadMovieNum(a, "hand.swf", 1);
    MovieBuilder m = stage();
    m.add(script(a)).add(showFrame()).add(showFrame());
    write("loop.swf", m.build());
    ASSERT_TRUE(player.loadFile((folder / "loop.swf").string()).ok());
    player.playFrames(80);  // more loads than movies may live at once
    EXPECT_EQ(count("hand-written"), 40u);
    EXPECT_TRUE(diagnostics.empty());
}

TEST_F(LoadedMovies, LevelIsDrawnAboveLevelZeroAndALoadedClipAtItsTransform) {
    // Level 1 shows the child's red square at its origin over the parent's blue
    // one; the holder shows another copy at (50, 40), twice the size.
    Actions first;
    loadMovieNum(first, "child.swf", 1);
    first.push("child.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    loadParent(first);
    player.playFrames(2);
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    player.render(image);
    const struct {
        int x, y;
        QRgb want;
    } probes[] = {
        {10, 10, qRgb(255, 0, 0)},       // level 1 over level 0
        {30, 30, qRgb(0, 0, 255)},       // level 0 where level 1 draws nothing
        {45, 45, qRgb(255, 255, 255)},   // between
        {52, 42, qRgb(255, 0, 0)},       // the holder's copy, from (50, 40)...
        {88, 78, qRgb(255, 0, 0)},       // ...to (90, 80): 20 px scaled twice
        {92, 60, qRgb(255, 255, 255)},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(image.pixel(p.x, p.y), p.want);
    }
}

TEST_F(LoadedMovies, BitmapIdsOfTwoMoviesDoNotMeet) {
    // Both movies fill shape 1 with bitmap 3: the parent's is blue, the child's red.
    auto movieWith = [](uint32_t argb, const std::vector<Tag>& more) {
        ShapeBuilder s;
        s.fill(bitmapFill(3, swf::FillKind::RepeatingBitmap)).setFill1(1).rect(0, 0, 400, 400);
        MovieBuilder m = stage();
        m.add(defineBitsLossless(3, 1, 4, 4, std::vector<uint32_t>(16, argb)));
        m.add(defineShape(1, 1, swf::Rect{0, 400, 0, 400}, s)).add(place(1, 1));
        m.add(more).add(showFrame()).add(showFrame());
        return m.build();
    };
    write("red.swf", movieWith(0xFFFF0000u, {}));
    Actions first;
    first.push("red.swf").method("holder", "loadMovie", 1).op(Actions::Pop);
    swf::Matrix at;
    at.tx = 50 * 20;
    at.ty = 40 * 20;
    write("blue.swf", movieWith(0xFF0000FFu, {defineSprite(2, {showFrame()}), place(2, 2, "holder", at), script(first)}));
    ASSERT_TRUE(player.loadFile((folder / "blue.swf").string()).ok());
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    player.render(image);  // the parent's bitmap is decoded first
    player.playFrames(1);
    player.render(image);
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(60, 50), qRgb(255, 0, 0));
}

TEST_F(LoadedMovies, OfLoadsIntoOneLevelInAFrameTheLastWins) {
    Actions first;
    loadMovieNum(first, "hand.swf", 1);
    loadMovieNum(first, "missing.swf", 1);
    loadMovieNum(first, "child.swf", 1);
    loadParent(first);
    player.playFrames(1);
    EXPECT_EQ(lines, (Lines{"child root _level1", "child this _level1", "child sees "}));
    EXPECT_TRUE(diagnostics.empty());  // the earlier ones were not even read
}

TEST_F(LoadedMovies, ALoadedMovieRedefinesItsOwnBitmapsAndEachLoadShowsItsOwn) {
    // Shape 1 fills a 20 px square at `x` with bitmap 3; `redefined` defines
    // bitmap 3 again on frame 2 in another colour (the first movie's bitmap 3
    // stays as it is); the movie stops on frame 3.
    auto bitmapMovie = [](uint32_t argb, std::optional<uint32_t> redefined, int32_t x, std::vector<Tag> more) {
        ShapeBuilder s;
        s.fill(bitmapFill(3, swf::FillKind::RepeatingBitmap)).setFill1(1).rect(x, x, 400, 400);
        MovieBuilder m = stage();
        m.add(defineBitsLossless(3, 1, 4, 4, std::vector<uint32_t>(16, argb)));
        m.add(defineShape(1, 1, swf::Rect{x, x + 400, x, x + 400}, s)).add(place(1, 1)).add(more).add(showFrame());
        if (redefined) m.add(defineBitsLossless(3, 1, 4, 4, std::vector<uint32_t>(16, *redefined)));
        Actions stop;
        stop.op(Actions::Stop);
        m.add(showFrame()).add(script(stop)).add(showFrame());
        return m.build();
    };
    write("changing.swf", bitmapMovie(0xFFFF0000u, 0xFF00FF00u, 0, {}));
    write("blue.swf", bitmapMovie(0xFF0000FFu, std::nullopt, 0, {}));
    Actions first, third, fourth;
    loadMovieNum(first, "changing.swf", 1);
    loadMovieNum(third, "blue.swf", 1);
    loadMovieNum(fourth, "changing.swf", 1);
    // The first movie: its own yellow bitmap 3 at (60, 60); loads on frames 1, 3 and 4.
    MovieBuilder m = stage();
    m.add(defineBitsLossless(3, 1, 4, 4, std::vector<uint32_t>(16, 0xFFFFFF00u)));
    ShapeBuilder s;
    s.fill(bitmapFill(3, swf::FillKind::RepeatingBitmap)).setFill1(1).rect(1200, 1200, 400, 400);
    m.add(defineShape(1, 1, swf::Rect{1200, 1600, 1200, 1600}, s)).add(place(1, 1));
    m.add(script(first)).add(showFrame()).add(showFrame()).add(script(third)).add(showFrame());
    Actions stop;
    stop.op(Actions::Stop);
    m.add(script(fourth)).add(showFrame()).add(script(stop)).add(showFrame());
    write("first.swf", m.build());
    ASSERT_TRUE(player.loadFile((folder / "first.swf").string()).ok());

    const struct {
        const char* step;
        QRgb levelOne;
    } steps[] = {
        {"loaded, frame 1", qRgb(255, 0, 0)},
        {"its frame 2 redefines bitmap 3", qRgb(0, 255, 0)},
        {"another movie in level 1", qRgb(0, 0, 255)},
        {"the first one again, from its start", qRgb(255, 0, 0)},
        {"and its redefinition again", qRgb(0, 255, 0)},
    };
    QImage image(100, 80, QImage::Format_ARGB32_Premultiplied);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        player.playFrames(1);
        player.render(image);
        EXPECT_EQ(image.pixel(10, 10), step.levelOne);
        EXPECT_EQ(image.pixel(70, 70), qRgb(255, 255, 0));  // the first movie's bitmap 3 throughout
    }
    EXPECT_TRUE(diagnostics.empty());
}
