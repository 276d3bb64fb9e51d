// Hostile scripts end with one line on the trace output; playback goes on.

#include <gtest/gtest.h>

#include "tests/swf/avm1/ScriptTestSupport.h"

using namespace swftest;

namespace {

bool endsWith(const Lines& lines, const std::string& fragment) {
    // Empty output counts as a failure, so a script that is stopped without a report fails the
    // test.
    return !lines.empty() && lines.back().find(fragment) != std::string::npos;
}

}  // namespace

TEST(ScriptLimits, RecursionDeeperThanTheLimitStopsTheScript) {
    ActionAssembler a;
    // down calls itself with no exit, so only the nesting limit can end it.
    a.defineFunction("down", {}, [](ActionAssembler& b) { b.push(0, "down").callFunction(); });
    a.push(0, "down").callFunction().push("unreached").trace();
    ScriptRun r;
    Lines out = r.run(a);
    // There must be exactly one line, the limit message, since "unreached" must not trace.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(endsWith(out, "256 nested calls")) << out.back();
    // The same ScriptRun then runs more code, which shows the stop leaves the engine usable.
    ActionAssembler next;
    next.push("still playing").trace();
    EXPECT_EQ(r.run(next), Lines{"still playing"});
}

TEST(ScriptLimits, EndlessLoopsStopAtTheTimeLimit) {
    ActionAssembler a;
    a.label("top").jump("top");
    ScriptRun r;  // 300 ms limit
    auto start = std::chrono::steady_clock::now();
    Lines out = r.run(a);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(endsWith(out, "ran longer than")) << (out.empty() ? "" : out.back());
    // Three seconds leaves ample margin over the 300 ms limit and still catches a run that never
    // stops.
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(ScriptLimits, StringsThatDoubleHitTheLengthCap) {
    // s = "x"; while (true) s = s + s;
    ActionAssembler a;
    // Starting from 16 characters, each pass doubles s until the length cap stops the script.
    a.push("s", "xxxxxxxxxxxxxxxx").setVariable();
    a.label("top").push("s", "s").getVariable().push("s").getVariable().op(ActionOp::Add2).setVariable().jump("top");
    ScriptRun r;
    EXPECT_TRUE(endsWith(r.run(a), "a string grew past"));
}

TEST(ScriptLimits, TheValueStackIsBounded) {
    ActionAssembler a;
    // Each pass pushes four values and pops none, so only the stack bound ends the loop.
    a.label("top").push(1, 2, 3, 4).jump("top");
    ScriptRun r;
    EXPECT_TRUE(endsWith(r.run(a), "value stack overflowed"));
}

TEST(ScriptLimits, LiveObjectsAreCapped) {
    // arr = []; while (true) arr.push({});
    ActionAssembler a;
    a.push("arr", 0).op(ActionOp::InitArray).setVariable();
    a.label("top").push(0).op(ActionOp::InitObject).push(1, "arr").getVariable().push("push").callMethod()
        .op(ActionOp::Pop).jump("top");
    swf::avm1::Limits limits = shortLimits();
    // Lowering maxObjects to 20000 makes the cap quick to reach, since arr keeps every object
    // alive.
    limits.maxObjects = 20000;
    ScriptRun r(8, limits);
    EXPECT_TRUE(endsWith(r.run(a), "live objects"));
}

TEST(ScriptLimits, HugeArrayLengthsAreRefused) {
    ActionAssembler a;
    a.push("arr", 0).op(ActionOp::InitArray).setVariable();
    // Setting length to 1e12 stops the script, so "never" does not trace and the refusal is the
    // last line.
    a.push("arr").getVariable().push("length", 1e12).setMember();
    a.push("never").trace();
    ScriptRun r;
    EXPECT_TRUE(endsWith(r.run(a), "length limit"));
}
