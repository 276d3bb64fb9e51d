// Random ABC files: decoded with every check, every method body verified,
// then the entry script (the last one) run under short limits, its traces
// dropped; classes, traits, coercions and domains are reached through it. The seed corpus holds the files the tests assemble and the DoABC
// blocks of the test movies (fuzz/seeds/make_fuzz_seeds.cpp).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "swf/avm2/AbcFile.h"
#include "swf/avm2/Machine.h"
#include "swf/avm2/Verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    swf::avm2::AbcLimits limits;
    limits.maxRecords = 200'000;  // a fuzz input is small; this keeps each run quick
    const auto decoded = swf::avm2::decodeAbc(std::span<const uint8_t>(data, size), limits);
    if (!decoded.ok()) return 0;
    for (uint32_t i = 0; i < decoded.file->bodies.size(); ++i) swf::avm2::verifyBody(*decoded.file, i);
    if (decoded.file->scripts.empty()) return 0;

    swf::avm2::MachineLimits run;
    run.maxInstructions = 200'000;
    run.maxTime = std::chrono::milliseconds(500);
    run.maxCallDepth = 64;
    run.maxValueArea = 1u << 16;
    run.heap.maxCells = 50'000;
    run.heap.maxBytes = 16u << 20;
    swf::avm2::Machine machine([](const std::string&) {}, run);
    // The names the tests write for the language and Proxy namespaces, so
    // that seeds from them reach the built-in methods' namespace.
    machine.reservedNames().languageNamespace.alsoAccept("urn:lang");
    machine.reservedNames().proxyNamespace.alsoAccept("urn:proxy");
    // Every file also loads into a child domain, whose lookups fall back to the root.
    machine.loadFile(decoded.file, machine.newChildDomain(machine.rootDomain()));
    machine.runScript(decoded.file, uint32_t(decoded.file->scripts.size() - 1));
    return 0;
}
