// Byte code written by hand from the format's definition, and malformed input.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;

TEST(ScriptDecoder, HandWrittenByteCodeRuns) {
    const std::vector<uint8_t> bytes = {
        0x96, 0x04, 0x00, 0x00, 'h', 'i', 0x00,        // Push "hi"
        0x26,                                           // Trace
        0x96, 0x0A, 0x00, 0x07, 0x02, 0, 0, 0,          // Push int 2,
        0x01, 0x00, 0x00, 0x40, 0x40,                   //      float 3.0
        0x0C,                                           // Multiply
        0x26,                                           // Trace
        0x96, 0x09, 0x00, 0x06,                         // Push double 1.5: high word first
        0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00,
        0x26,                                           // Trace
        0x00,                                           // End
    };
    ScriptRun r(6);
    EXPECT_EQ(r.run(bytes), (Lines{"hi", "6", "1.5"}));
}

TEST(ScriptDecoder, HandWrittenFunctionAndBranch) {
    const std::vector<uint8_t> bytes = {
        // function twice(x) { return x + x; }: header of 12 bytes, body of 10
        0x9B, 0x0C, 0x00, 't', 'w', 'i', 'c', 'e', 0x00, 0x01, 0x00, 'x', 0x00, 0x0A, 0x00,
        0x96, 0x03, 0x00, 0x00, 'x', 0x00,  // Push "x"
        0x1C, 0x4C, 0x47, 0x3E,             // GetVariable, PushDuplicate, Add2, Return
        // trace(twice(21))
        0x96, 0x11, 0x00, 0x07, 21, 0, 0, 0, 0x07, 1, 0, 0, 0, 0x00, 't', 'w', 'i', 'c', 'e', 0x00,
        0x3D, 0x26,
        0x99, 0x02, 0x00, 0x01, 0x00,  // Jump over the next action
        0x07,                          // Stop (skipped)
        0x00,
    };
    ScriptRun r(6);
    EXPECT_EQ(r.run(bytes), Lines{"42"});
    EXPECT_TRUE(r.host.clip(r.host.rootHandle()).playing);
}

TEST(ScriptDecoder, UnknownAndMalformedActionsAreSkipped) {
    ActionAssembler a;
    a.raw({0x77});                       // unknown, no payload
    a.raw({0xC5, 0x02, 0x00, 0xAA, 0xBB}); // unknown, with payload
    a.push("ok").trace();
    a.raw({0x96, 0x03, 0x00, 0x0F, 0x01, 0x02});  // push with an unknown type: nothing pushed
    a.raw({0x9D, 0x01, 0x00, 0x05});              // If with a short payload
    ScriptRun r;
    EXPECT_EQ(r.run(a), Lines{"ok"});
    // A push cut off by the end of the block.
    ScriptRun r2;
    EXPECT_TRUE(r2.run(std::vector<uint8_t>{0x96, 0x20, 0x00, 0x00, 'a'}).empty());
    EXPECT_TRUE(r2.run(std::vector<uint8_t>{0x9B}).empty());
}
