#pragma once
// One input of the script fuzzer, run the way the fuzzer runs it: the first byte
// picks the SWF version (4 + byte % 7), the rest is byte code run as a frame
// script on a small fake display tree with short limits. Shared by the fuzzer
// and the tests that replay its saved inputs.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "swf/avm1/ScriptEngine.h"
#include "tests/support/FakeDisplayHost.h"

namespace swftest {

// Limits short enough that a looping or hoarding input ends well inside a fuzzer's timeout.
inline swf::avm1::Limits fuzzScriptLimits() {
    swf::avm1::Limits limits;
    limits.maxScriptTime = std::chrono::milliseconds(50);
    limits.maxObjects = 20000;
    limits.maxStringLength = 1u << 16;
    limits.maxArrayLength = 1u << 14;
    limits.maxStack = 4096;
    limits.maxHeapBytes = 64u << 20;
    return limits;
}

inline void runScriptFuzzInput(const uint8_t* data, size_t size, bool gcStress = false) {
    if (size < 1) return;
    int version = 4 + data[0] % 7;
    FakeDisplayHost host;
    ClipHandle child = host.addClip(host.rootHandle(), "a");
    host.addClip(child, "b");
    const swf::avm1::Limits limits = fuzzScriptLimits();
    swf::avm1::ScriptEngine engine(version, host, limits);
    if (gcStress) engine.vm().setGcStress(true);
    swf::ActionBlock block;
    block.bytes.assign(data + 1, data + size);
    engine.beginFrame();
    engine.runActions(block, host.rootHandle());
    // Run what the script left behind: handlers, timers, a second pass over the same code.
    engine.callHandler(child, "onEnterFrame");
    host.now += 1000;
    engine.runTimers();
    engine.runActions(block, child);
    engine.collectGarbage();
}

}  // namespace swftest
