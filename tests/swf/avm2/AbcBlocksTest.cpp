// A movie's DoABC blocks taken into the machine: a bad one costs one line and
// itself only.

#include <gtest/gtest.h>

#include "swf/avm2/AbcBlocks.h"
#include "swf/avm2/Machine.h"
#include "swf/format/MovieLoader.h"
#include "tests/support/AbcAssembler.h"
#include "tests/support/SwfBuilder.h"

// The loader keeps DoABC blocks undecoded, so a block with a bad version still loads; the failure
// appears only when decodeAbcBlocks runs and drops that one block.
TEST(AbcBlocks, ABadBlockGetsOneLineAndTheRestOfTheMovieStays) {
    swftest::AbcAssembler a;
    a.script(a.method({}, [](swftest::AbcCode& c) { c.returnVoid(); }));
    const swftest::Bytes good = a.bytes();
    // Same sixteen-byte layout as an empty ABC file, but with major version 48, so decoding fails
    // at the version check and not in the pools.
    const swftest::Bytes badVersion{0x10, 0x00, 0x30, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // major 48

    swftest::ShapeBuilder square;
    square.setStyles(0, square.addFill(swftest::solidFill({255, 0, 0, 255})), 0).rect(0, 0, 200, 200);
    swftest::MovieBuilder mb;
    // The first DoABC tag precedes the first ShowFrame, so it belongs to frame 1. Its payload is a
    // u32, the block name, then the ABC bytes.
    mb.add(swftest::rawTag(swftest::tagcode::DoABC, swftest::ByteWriter().u32(1).str("good").raw(good).take()));
    mb.add(swftest::defineShape(1, 3, {0, 200, 0, 200}, square)).add(swftest::placeObject(1, 1));
    mb.add(swftest::showFrame());
    // This tag follows the first ShowFrame, which is why the diagnostic below reports frame 2.
    mb.add(swftest::rawTag(swftest::tagcode::DoABC, swftest::ByteWriter().u32(0).str("broken").raw(badVersion).take()));
    mb.add(swftest::showFrame());
    const swf::LoadResult loaded = swf::loadMovie(mb.build());
    ASSERT_TRUE(loaded.ok()) << loaded.detail;
    // Both blocks survive loading, which shows the bad version is not checked at load time.
    ASSERT_EQ(loaded.movie->abcBlocks.size(), 2u);

    // Diagnostics are appended one line per skipped block, so a single bad block leaves exactly
    // one entry.
    std::vector<std::string> diagnostics;
    const auto decoded = swf::avm2::decodeAbcBlocks(loaded.movie->abcBlocks, diagnostics);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].block->name, "good");
    ASSERT_TRUE(decoded[0].file);
    EXPECT_EQ(decoded[0].file->scripts.size(), 1u);
    ASSERT_EQ(diagnostics.size(), 1u);
    // The message carries the block name, its frame, the decoder's reason and the byte offset.
    // Offset 4 is just past the two 16-bit version fields.
    EXPECT_EQ(diagnostics[0],
              "ActionScript 3 block \"broken\" of frame 2 skipped: unsupported ABC major version 48 (only 46 is known) "
              "(at byte 4)");
    // The picture is there to be drawn.
    EXPECT_TRUE(loaded.movie->get<swf::ShapeDefinition>(1));
    // Both frames remain, so skipping the block did not cut the timeline short.
    EXPECT_EQ(loaded.movie->timeline.frames.size(), 2u);
}

TEST(AbcBlocks, AMoviesBlockRunsFromFileToTrace) {
    // The whole road: assembled code in a DoABC tag, the movie loaded, the block
    // decoded and its entry script run on a machine whose trace lines are kept.
    swftest::AbcAssembler a;
    a.script(a.method({}, [](swftest::AbcCode& c) {
        // The script pushes "frame " and the byte 1 and adds them, so the trace receives the
        // string "frame 1".
        c.getLocal0().pushScope().pushString("frame ").pushByte(1).op(0xA0 /* add */).trace().returnVoid();
    }));
    swftest::MovieBuilder mb;
    mb.add(swftest::doAbc(a.bytes())).add(swftest::showFrame());
    const swf::LoadResult loaded = swf::loadMovie(mb.build());
    ASSERT_TRUE(loaded.ok()) << loaded.detail;
    std::vector<std::string> diagnostics;
    const auto blocks = swf::avm2::decodeAbcBlocks(loaded.movie->abcBlocks, diagnostics);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(diagnostics.empty());

    std::vector<std::string> traces;
    // The machine's trace output goes to this callback, which collects each line for the
    // comparison below.
    swf::avm2::Machine machine([&](const std::string& line) { traces.push_back(line); });
    // Runs script 0 of the decoded file, the only script the assembler wrote.
    const swf::avm2::RunResult r = machine.runScript(blocks[0].file, 0);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(traces, std::vector<std::string>{"frame 1"});
}
