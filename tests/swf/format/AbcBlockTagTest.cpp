// DoABC blocks are kept undecoded on the movie, in order, with their frame,
// flags and name; a broken tag costs only itself.
#include <gtest/gtest.h>

#include "tests/swf/format/LoadHelpers.h"

using namespace swftest;

// The first two bodies use the newer layout: a 32-bit flags word, a name, then the byte code. Flag
// value 1 reads as lazy initialization. The frame index counts the ShowFrame tags before a block,
// so both blocks after the one ShowFrame report frame 1.
TEST(AbcBlockTag, BlocksKeepTheirFrameFlagsAndNameInFileOrder) {
    const Bytes first{0x10, 0x00, 0x2E, 0x00, 0xAA};
    const Bytes second{0x10, 0x00, 0x2E, 0x00, 0xBB};
    const Bytes third{0x10, 0x00, 0x2E, 0x00, 0xCC};
    auto m = formattest::loadTags({
        rawTag(tagcode::DoABC, ByteWriter().u32(0).str("main").raw(first).take()),
        showFrame(),
        rawTag(tagcode::DoABC, ByteWriter().u32(1).str("lazy").raw(second).take()),
        doAbc(third, true),  // the older tag: bytes only
    });
    ASSERT_TRUE(m);
    // All three blocks are kept, in the order their tags appear.
    ASSERT_EQ(m->abcBlocks.size(), 3u);
    const swf::AbcBlock& a = m->abcBlocks[0];
    EXPECT_EQ(a.frameIndex, 0u);
    EXPECT_EQ(a.name, "main");
    EXPECT_FALSE(a.lazyInitialize());
    EXPECT_EQ(a.bytes, first);
    const swf::AbcBlock& b = m->abcBlocks[1];
    EXPECT_EQ(b.frameIndex, 1u);
    EXPECT_EQ(b.name, "lazy");
    EXPECT_TRUE(b.lazyInitialize());
    EXPECT_EQ(b.bytes, second);
    const swf::AbcBlock& c = m->abcBlocks[2];
    EXPECT_EQ(c.frameIndex, 1u);
    // The older tag has no flags or name fields, so flags stay zero and the name stays empty.
    EXPECT_EQ(c.flags, 0u);
    EXPECT_TRUE(c.name.empty());
    EXPECT_EQ(c.bytes, third);
    EXPECT_TRUE(m->hasActionScript3);
    EXPECT_TRUE(m->diagnostics.empty());
}

// Each broken DoABC tag yields exactly one diagnostic and no block. The background colour and
// RemoveObject2 tags after it must still decode.
TEST(AbcBlockTag, BrokenTagsGetOneLineAndTheRestOfTheMovieDecodes) {
    struct Case {
        const char* name;
        Tag tag;
        const char* message;
    };
    const Case cases[] = {
        {"flags cut short", rawTag(tagcode::DoABC, {1, 0}), "DoABC header cut short"},
        {"name without code", rawTag(tagcode::DoABC, ByteWriter().u32(0).str("only a name").take()),
         "DoABC without byte code"},
        {"old form empty", rawTag(tagcode::DoABCOld, {}), "DoABC without byte code"},
    };
    for (const Case& c : cases) {
        auto m = formattest::loadTags({c.tag, setBackgroundColor({9, 8, 7, 255}), removeObject2(4)});
        ASSERT_TRUE(m) << c.name;
        EXPECT_TRUE(m->abcBlocks.empty()) << c.name;
        ASSERT_EQ(m->diagnostics.size(), 1u) << c.name;
        // Matched as a substring, so the message may carry more detail around the expected text.
        EXPECT_NE(m->diagnostics[0].message.find(c.message), std::string::npos) << m->diagnostics[0].message;
        EXPECT_EQ(m->backgroundColor, (swf::Rgba{9, 8, 7, 255})) << c.name;
        ASSERT_EQ(m->timeline.frames.size(), 1u) << c.name;
        // The trailing RemoveObject2 becomes the single command of one frame, even though no
        // ShowFrame follows it.
        EXPECT_EQ(m->timeline.frames[0].commands.size(), 1u) << c.name;
    }
}
