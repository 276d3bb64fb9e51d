// The command line of quorvi-render: what each mode accepts and refuses.
#include <gtest/gtest.h>

#include <sstream>

#include "tools/render/RenderOptions.h"

using quorvi::RenderMode;

namespace {

// Splits on whitespace with no quoting, so no argument can contain a space. The error string is
// filled when the returned optional is empty.
std::optional<quorvi::RenderOptions> parseOptionsLine(const std::string& line, std::string& error) {
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    return quorvi::parseRenderOptions(args, error);
}

}  // namespace

TEST(RenderOptions, RefusedCommandLinesSayWhy) {
    // Each case pairs a refused line with a fragment its message must contain, not the whole
    // message.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"--video out.avi movie.swf", ".mp4, .webm or .mkv"},
        {"--video out movie.swf", ".mp4, .webm or .mkv"},
        {"--video out.mp4", "one MOVIE"},
        {"--video out.mp4 --size 161x120 movie.swf", "even"},
        {"--video out.mp4 --seconds 2 --frames 20 movie.swf", "do not go together"},
        {"--video out.mp4 --seconds 0 movie.swf", "--seconds"},
        {"--video out.mp4 --seconds abc movie.swf", "--seconds"},
        {"--seconds 2 movie.swf out.png", "--seconds goes with --video"},
        {"--video out.mp4 --frame 3 movie.swf", "--frame"},
        {"--video out.mp4 --audio out.wav movie.swf", "do not go together"},
        {"--batch list.txt", "--out"},
        {"--batch list.txt --out dir movie.swf", "LIST"},
        {"--batch list.txt --out dir --shard 3/3", "--shard"},
        {"--batch list.txt --out dir --shard 1", "--shard"},
        {"--batch list.txt --out dir --shard 0/0", "--shard"},
        {"--batch list.txt --out dir --jobs 0", "--jobs"},
        {"--batch list.txt --out dir --timeout 0", "--timeout"},
        {"--batch list.txt --out dir --memory 8", "--memory"},
        {"--jobs 2 --info movie.swf", "go with --batch"},
        {"--out dir --info movie.swf", "--out goes with --batch"},
        {"--merge out", "shards' result folders"},
        {"--thumbnail t.png movie.swf out.png", "batch's own use"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string error;
        EXPECT_FALSE(parseOptionsLine(c.line, error));
        // Checks the message as well as the refusal, so a line refused for some other reason still
        // fails here.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(RenderOptions, VideoAndBatchSettingsAreRead) {
    std::string error;
    // The extension is accepted in capitals and the output is kept exactly as typed.
    auto video = parseOptionsLine("--video OUT.WEBM --size 320x240 --seconds 2.5 --quality low movie.swf", error);
    ASSERT_TRUE(video) << error;
    EXPECT_EQ(video->mode, RenderMode::Video);
    EXPECT_EQ(video->output, "OUT.WEBM");
    EXPECT_EQ(video->width, 320);
    // seconds is optional and set only when --seconds is given.
    EXPECT_EQ(*video->seconds, 2.5);
    EXPECT_EQ(video->quality, swf::Quality::Low);
    EXPECT_EQ(video->movie, "movie.swf");

    // Fractional timeouts are kept as they are; 2/5 splits into shard index 2 of 5.
    auto batch = parseOptionsLine("--batch list.txt --out dir --jobs 3 --timeout 1.5 --memory 256 --shard 2/5", error);
    ASSERT_TRUE(batch) << error;
    EXPECT_EQ(batch->mode, RenderMode::Batch);
    EXPECT_EQ(batch->list, "list.txt");
    EXPECT_EQ(batch->output, "dir");
    EXPECT_EQ(batch->jobs, 3u);
    EXPECT_EQ(batch->timeoutSeconds, 1.5);
    EXPECT_EQ(batch->memoryMegabytes, 256u);
    EXPECT_EQ(batch->shardIndex, 2u);
    EXPECT_EQ(batch->shardCount, 5u);

    // The first word after --merge is the output folder, and every later word is an input.
    auto merge = parseOptionsLine("--merge all shard0 shard1", error);
    ASSERT_TRUE(merge) << error;
    EXPECT_EQ(merge->output, "all");
    EXPECT_EQ(merge->mergeInputs, (std::vector<std::string>{"shard0", "shard1"}));
}
