// Random action streams run as a frame script on a fake display tree, with
// short limits. The first byte picks the SWF version; the rest is byte code.

#include <chrono>
#include <cstdint>
#include <cstddef>

#include "swf/script/ScriptEngine.h"
#include "tests/support/FakeDisplayHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int version = 4 + data[0] % 7;
    swftest::FakeDisplayHost host;
    swftest::ClipHandle child = host.addClip(host.rootHandle(), "a");
    host.addClip(child, "b");
    swf::script::Limits limits;
    limits.maxScriptTime = std::chrono::milliseconds(50);
    limits.maxObjects = 20000;
    limits.maxStringLength = 1u << 16;
    limits.maxArrayLength = 1u << 14;
    limits.maxStack = 4096;
    limits.maxHeapBytes = 64u << 20;
    swf::script::ScriptEngine engine(version, host, limits);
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
    return 0;
}
