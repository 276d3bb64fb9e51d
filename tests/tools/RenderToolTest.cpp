// Runs the real quorvi-render executable on small movies.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

#include "tests/support/SwfBuilder.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

// status is the exit code, or -1 when popen failed or the child ended without exiting normally.
// out holds standard output and error together.
struct ToolRun {
    int status = -1;
    std::string out;
};

// Single quotes keep a path with spaces as one word; a path that itself holds a quote would break
// this.
std::string shellQuoted(const std::string& s) { return "'" + s + "'"; }

// Reads the pipe to its end before pclose, so a child with long output never blocks on a full
// pipe.
ToolRun runTool(const std::string& args) {
    ToolRun r;
    std::string cmd = std::string(QUORVI_RENDER_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class RenderTool : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process id, so test processes running side by side do not share files.
        dir_ = fs::temp_directory_path() / ("quorvi-render-test-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const Bytes& bytes) {
        auto path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

// A 100 x 80 stage, white, with a red 40 x 20 pixel square at (10, 10) on
// frame 1 that moves to (50, 40) on frame 2.
Bytes twoFrameSquare(swf::Compression compression = swf::Compression::None) {
    ShapeBuilder s;
    uint32_t f = s.addFill(solidFill({255, 0, 0, 255}));
    s.setStyles(0, f, 0);
    // The rectangle spans 800 x 400 twips, at 20 twips a pixel: 40 x 20 pixels.
    s.rect(0, 0, 800, 400);
    MovieBuilder m;
    m.version(8).stageSizePixels(100, 80).frameRate(12).background({255, 255, 255, 255});
    m.add(defineShape(1, 1, {0, 800, 0, 400}, s));
    Place p;
    p.depth = 1;
    p.characterId = 1;
    // 200 twips is 10 pixels, so frame 1 covers x 10 to 49 and y 10 to 29.
    p.matrix = swf::Matrix::translate(200, 200);
    m.add(placeObject2(p)).add(showFrame());
    Place moved;
    moved.depth = 1;
    // move changes the character already at depth 1 instead of placing a new one. 1000 x 800 twips
    // is (50, 40) px, so frame 2 covers x 50 to 89 and y 40 to 59.
    moved.move = true;
    moved.matrix = swf::Matrix::translate(1000, 800);
    m.add(placeObject2(moved)).add(showFrame());
    return m.build(compression);
}

// The thresholds allow a few levels of antialiasing or colour conversion at the edges.
bool isRed(QRgb c) { return qRed(c) > 240 && qGreen(c) < 15 && qBlue(c) < 15; }
bool isWhite(QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; }

}  // namespace

TEST_F(RenderTool, UsageErrorsExitWithOne) {
    // Each must exit 1: an empty line, --frame without a value, frame zero, a size without a
    // height, an unknown quality, scale mode or flag, a single path, and --info without a movie.
    for (const char* args : {"", "--frame", "--frame 0 a.swf b.png", "--size 10 a.swf b.png",
                             "--quality best a.swf b.png", "--scale-mode fit a.swf b.png",
                             "--bogus a.swf b.png", "onlyone.swf", "--info"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(runTool(args).status, 1);
    }
}

TEST_F(RenderTool, UnreadableOrInvalidMovieExitsWithTwoAndOneLine) {
    std::string notSwf = write("text.swf", Bytes{'h', 'e', 'l', 'l', 'o'});
    // A missing file, a file with no signature and a directory all exit 2.
    for (const std::string& movie : {path("missing.swf"), notSwf, dir_.string()}) {
        SCOPED_TRACE(movie);
        ToolRun r = runTool(shellQuoted(movie) + " " + shellQuoted(path("out.png")));
        EXPECT_EQ(r.status, 2);
        // The message is exactly one line, because the check counts newlines in the merged output.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        // On failure no output file, not even a partial one, is left.
        EXPECT_FALSE(fs::exists(path("out.png")));
    }
}

TEST_F(RenderTool, FrameBeyondTheLastExitsWithTwo) {
    std::string movie = write("square.swf", twoFrameSquare());
    // The movie has two frames, so 3 is out of range while 2 renders.
    EXPECT_EQ(runTool("--frame 3 " + shellQuoted(movie) + " " + shellQuoted(path("out.png"))).status, 2);
    EXPECT_EQ(runTool("--frame 2 " + shellQuoted(movie) + " " + shellQuoted(path("out.png"))).status, 0);
}

TEST_F(RenderTool, RendersTheRequestedFrameAtStageSize) {
    std::string movie = write("square.swf", twoFrameSquare(swf::Compression::Zlib));
    ASSERT_EQ(runTool(shellQuoted(movie) + " " + shellQuoted(path("f1.png"))).status, 0);
    ASSERT_EQ(runTool("--frame 2 " + shellQuoted(movie) + " " + shellQuoted(path("f2.png"))).status, 0);
    QImage f1(QString::fromStdString(path("f1.png")));
    QImage f2(QString::fromStdString(path("f2.png")));
    ASSERT_EQ(f1.size(), QSize(100, 80));
    EXPECT_TRUE(isRed(f1.pixel(12, 12)));
    // (49, 29) is the square's last pixel; (51, 12) and (12, 31) lie just outside it.
    EXPECT_TRUE(isRed(f1.pixel(49, 29)));
    EXPECT_TRUE(isWhite(f1.pixel(51, 12)));
    EXPECT_TRUE(isWhite(f1.pixel(12, 31)));
    EXPECT_TRUE(isWhite(f2.pixel(12, 12)));
    EXPECT_TRUE(isRed(f2.pixel(52, 42)));
    EXPECT_TRUE(isRed(f2.pixel(89, 59)));
}

TEST_F(RenderTool, SizeAndScaleModePlaceTheStage) {
    std::string movie = write("square.swf", twoFrameSquare());
    // 200 x 80 view, show all: the 100 x 80 stage is centred with 50 px bars.
    ASSERT_EQ(runTool("--size 200x80 " + shellQuoted(movie) + " " + shellQuoted(path("a.png"))).status, 0);
    QImage a(QString::fromStdString(path("a.png")));
    ASSERT_EQ(a.size(), QSize(200, 80));
    // Show-all adds a 50 px bar on the left, so stage x 12 lands at 62.
    EXPECT_TRUE(isRed(a.pixel(62, 12)));
    // Exact fit stretches horizontally by two.
    ASSERT_EQ(runTool("--size 200x80 --scale-mode exactfit " + shellQuoted(movie) + " " + shellQuoted(path("b.png"))).status, 0);
    QImage b(QString::fromStdString(path("b.png")));
    // Exact fit doubles x only: the square's 10 to 49 becomes 20 to 99, so 22 and 97 are red and
    // 103 is white.
    EXPECT_TRUE(isRed(b.pixel(22, 12)));
    EXPECT_TRUE(isRed(b.pixel(97, 12)));
    EXPECT_TRUE(isWhite(b.pixel(103, 12)));
}

TEST_F(RenderTool, InfoPrintsOneJsonObject) {
    MovieBuilder m;
    m.version(7).stageSizePixels(320, 240).frameRate(15).background({0x12, 0x34, 0x56, 255});
    // The header claims 9 frames while only two ShowFrame tags follow. frame_count reports the
    // header and frames reports the tags.
    m.headerFrameCount(9);
    m.add(doAction(Bytes{0x07, 0x00})).add(showFrame()).add(showFrame());
    std::string movie = write("info.swf", m.build(swf::Compression::Lzma));
    ToolRun r = runTool("--info " + shellQuoted(movie));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* want : {"\"signature\": \"ZWS\"", "\"version\": 7", "\"width\": 320",
                             "\"height\": 240", "\"frame_rate\": 15", "\"frame_count\": 9",
                             "\"frames\": 2", "\"background\": \"#123456\"", "\"ShowFrame\": 2",
                             "\"DoAction\": 1", "\"actionscript12\": true", "\"actionscript3\": false"}) {
        EXPECT_NE(r.out.find(want), std::string::npos) << want << " in " << r.out;
    }
    // The first and last characters show that nothing else is printed around the object, on either
    // stream.
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
}

TEST_F(RenderTool, DemoMovieRendersSomethingOtherThanBackground) {
    ASSERT_EQ(runTool(shellQuoted(QUORVI_DEMO_MOVIE) + " " + shellQuoted(path("demo.png"))).status, 0);
    QImage img(QString::fromStdString(path("demo.png")));
    ASSERT_FALSE(img.isNull());
    int distinct = 0;
    QRgb bg = img.pixel(0, 0);
    // Samples every 7th pixel each way, about w·h/49 points, and needs more than a fifth of them
    // to differ from the top-left pixel. For a 640 x 400 image that is 92·58 = 5,336 samples
    // against a threshold of 1,044.
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) distinct += img.pixel(x, y) != bg;
    EXPECT_GT(distinct, img.width() * img.height() / 49 / 5);
}
