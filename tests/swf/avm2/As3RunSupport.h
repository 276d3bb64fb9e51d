#pragma once
// Runs assembled ABC on a fresh machine: the method given becomes the entry
// script's initializer, and what it traces is collected.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Machine.h"
#include "tests/support/AbcAssembler.h"

namespace as3test {

inline swf::avm2::MachineLimits quickLimits() {
    swf::avm2::MachineLimits l;
    l.maxTime = std::chrono::milliseconds(2000);
    return l;
}

struct As3Run {
    explicit As3Run(swf::avm2::MachineLimits limits = quickLimits())
        : machine([this](const std::string& line) { traces.push_back(line); }, limits) {}

    // Adds a script with `init` (and its traits) to the assembler, decodes the file and runs the script.
    swf::avm2::RunResult run(swftest::AbcAssembler& a, uint32_t init, const std::vector<swftest::AbcTrait>& traits = {}) {
        a.script(init, traits);
        const swf::avm2::AbcDecodeResult decoded = swf::avm2::decodeAbc(a.bytes());
        EXPECT_TRUE(decoded.ok()) << decoded.error;
        if (!decoded.ok()) return {};
        file = decoded.file;
        return machine.runScript(file, uint32_t(file->scripts.size() - 1));
    }
    // Runs code as the body of the entry script (with `this` pushed as its scope).
    swf::avm2::RunResult runCode(swftest::AbcAssembler& a, const std::function<void(swftest::AbcCode&)>& code,
                                 swftest::AbcBodyOptions options = {}, const std::vector<swftest::AbcTrait>& traits = {}) {
        const uint32_t init = a.method({}, [&](swftest::AbcCode& c) {
            c.getLocal0().pushScope();
            code(c);
        }, options);
        return run(a, init, traits);
    }
    // The result of a run as the language prints it.
    std::string text(const swf::avm2::RunResult& r) { return r.ok ? machine.toString(r.value) : "error: " + r.error; }

    std::vector<std::string> traces;
    swf::avm2::Machine machine;
    std::shared_ptr<const swf::avm2::AbcFile> file;
};

}  // namespace as3test
