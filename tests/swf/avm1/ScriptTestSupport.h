/*
 * Each run records a fuzz seed made of the version byte followed by the action bytes, clears the
 * host's traces, and wraps the bytes in a new ActionBlock that stays owned for the whole
 * ScriptRun. It then starts a frame and runs the block on the root clip. The host is declared
 * before the engine, so it already exists when the engine's constructor receives it.
 */
#pragma once
// Runs assembled byte code on a fake display tree and returns the trace output.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm1/ScriptEngine.h"
#include "tests/support/ActionAssembler.h"
#include "tests/support/FakeDisplayHost.h"
#include "tests/support/FuzzSeedSink.h"

namespace swftest {

// Limits keep their defaults except the script-time cap, which is lowered to 300 ms.
inline swf::avm1::Limits shortLimits() {
    swf::avm1::Limits l;
    l.maxScriptTime = std::chrono::milliseconds(300);
    return l;
}

struct ScriptRun {
    explicit ScriptRun(int version = 10, swf::avm1::Limits limits = shortLimits())
        : version(version), engine(std::make_unique<swf::avm1::ScriptEngine>(version, host, limits)) {}

    std::vector<std::string> run(const std::vector<uint8_t>& bytes) {
        // Version 10 with three action bytes gives a four-byte seed that starts with 10.
        std::vector<uint8_t> seed{static_cast<uint8_t>(version)};
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        keepFuzzSeed("actions", seed);
        // Cleared first, so the returned lines hold only this run's output.
        host.traces.clear();
        blocks.push_back(std::make_unique<swf::ActionBlock>());
        blocks.back()->bytes = bytes;
        engine->beginFrame();
        engine->runActions(*blocks.back(), host.rootHandle());
        return host.traces;
    }
    std::vector<std::string> run(const ActionAssembler& a) { return run(a.bytes()); }

    int version;
    FakeDisplayHost host;
    std::unique_ptr<swf::avm1::ScriptEngine> engine;
    std::vector<std::unique_ptr<swf::ActionBlock>> blocks;  // kept: code is cached by block
};

using Lines = std::vector<std::string>;

}  // namespace swftest
