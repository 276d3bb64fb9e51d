// quorvi-render on movies with scripts: --trace output and frames drawn after
// the scripts ran, through the real executable.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ActionBytes.h"
#include "tests/support/SwfBuilder.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

// What one run of the tool returned: status stays -1 when popen fails or the process did not exit
// normally.
struct ToolOutput {
    int status = -1;
    std::string out;  // stdout alone
};

ToolOutput runScriptTool(const std::string& args) {
    ToolOutput r;
    // Stderr is thrown away so that out holds only the tool's stdout, which the trace tests
    // compare byte for byte; args must already be shell-quoted, as write() returns them.
    const std::string cmd = std::string(QUORVI_RENDER_EXE) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

class ScriptTool : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process id keeps parallel test processes apart; TearDown removes it with
        // everything written inside.
        dir_ = fs::temp_directory_path() / ("quorvi-script-tool-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const Bytes& bytes) {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
        // The path comes back wrapped in single quotes, ready to paste into the shell command;
        // path() gives it bare, for files the test reads itself.
        return "'" + p + "'";
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

MovieBuilder stage() {
    MovieBuilder m;
    // Every movie in this file shares this stage: 240 by 80 pixels, 12 frames a second, white
    // background.
    m.version(8).stageSizePixels(240, 80).frameRate(12).background({255, 255, 255, 255});
    return m;
}

}  // namespace

TEST_F(ScriptTool, TracePrintsEachLineAsTheOutputPanelShowsIt) {
    MovieBuilder m = stage();
    // The carriage return inside the second trace is expected to come out as a line break, and
    // getURL is expected as a line of its own.
    m.add(doAction(Actions().trace("hello").trace("a\rb").getUrl("http://example.com/", "_blank").bytes()));
    m.add(showFrame());
    m.add(doAction(Actions().trace("frame 2").bytes())).add(showFrame());
    const std::string movie = write("trace.swf", m.build());

    ToolOutput r = runScriptTool("--trace " + movie);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "hello\na\nb\ngetURL: http://example.com/ _blank\nframe 2\n");
    // With three frames the two-frame movie wraps around, so the third frame runs the first
    // frame's actions again and its four lines repeat.
    r = runScriptTool("--trace --frames 3 " + movie);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "hello\na\nb\ngetURL: http://example.com/ _blank\nframe 2\nhello\na\nb\n"
                     "getURL: http://example.com/ _blank\n");
}

TEST_F(ScriptTool, TraceUsageAndLoadErrors) {
    const std::string movie = write("ok.swf", stage().add(showFrame()).build());
    // Status 1 is expected for each usage error here: no movie, a zero frame count, --frames
    // without --trace, and an extra argument after the movie.
    EXPECT_EQ(runScriptTool("--trace").status, 1);
    EXPECT_EQ(runScriptTool("--trace --frames 0 " + movie).status, 1);
    EXPECT_EQ(runScriptTool("--frames 2 " + movie + " out.png").status, 1);
    EXPECT_EQ(runScriptTool("--trace " + movie + " extra").status, 1);
    // A movie that cannot be loaded gives status 2 and nothing on stdout.
    const ToolOutput missing = runScriptTool("--trace '" + path("missing.swf") + "'");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    // A movie without scripts succeeds and prints nothing.
    const ToolOutput silent = runScriptTool("--trace " + movie);
    EXPECT_EQ(silent.status, 0);
    EXPECT_EQ(silent.out, "");
}

// A text field made by a script, its text given directly or through the
// variable it is bound to: 12-pixel red text drawn inside the field's box.
TEST_F(ScriptTool, TextFieldMadeByAScriptIsDrawn) {
    struct Case {
        const char* name;
        Actions fill;
    };
    const Case cases[] = {
        {"text", Actions().setMember("t", "text", "Hello")},
        {"variable", Actions().setMember("t", "variable", "msg").push("msg").push("Hello").op(Actions::SetVariable)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // _root.createTextField("t", 1, 10, 10, 200, 40); t.textColor = 0xFF0000; then the text.
        Actions a;
        // Arguments go on the stack in reverse order, so height 40 is pushed first and the name
        // "t" last, and then comes the call with its argument count of 6.
        a.push(40).push(200).push(10).push(10).push(1).push("t").method("_root", "createTextField", 6);
        // Pop discards the value the call leaves on the stack.
        a.op(Actions::Pop).setMember("t", "textColor", 0xFF0000);
        MovieBuilder m = stage();
        Bytes code = a.bytes();
        code.pop_back();  // joined with the case's actions
        const Bytes rest = c.fill.bytes();
        // The case's actions are appended, so a single DoAction tag carries the creation, the
        // colour and the text.
        code.insert(code.end(), rest.begin(), rest.end());
        m.add(doAction(code)).add(showFrame());
        const std::string movie = write(std::string(c.name) + ".swf", m.build());
        const std::string png = path(std::string(c.name) + ".png");
        // ASSERT ends this case if the tool fails, since there would be no image to inspect.
        ASSERT_EQ(runScriptTool("--frame 1 " + movie + " '" + png + "'").status, 0);

        QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull());
        // Bounding box of reddish pixels. The thresholds also accept anti-aliased edges that are
        // mostly red, and the start values lie outside any image, so maxX stays -1 when nothing
        // matches.
        int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
            }
        ASSERT_GE(maxX, 0) << "no red text";
        // Inside the box (10, 10)-(210, 50), starting at its left edge plus the gutter.
        EXPECT_GE(minX, 10);
        EXPECT_LE(minX, 16);
        EXPECT_GE(minY, 10);
        // The box's top is at 10, so text that is no more than 20 pixels tall ends by row 30.
        EXPECT_LE(maxY, 30);
        // "Hello" at 12 pixels: capitals about 9 pixels tall, the word 25 to 40 pixels wide.
        EXPECT_GE(maxY - minY + 1, 7);
        EXPECT_LE(maxY - minY + 1, 13);
        EXPECT_GE(maxX - minX + 1, 22);
        EXPECT_LE(maxX - minX + 1, 42);
    }
}
