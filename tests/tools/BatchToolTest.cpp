// quorvi-render --batch and --merge, run as the real executable over a folder
// with a good movie, hostile files, a movie whose script never ends and one
// whose script allocates without end.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/support/ActionAssembler.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SwfBuilderSound.h"

using namespace swftest;
namespace fs = std::filesystem;

namespace {

struct BatchToolRun {
    int status = -1;
    std::string out;  // standard output and error
};

BatchToolRun runBatchTool(const std::string& args) {
    BatchToolRun r;
    FILE* p = popen((std::string(QUORVI_RENDER_EXE) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string batchQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Every line of a results file that parses, by path; `lines` counts all lines.
std::map<std::string, QJsonObject> batchResults(const fs::path& file, size_t* lines = nullptr) {
    std::map<std::string, QJsonObject> out;
    std::ifstream in(file);
    std::string line;
    size_t count = 0;
    while (std::getline(in, line)) {
        ++count;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o.contains("path")) out[o.value("path").toString().toStdString()] = o;
    }
    if (lines) *lines = count;
    return out;
}

// 160 x 120, 10 frames at 10 fps, no shapes on a #2060a0 background. Frame 1
// traces 25 lines and starts a 0.5 s tone; the last frame stops the movie.
Bytes batchGoodMovie() {
    ActionAssembler lines;
    lines.push("i", 0).setVariable();
    lines.label("top").push("line ").push("i").getVariable().op(ActionOp::Add2).trace();
    lines.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    lines.push("i").getVariable().push(25).op(ActionOp::Less2).ifTrue("top");
    ActionAssembler stop;
    stop.op(ActionOp::Stop);
    MovieBuilder m;
    m.version(8).stageSizePixels(160, 120).frameRate(10).background({0x20, 0x60, 0xa0, 255});
    m.add(defineSound(1, soundFormatByte(swf::SoundCoding::PcmLittleEndian, 2, false, true), 11025,
                      pcm8Bytes(sineSamples(500, 22050, 11025, 2, 0.5))));
    m.add(doAction(lines.bytes())).add(startSound(1)).add(showFrame());
    for (int f = 2; f < 10; ++f) m.add(showFrame());
    m.add(doAction(stop.bytes())).add(showFrame());
    return m.build(swf::Compression::Zlib);
}

// while (true) {}
Bytes batchEndlessLoopMovie() {
    ActionAssembler a;
    a.label("top").jump("top");
    MovieBuilder m;
    m.version(8).stageSizePixels(160, 120).frameRate(10);
    m.add(doAction(a.bytes())).add(showFrame());
    return m.build();
}

// s = 16 "x" doubled 18 times (4 Mi units); then for ever a[i] = s + i: a new
// 8 MB string on each turn, all kept. Fast enough to pass the memory limit well
// before the time limit on a busy machine.
Bytes batchAllocatingMovie() {
    ActionAssembler a;
    a.push("s", "xxxxxxxxxxxxxxxx").setVariable();
    for (int k = 0; k < 18; ++k) a.push("s", "s").getVariable().push("s").getVariable().op(ActionOp::Add2).setVariable();
    a.push("a", 0).op(ActionOp::InitArray).setVariable();
    a.push("i", 0).setVariable();
    a.label("top");
    a.push("a").getVariable().push("i").getVariable();
    a.push("s").getVariable().push("i").getVariable().op(ActionOp::Add2);
    a.setMember();
    a.push("i", "i").getVariable().op(ActionOp::Increment).setVariable();
    a.jump("top");
    MovieBuilder m;
    m.version(8).stageSizePixels(160, 120).frameRate(10);
    m.add(doAction(a.bytes())).add(showFrame());
    return m.build();
}

class BatchTool : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quorvi-batch-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "movies");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string put(const std::string& name, const Bytes& bytes) {
        const fs::path p = dir_ / "movies" / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    fs::path writeList(const std::string& name, const std::vector<std::string>& paths) {
        std::ofstream out(dir_ / name);
        for (const auto& p : paths) out << p << "\n";
        return dir_ / name;
    }

    fs::path dir_;
};

std::string sha256sumOf(const std::string& path) {
    FILE* p = popen(("sha256sum '" + path + "'").c_str(), "r");
    char hex[65] = {};
    if (!p) return {};
    const size_t n = fread(hex, 1, 64, p);
    pclose(p);
    return std::string(hex, n);
}

}  // namespace

TEST_F(BatchTool, RecordsEachMovieWithItsStatusAndResumes) {
    const std::string good = put("good.swf", batchGoodMovie());
    const std::string garbage = put("garbage.swf", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
    const std::string header = put("header.swf", Bytes{'F', 'W', 'S', 8, 200});
    const std::string endless = put("endless.swf", batchEndlessLoopMovie());
    const std::string hungry = put("hungry.swf", batchAllocatingMovie());
    const fs::path list = writeList("list.txt", {good, garbage, "", header, endless, hungry});
    const fs::path out = dir_ / "out";
    // Under AddressSanitizer the limit is on resident memory, which starts near
    // 70 MB; elsewhere on address space, where the libraries alone map more.
    const std::string memory = kUnderSanitizers ? "200" : "700";
    // The time limit leaves the hungry movie room to reach the memory limit first
    // on a machine busy with other tests (under the sanitizers a child starts slowly).
    const std::string args = "--batch " + batchQuoted(list) + " --out " + batchQuoted(out) +
                             " --jobs 2 --timeout 8 --memory " + memory;

    const auto start = std::chrono::steady_clock::now();
    BatchToolRun run = runBatchTool(args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    EXPECT_NE(run.out.find("5 movies"), std::string::npos) << run.out;

    size_t lines = 0;
    auto results = batchResults(out / "results.jsonl", &lines);
    EXPECT_EQ(lines, 5u);
    const std::map<std::string, std::string> expected = {
        {good, "ok"}, {garbage, "invalid"}, {header, "invalid"}, {endless, "timeout"}, {hungry, "memory"}};
    for (const auto& [path, status] : expected) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(results.count(path));
        EXPECT_EQ(results[path].value("status").toString().toStdString(), status) << run.out;
        EXPECT_EQ(results[path].value("sha256").toString().toStdString(), sha256sumOf(path));
    }

    const QJsonObject& g = results[good];
    EXPECT_EQ(g.value("width").toInt(), 160);
    EXPECT_EQ(g.value("frame_rate").toDouble(), 10);
    EXPECT_EQ(g.value("frames").toInt(), 10);
    EXPECT_TRUE(g.value("actionscript12").toBool());
    const QJsonArray trace = g.value("trace").toArray();
    ASSERT_EQ(trace.size(), 20);  // the first lines only
    EXPECT_EQ(trace[0].toString(), "line 0");
    EXPECT_EQ(trace[19].toString(), "line 19");
    EXPECT_EQ(g.value("trace_lines").toInt(), 25);
    EXPECT_NEAR(g.value("audio_seconds").toDouble(), 0.5, 0.03);
    const QImage thumbnail(QString::fromStdString((out / g.value("thumbnail").toString().toStdString()).string()));
    ASSERT_EQ(thumbnail.size(), QSize(160, 120));
    EXPECT_EQ(thumbnail.pixel(80, 60), qRgb(0x20, 0x60, 0xa0));
    EXPECT_TRUE(results[garbage].value("error").toString().contains("signature"));
    EXPECT_FALSE(results[endless].contains("thumbnail"));

    // Again: everything is recorded already, nothing runs.
    run = runBatchTool(args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("0 movies"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("5 already recorded"), std::string::npos) << run.out;
    batchResults(out / "results.jsonl", &lines);
    EXPECT_EQ(lines, 5u);

    // A batch killed while writing leaves half a line; the next run records a
    // movie added to the list on a line of its own and skips the rest.
    std::ofstream(out / "results.jsonl", std::ios::app) << "{\"path\": \"half";
    const std::string added = put("added.swf", Bytes{'C', 'W', 'S', 8, 0, 0, 0, 0});
    writeList("list.txt", {good, garbage, "", header, endless, hungry, added});
    run = runBatchTool(args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("1 movies"), std::string::npos) << run.out;
    results = batchResults(out / "results.jsonl", &lines);
    EXPECT_EQ(lines, 7u);  // five, the broken one, the new one
    EXPECT_EQ(results.size(), 6u);
    EXPECT_EQ(results[added].value("status").toString(), "invalid");
}

TEST_F(BatchTool, ShardsTakeEveryNthMovieAndMergeIntoTheWhole) {
    // Paths that are not there are recorded without a child process: the
    // sharding and merging are the same for them as for movies.
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) paths.push_back((dir_ / ("m" + std::to_string(i) + ".swf")).string());
    const std::string movie = put("good.swf", batchGoodMovie());
    paths.push_back(movie);
    const fs::path list = writeList("list.txt", paths);

    std::vector<std::string> shardDirs;
    for (int k = 0; k < 3; ++k) {
        const fs::path out = dir_ / ("shard" + std::to_string(k));
        shardDirs.push_back(batchQuoted(out));
        const BatchToolRun run = runBatchTool("--batch " + batchQuoted(list) + " --out " + batchQuoted(out) +
                                              " --shard " + std::to_string(k) + "/3");
        ASSERT_EQ(run.status, 0) << run.out;
        std::vector<std::string> want;
        for (size_t i = size_t(k); i < paths.size(); i += 3) want.push_back(paths[i]);
        std::vector<std::string> got;
        for (const auto& [path, record] : batchResults(out / "results.jsonl")) got.push_back(path);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "shard " << k;
    }

    const fs::path merged = dir_ / "merged";
    std::string shards;
    for (const auto& s : shardDirs) shards += " " + s;
    // Twice, and with a shard named twice: each path is kept once.
    for (int pass = 0; pass < 2; ++pass) {
        const BatchToolRun run = runBatchTool("--merge " + batchQuoted(merged) + shards + " " + shardDirs[0]);
        ASSERT_EQ(run.status, 0) << run.out;
    }
    size_t lines = 0;
    auto results = batchResults(merged / "results.jsonl", &lines);
    EXPECT_EQ(lines, paths.size());
    EXPECT_EQ(results.size(), paths.size());
    // The good movie's thumbnail came along (it was in shard 1: index 7).
    const std::string thumbnail = results[movie].value("thumbnail").toString().toStdString();
    ASSERT_FALSE(thumbnail.empty());
    EXPECT_TRUE(fs::is_regular_file(merged / thumbnail));

    EXPECT_EQ(runBatchTool("--merge " + batchQuoted(merged) + " " + batchQuoted(dir_ / "nothing")).status, 2);
}

TEST_F(BatchTool, ExitStatusForBadUsageAndAMissingList) {
    EXPECT_EQ(runBatchTool("--batch " + batchQuoted(writeList("list.txt", {}))).status, 1);  // no --out
    EXPECT_EQ(runBatchTool("--batch " + batchQuoted(dir_ / "missing.txt") + " --out " + batchQuoted(dir_ / "o")).status, 2);
}
